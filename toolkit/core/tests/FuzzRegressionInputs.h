#pragma once

// The inputs that made a fuzz target fail, kept in fuzz/regressions/<target>/ (the folder
// QUARN_FUZZ_REGRESSIONS_DIR names), for the tests that replay them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <utility>
#include <vector>

namespace quarn::testing {

struct TFuzzRegressionInput {
    QString Name;
    QByteArray Bytes;
};

// The inputs of `target` in file-name order; none when its folder is empty or missing.
inline std::vector<TFuzzRegressionInput> FuzzRegressionInputs(const QString &target)
{
    std::vector<TFuzzRegressionInput> inputs;
    const QDir folder(QStringLiteral(QUARN_FUZZ_REGRESSIONS_DIR) + u'/' + target);
    for (const QFileInfo &input : folder.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(input.filePath());
        if (file.open(QIODevice::ReadOnly))
            inputs.push_back({input.fileName(), file.readAll()});
    }
    return inputs;
}

} // namespace quarn::testing
