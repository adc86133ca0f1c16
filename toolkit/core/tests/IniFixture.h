#pragma once

// A settings file for a test: `text` written into a file of its own temporary folder (none
// written for a null text), opened as a TQuarnIniFile.

#include "QuarnIniFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quarn::testing {

struct TIniFixture {
    explicit TIniFixture(const QByteArray &text = {})
    {
        EXPECT_TRUE(Folder.isValid());
        if (!text.isNull()) {
            QFile file(FileName());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        Ini = std::make_unique<TQuarnIniFile>(FileName());
    }
    QString FileName() const { return Folder.filePath(QStringLiteral("Program.ini")); }

    QTemporaryDir Folder;
    std::unique_ptr<TQuarnIniFile> Ini;
};

} // namespace quarn::testing
