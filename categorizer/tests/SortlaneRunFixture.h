#pragma once

// A later run of the real Sortlane window in a folder of the test's own: the settings, the
// categories file, the trash and the home folder all lie below one temporary folder, on the
// file system of the pictures.

#include "MessageRecorder.h"
#include "Questions.h"
#include "ScopedEnvironment.h"
#include "SortlaneFixtures.h"
#include "SortlaneWindow.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sortlane::testing {

class TSortlaneRunFixture : public ::testing::Test {
protected:
    // Makes the folders and writes the settings file and `categories` as data.ini; the
    // pictures folder "pics" is empty.
    void PrepareRun(const QByteArray &categories)
    {
        ASSERT_TRUE(FRoot.isValid());
        Root = QDir(FRoot.path()).canonicalPath();
        Folder = Root + QStringLiteral("/pics");
        ASSERT_TRUE(QDir().mkpath(Folder));
        ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/home")));
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(WriteBytes(DataFolder() + QStringLiteral("Sortlane.ini"), "[Settings]\n"));
        ASSERT_TRUE(WriteBytes(DataFolder() + QStringLiteral("data.ini"), categories));
    }

    void TearDown() override
    {
        if (Window)
            Window->close();
        Window.reset();
    }

    QString Picture(const QString &name) const { return Folder + u'/' + name; }
    QString Picture(const char *name) const { return Picture(QString::fromUtf8(name)); }
    QString DataFolder() const { return Root + QStringLiteral("/config/Sortlane/"); }
    QString TrashFiles() const { return Root + QStringLiteral("/data/Trash/files/"); }

    // Shows the window, active, browsing `folder`, with no message recorded yet.
    void OpenWindow(const QString &folder)
    {
        Window = std::make_unique<TSortlaneWindow>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Window->Start({folder, {}});
        Messages.Clear();
    }

    QString Selected() const { return Window->FileListBox->SelectedName(); }

    QTemporaryDir FRoot;
    QString Root;
    QString Folder;
    quarn::testing::TScopedEnvironment FConfig{"XDG_CONFIG_HOME", (FRoot.path() + QStringLiteral("/config")).toLocal8Bit()};
    quarn::testing::TScopedEnvironment FData{"XDG_DATA_HOME", (FRoot.path() + QStringLiteral("/data")).toLocal8Bit()};
    quarn::testing::TScopedEnvironment FHome{"HOME", (FRoot.path() + QStringLiteral("/home")).toLocal8Bit()};
    quarn::TMessageRecorder Messages;
    quarn::TQuestionRecorder Questions;
    std::unique_ptr<TSortlaneWindow> Window;
};

} // namespace sortlane::testing
