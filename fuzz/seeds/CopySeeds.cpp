// <target>Seeds OUTPUT [CORPUS]
//
// Copies the starting inputs of a fuzz target, the small files of its folder fuzz/seeds/<target>/
// (compiled in as QUARN_SEED_FOLDER), into OUTPUT. CORPUS (the shared picture corpus) is accepted
// for the same command line as the picture seeds and not used: these targets read text.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argumentCount, char **arguments)
{
    if (argumentCount < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT [CORPUS]\n", arguments[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(arguments[1]);
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "cannot make %s\n", arguments[1]);
        return 1;
    }
    int copied = 0;
    const QFileInfoList seeds = QDir(QStringLiteral(QUARN_SEED_FOLDER)).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &seed : seeds) {
        const QString target = output + u'/' + seed.fileName();
        QFile::remove(target);
        if (QFile::copy(seed.filePath(), target))
            ++copied;
    }
    std::printf("%d seeds copied into %s\n", copied, arguments[1]);
    return copied == seeds.size() ? 0 : 1;
}
