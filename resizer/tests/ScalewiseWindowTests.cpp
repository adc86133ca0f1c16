#include "JobFixtures.h"
#include "MessageRecorder.h"
#include "ScalewiseWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace scalewise;
using namespace scalewise::testing;

namespace {

class ScalewiseWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        for (const char *name : {"one.jpg", "two.jpg", "three.jpg"})
            ASSERT_TRUE(WriteJpeg(FDir.filePath(QString::fromUtf8(name)), 60, 40));
        Window.SetFolderText(FDir.path());
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    QString OutputOf(const char *name) const
    {
        return FDir.path() + QStringLiteral("/Output/") + QString::fromUtf8(name);
    }

    QTemporaryDir FDir;
    quarn::TMessageRecorder Messages;
    TScalewiseWindow Window;
};

} // namespace

TEST_F(ScalewiseWindowTest, ListsTheFolderAndShowsTheWelcomeText)
{
    ASSERT_EQ(Window.lstFiles->count(), 3);
    EXPECT_EQ(Window.lstFiles->item(0)->text(), QStringLiteral("one.jpg"));
    EXPECT_EQ(Window.LogText(), WelcomeText().join(u'\n'));
    EXPECT_TRUE(Window.actResize->isEnabled());
    EXPECT_FALSE(Window.actAbort->isEnabled());
}

TEST_F(ScalewiseWindowTest, F9ResizesTheSelectedPictures)
{
    Window.lstFiles->item(0)->setSelected(true);
    Window.lstFiles->item(2)->setSelected(true);
    QTest::keyClick(&Window, Qt::Key_F9);

    EXPECT_TRUE(QFileInfo::exists(OutputOf("one.jpg")));
    EXPECT_TRUE(QFileInfo::exists(OutputOf("two.jpg")));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("three.jpg")));
    const QStringList log = Window.LogText().split(u'\n');
    EXPECT_FALSE(log.contains(WelcomeText().first()));
    EXPECT_TRUE(log.contains(QStringLiteral("File resized and saved as: ") + OutputOf("one.jpg")));
    EXPECT_TRUE(Window.StatusText().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_TRUE(Window.actResize->isEnabled());
    EXPECT_FALSE(Window.actAbort->isEnabled());
    EXPECT_EQ(QImage(OutputOf("one.jpg")).size(), QSize(30, 20));
}

TEST_F(ScalewiseWindowTest, F11DuringTheBatchAbortsBeforeTheNextPicture)
{
    Window.lstFiles->selectAll();
    // The key reaches the window when the job processes events before its first picture.
    QTimer::singleShot(0, &Window, [this] {
        EXPECT_TRUE(Window.actAbort->isEnabled());
        QTest::keyClick(&Window, Qt::Key_F11);
    });
    QTest::keyClick(&Window, Qt::Key_F9);

    EXPECT_TRUE(Window.LogText().endsWith(QStringLiteral("Process aborted.")));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("one.jpg")));
    EXPECT_TRUE(Window.StatusText().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_TRUE(Window.actResize->isEnabled());
}

TEST_F(ScalewiseWindowTest, FactorOneShowsTheErrorOnce)
{
    Window.lstFiles->selectAll();
    Window.spnRound->setValue(1);
    QTest::keyClick(&Window, Qt::Key_F9);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Error);
    EXPECT_FALSE(QFileInfo::exists(OutputOf("one.jpg")));
}

TEST_F(ScalewiseWindowTest, DoubleClickRunsTheSingleJob)
{
    QListWidgetItem *item = Window.lstFiles->item(1);
    const QRect rect = Window.lstFiles->visualItemRect(item);
    QTest::mouseClick(Window.lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Window.StatusText(), QStringLiteral("Current image: ") + FDir.path() + QStringLiteral("/three.jpg"));
    QTest::mouseDClick(Window.lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(QFileInfo::exists(OutputOf("three.jpg")));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("two.jpg")));
    EXPECT_TRUE(Window.LogText().contains(QStringLiteral(" RESIZING SINGLE IMAGE")));
    EXPECT_TRUE(Window.StatusText().startsWith(QStringLiteral("Job done in ")));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
