/*
 * Checks TSmallPictureScan, which goes through a list of names in a source folder, logs each entry
 * through a TSmallPictureHost, and moves pictures whose area is below a threshold area into a
 * target folder. TRecordingHost stands in for the window. It keeps each log line with its colour,
 * each status, and the order of status, event, re-read and beep calls. Its OnEvents hook lets a
 * test change files at the points where the scan hands control to event processing. The last test
 * runs a mixed folder once decoding one by one and once decoding ahead, and requires identical
 * traces.
 */
#include "MessageRecorder.h"
#include "ScopedEnvironment.h"
#include "SmallPictures.h"
#include "SortlaneFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

using quarn::TFileOutcome;

// A logged line as the host receives it. The defaulted equality compares text and colour, so whole
// expected logs can be compared.
struct TLoggedLine {
    QString Text;
    QColor Colour;
    bool operator==(const TLoggedLine &) const = default;
};

// Lets GoogleTest print a mismatching line as its quoted text and colour name.
void PrintTo(const TLoggedLine &line, std::ostream *stream)
{
    *stream << '"' << line.Text.toStdString() << "\" in " << line.Colour.name().toStdString();
}

// Expected colours come from SmallPictureColour, so the tests check which colour the scan chose,
// not its numeric value.
const QColor Black(SmallPictureColour::Black);
const QColor Orange(SmallPictureColour::Orange);
const QColor DarkBlue(SmallPictureColour::DarkBlue);
const QColor Blue(SmallPictureColour::Blue);
const QColor Red(SmallPictureColour::Red);

// The red line of a small picture that could not be moved, with the reason after the path.
TLoggedLine MoveFailure(const QString &path, TFileOutcome why)
{
    // The reason is FileOutcomeText for the outcome, in parentheses. A file that does not decode
    // gets an orange line without a reason instead, as the mixed-folder log shows.
    const QString reason = QStringLiteral(" (") + quarn::FileOutcomeText(why) + u')';
    return {QStringLiteral("   Cannot move file: ") + path + reason, Red};
}

// Records what the scan tells its window, in order.
class TRecordingHost final : public TSmallPictureHost {
public:
    std::vector<TLoggedLine> Lines;
    QStringList Statuses;
    // What happened, in order: "events", "reread", "beep" and "status".
    QStringList Calls;
    // Runs at each ProcessEvents, as a window's pending events would.
    std::function<void()> OnEvents;

    void AddLogLine(const QString &text, const QColor &colour) override { Lines.push_back({text, colour}); }
    void SetStatus(const QString &text) override
    {
        Statuses << text;
        Calls << QStringLiteral("status");
    }
    void ProcessEvents() override
    {
        Calls << QStringLiteral("events");
        // OnEvents runs only when it is set, so tests that change nothing can leave it empty.
        if (OnEvents)
            OnEvents();
    }
    void RereadFileList() override { Calls << QStringLiteral("reread"); }
    void Beep() override { Calls << QStringLiteral("beep"); }

    // The lines logged for the entry whose "> " line names `path`, up to the next entry.
    std::vector<TLoggedLine> LinesOf(const QString &path) const
    {
        // A "> " line opens an entry and turns collection on only when it names `path`; the empty
        // line the scan writes before each entry closes it. So the result starts with the "> "
        // line and never includes the blank separator. For the last entry, collection runs to the
        // end of the log.
        std::vector<TLoggedLine> found;
        bool inside = false;
        for (const TLoggedLine &line : Lines) {
            if (line.Text.startsWith(QStringLiteral("> ")))
                inside = line.Text == QStringLiteral("> ") + path;
            else if (inside && line.Text.isEmpty())
                inside = false;
            if (inside)
                found.push_back(line);
        }
        return found;
    }
};

class SmallPictureScanTest : public ::testing::Test {
protected:
    // Canonical paths resolve links in the temporary location, so they match the paths the scan
    // logs. Source ends in '/' so that Path can append a bare name. The target lies in the other
    // temporary folder with the default name for 1024 × 768, and it is not created here.
    void SetUp() override
    {
        ASSERT_TRUE(FSource.isValid());
        ASSERT_TRUE(FOther.isValid());
        Source = QDir(FSource.path()).canonicalPath() + u'/';
        Target = QDir(FOther.path()).canonicalPath() + QStringLiteral("/Small pictures [1024x768]");
    }

    QString Path(const QString &name) const { return Source + name; }

    // A PNG picture of width × height in the source folder.
    void MakePng(const QString &name, int width, int height) const
    {
        // A single fill colour is enough, since only the size matters, and PNG stores it exactly.
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        ASSERT_TRUE(picture.save(Path(name), "PNG"));
    }
    void MakeJpeg(const QString &name, int width, int height) const
    {
        ASSERT_TRUE(WriteJpeg(Path(name), width, height));
    }

    // Each call makes a new scan object that reports into the same Host, so lines and calls pile
    // up across calls until Host is replaced. DecodeAhead keeps the job's default.
    std::vector<TSmallPictureResult> Scan(const QStringList &names, QSize threshold = {1024, 768}, bool sounds = false)
    {
        TSmallPictureJob job;
        job.SourceFolder = Source;
        job.Names = names;
        job.TargetFolder = Target;
        job.Threshold = threshold;
        job.Sounds = sounds;
        return TSmallPictureScan(Host).Run(job);
    }

    // isFile is false both for a missing path and for a folder, so these tell on which side a file
    // ended up.
    bool InSource(const QString &name) const { return QFileInfo(Path(name)).isFile(); }
    bool InTarget(const QString &name) const { return QFileInfo(Target + u'/' + name).isFile(); }

    // Keeps the program flavour set to Sortlane for the whole test. Messages records what the scan
    // would show the user, so a test can require no message or exactly one.
    quarn::testing::TScopedFlavour FFlavour{quarn::TProgramFlavour::Sortlane};
    QTemporaryDir FSource;
    QTemporaryDir FOther;
    QString Source;
    QString Target;
    TRecordingHost Host;
    quarn::TMessageRecorder Messages;
};

} // namespace

// The area is width × height as a 64-bit value. 100000 × 100000 = 10000000000 and 65536 × 65536 =
// 4294967296 both exceed the 32-bit range, so a product computed in int would fail these rows.
TEST(SmallPictureRules, ThresholdAreaIsComputedInSixtyFourBits)
{
    struct TCase {
        int Width;
        int Height;
        qint64 Area;
    };
    const TCase cases[] = {
        {1024, 768, 786432},
        {100000, 100000, 10000000000LL},
        {1, 1, 1},
        {100000, 1, 100000},
        {65536, 65536, 4294967296LL},
    };
    for (const TCase &row : cases)
        EXPECT_EQ(ThresholdArea(row.Width, row.Height), row.Area) << row.Width << 'x' << row.Height;
}

// The source folder keeps its trailing slash, and "Small pictures [WxH]" is appended directly,
// even to the root.
TEST(SmallPictureRules, DefaultTargetFolderFollowsTheSourceFolderAndThreshold)
{
    struct TCase {
        const char *Source;
        int Width;
        int Height;
        const char *Target;
    };
    const TCase cases[] = {
        {"/pics/", 1024, 768, "/pics/Small pictures [1024x768]"},
        {"/pics/holiday 2020/", 800, 600, "/pics/holiday 2020/Small pictures [800x600]"},
        {"/", 100000, 1, "/Small pictures [100000x1]"},
    };
    for (const TCase &row : cases)
        EXPECT_EQ(DefaultTargetFolder(QString::fromUtf8(row.Source), row.Width, row.Height),
                  QString::fromUtf8(row.Target));
}

// Only the area decides. 800 × 600 = 480000 and 2000 × 300 = 600000 are moved, the latter although
// it is wider than 1024. 1023 × 768 = 785664 is moved, while 1024 × 769 = 787456 and 300 × 2700 =
// 810000 are kept. PNG and JPEG files are mixed so that both decoders are used.
TEST_F(SmallPictureScanTest, PicturesBelowTheThresholdAreaAreMovedAndTheOthersStay)
{
    struct TCase {
        const char *Name;
        int Width;
        int Height;
        TSmallPictureOutcome Outcome;
    };
    // The threshold is 1024 × 768 = 786432: an equal area is not small, a wide but low picture is.
    const TCase cases[] = {
        {"a 800x600.png", 800, 600, TSmallPictureOutcome::Moved},
        {"b 1024x768.png", 1024, 768, TSmallPictureOutcome::Kept},
        {"c 2000x300.png", 2000, 300, TSmallPictureOutcome::Moved},
        {"d 1023x768.jpg", 1023, 768, TSmallPictureOutcome::Moved},
        {"e 1024x769.jpg", 1024, 769, TSmallPictureOutcome::Kept},
        {"f 300x2700.png", 300, 2700, TSmallPictureOutcome::Kept},
    };
    QStringList names;
    for (const TCase &row : cases) {
        const QString name = QString::fromUtf8(row.Name);
        // The extension picks the writer, so each file's kind matches its name.
        if (name.endsWith(QStringLiteral(".png")))
            MakePng(name, row.Width, row.Height);
        else
            MakeJpeg(name, row.Width, row.Height);
        names << name;
    }

    const std::vector<TSmallPictureResult> results = Scan(names);

    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t at = 0; at < results.size(); ++at) {
        const TCase &row = cases[at];
        const QString name = QString::fromUtf8(row.Name);
        SCOPED_TRACE(row.Name);
        // Results come back one per name, in list order, with the full path and the measured size.
        EXPECT_EQ(results[at].Path, Path(name));
        EXPECT_EQ(results[at].Outcome, row.Outcome);
        EXPECT_EQ(results[at].Size, QSize(row.Width, row.Height));
        const bool moved = row.Outcome == TSmallPictureOutcome::Moved;
        EXPECT_EQ(InTarget(name), moved);
        EXPECT_EQ(InSource(name), !moved);
        const TLoggedLine size{QStringLiteral("   Size: %1x%2").arg(row.Width).arg(row.Height), DarkBlue};
        const TLoggedLine verdict =
            moved ? TLoggedLine{QStringLiteral("   File moved!"), Blue}
                  : TLoggedLine{QStringLiteral("   Image is larger than your threshold. Not moved."), DarkBlue};
        // Each entry logs three lines: its path in black, its size in dark blue, then blue for a
        // move or dark blue for a picture that is kept.
        const std::vector<TLoggedLine> expected = {{QStringLiteral("> ") + Path(name), Black}, size, verdict};
        EXPECT_EQ(Host.LinesOf(Path(name)), expected);
    }
    // No message to the user is expected when every picture could be handled.
    EXPECT_TRUE(Messages.Messages().empty());
}

// With 100000 × 100000 the threshold area is 10^10, above both pictures: 4000 × 20 and 1600 × 1200
// are moved whatever their shape.
TEST_F(SmallPictureScanTest, TheLargestThresholdMovesEveryPicture)
{
    MakePng(QStringLiteral("wide.png"), 4000, 20);
    MakeJpeg(QStringLiteral("photo.jpg"), 1600, 1200);
    const std::vector<TSmallPictureResult> results =
        Scan({QStringLiteral("wide.png"), QStringLiteral("photo.jpg")}, {100000, 100000});
    ASSERT_EQ(results.size(), 2u);
    for (const TSmallPictureResult &result : results)
        EXPECT_EQ(result.Outcome, TSmallPictureOutcome::Moved) << result.Path.toStdString();
    EXPECT_TRUE(InTarget(QStringLiteral("wide.png")));
    EXPECT_TRUE(InTarget(QStringLiteral("photo.jpg")));
}

// The expected log shows the shape of every entry: an empty black line, then the black "> " line
// with the full path. A missing file gets a black "does not exist" line, and a file that does not
// decode gets an orange "Cannot move file" line with no reason. A .txt file gets nothing beyond
// its entry line, and no line follows the last entry.
TEST_F(SmallPictureScanTest, TheWholeLogOfAMixedFolderInOrderAndColour)
{
    MakePng(QStringLiteral("small.png"), 40, 30);
    MakePng(QStringLiteral("large.png"), 1200, 900);
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("broken.jpg")), "not a picture"));
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("notes.txt")), "text"));
    const QStringList names = {QStringLiteral("small.png"), QStringLiteral("gone.png"), QStringLiteral("large.png"),
                               QStringLiteral("broken.jpg"), QStringLiteral("notes.txt")};

    Scan(names);

    const std::vector<TLoggedLine> expected = {
        {QString(), Black},
        {QStringLiteral("> ") + Path(QStringLiteral("small.png")), Black},
        {QStringLiteral("   Size: 40x30"), DarkBlue},
        {QStringLiteral("   File moved!"), Blue},
        {QString(), Black},
        {QStringLiteral("> ") + Path(QStringLiteral("gone.png")), Black},
        {QStringLiteral("   File does not exist!"), Black},
        {QString(), Black},
        {QStringLiteral("> ") + Path(QStringLiteral("large.png")), Black},
        {QStringLiteral("   Size: 1200x900"), DarkBlue},
        {QStringLiteral("   Image is larger than your threshold. Not moved."), DarkBlue},
        {QString(), Black},
        {QStringLiteral("> ") + Path(QStringLiteral("broken.jpg")), Black},
        {QStringLiteral("   Cannot move file: ") + Path(QStringLiteral("broken.jpg")), Orange},
        {QString(), Black},
        {QStringLiteral("> ") + Path(QStringLiteral("notes.txt")), Black},
    };
    EXPECT_EQ(Host.Lines, expected);
}

// Each status counts the entries finished before the current one, so three entries give 0, 1 and 2
// of 3, then "Done.".
TEST_F(SmallPictureScanTest, StatusCountsFromZeroThenSaysDoneAndRereadsOnce)
{
    MakePng(QStringLiteral("1.png"), 10, 10);
    MakePng(QStringLiteral("2.png"), 10, 10);
    MakePng(QStringLiteral("3.png"), 2000, 2000);
    Scan({QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png")});
    EXPECT_EQ(Host.Statuses, (QStringList{QStringLiteral("0 of 3"), QStringLiteral("1 of 3"), QStringLiteral("2 of 3"),
                                          QStringLiteral("Done.")}));
    // Events are handled once per picture and once at the end; the list is re-read before
    // "Done." and never while the scan runs.
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("status"), QStringLiteral("events"), QStringLiteral("status"),
                                       QStringLiteral("events"), QStringLiteral("status"), QStringLiteral("events"),
                                       QStringLiteral("events"), QStringLiteral("reread"), QStringLiteral("status")}));
}

// Host is replaced each round so that calls start from nothing. The 1100 × 800 picture is kept, so
// the beep does not depend on any move; with sounds on it is the very last call.
TEST_F(SmallPictureScanTest, TheLongToneSoundsAtTheEndOnlyWithSoundsOn)
{
    for (const bool sounds : {false, true}) {
        SCOPED_TRACE(sounds);
        Host = TRecordingHost();
        MakePng(QStringLiteral("one.png"), 1100, 800);
        Scan({QStringLiteral("one.png")}, {1024, 768}, sounds);
        EXPECT_EQ(Host.Calls.count(QStringLiteral("beep")), sounds ? 1 : 0);
        if (sounds) {
            EXPECT_EQ(Host.Calls.last(), QStringLiteral("beep"));
        }
    }
}

// Even with sounds on, an empty list gives no beep, no status and no event handling: the single
// orange line is the whole output.
TEST_F(SmallPictureScanTest, AnEmptyListLogsOnlyThatTheFolderIsEmpty)
{
    // Not even an unusable target is looked at: there is nothing to move.
    Target.clear();
    const std::vector<TSmallPictureResult> results = Scan({}, {1024, 768}, true);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Host.Lines, (std::vector<TLoggedLine>{{QStringLiteral("The specified folder is empty!"), Orange}}));
    EXPECT_TRUE(Host.Statuses.isEmpty());
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_TRUE(Messages.Messages().empty());
}

// A file of the same name already in the target keeps its content. The picture stays in the
// source, the result records TargetExists, and the entry ends on the red failure line with that
// reason.
TEST_F(SmallPictureScanTest, ANameThatExistsInTheTargetIsNeverReplaced)
{
    MakePng(QStringLiteral("small.png"), 20, 20);
    ASSERT_TRUE(QDir().mkpath(Target));
    ASSERT_TRUE(WriteBytes(Target + QStringLiteral("/small.png"), "the earlier file"));

    const std::vector<TSmallPictureResult> results = Scan({QStringLiteral("small.png")});

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Outcome, TSmallPictureOutcome::MoveFailed);
    EXPECT_EQ(results[0].Move, TFileOutcome::TargetExists);
    EXPECT_TRUE(InSource(QStringLiteral("small.png")));
    EXPECT_EQ(ReadBytes(Target + QStringLiteral("/small.png")), QByteArray("the earlier file"));
    EXPECT_EQ(Host.Lines.back(), MoveFailure(Path(QStringLiteral("small.png")), TFileOutcome::TargetExists));
}

TEST_F(SmallPictureScanTest, AFileThatGivesNoPictureIsNeverMoved)
{
    // Each broken file follows a small picture that is moved: the broken one is neither measured
    // nor moved with it.
    struct TCase {
        const char *Name;
        QByteArray Content;
    };
    // Every name has a loadable extension, but no content decodes, and one file is empty.
    const TCase cases[] = {
        {"garbage.jpg", "not a picture at all"},
        {"empty.png", QByteArray()},
        {"truncated.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"garbage.bmp", "BM garbage"},
        {"garbage.j2k", "\xff\x4f\xff\x51 broken"},
    };
    QStringList names;
    for (const TCase &row : cases) {
        const QString name = QString::fromUtf8(row.Name);
        const QString before = QStringLiteral("small before ") + name + QStringLiteral(".png");
        MakePng(before, 16, 16);
        ASSERT_TRUE(WriteBytes(Path(name), row.Content));
        names << before << name;
    }

    const std::vector<TSmallPictureResult> results = Scan(names);

    ASSERT_EQ(results.size(), static_cast<size_t>(names.size()));
    // The loop visits the odd positions, which hold the broken files. The entry before each is its
    // small picture, which must be Moved. The broken file must be NotDecoded, stay in the source
    // and log only the orange failure line, without a size.
    for (qsizetype at = 1; at < names.size(); at += 2) {
        const QString &name = names[at];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(results[static_cast<size_t>(at - 1)].Outcome, TSmallPictureOutcome::Moved);
        EXPECT_EQ(results[static_cast<size_t>(at)].Outcome, TSmallPictureOutcome::NotDecoded);
        EXPECT_TRUE(InSource(name));
        EXPECT_FALSE(InTarget(name));
        const std::vector<TLoggedLine> expected = {{QStringLiteral("> ") + Path(name), Black},
                                                   {QStringLiteral("   Cannot move file: ") + Path(name), Orange}};
        EXPECT_EQ(Host.LinesOf(Path(name)), expected);
    }
}

TEST_F(SmallPictureScanTest, AFileOfNoLoadableKindGetsOnlyItsEntryLine)
{
    // A real picture under a name whose kind is not loadable: the name decides, not the content.
    const char *names[] = {"photoJPC", "picture.ico", "drawing.emf", "small.png.txt", "README"};
    QStringList list;
    for (const char *name : names) {
        MakePng(QString::fromUtf8(name), 10, 10);
        list << QString::fromUtf8(name);
    }
    const std::vector<TSmallPictureResult> results = Scan(list);
    ASSERT_EQ(results.size(), std::size(names));
    for (size_t at = 0; at < results.size(); ++at) {
        const QString name = QString::fromUtf8(names[at]);
        SCOPED_TRACE(names[at]);
        EXPECT_EQ(results[at].Outcome, TSmallPictureOutcome::NotLoadable);
        EXPECT_TRUE(InSource(name));
        EXPECT_EQ(Host.LinesOf(Path(name)), (std::vector<TLoggedLine>{{QStringLiteral("> ") + Path(name), Black}}));
    }
}

// Each case gives a target that cannot serve as a folder. The scan shows one error message naming
// the folder, and the small picture fails with NoFolder. The large one is still judged and kept,
// so the failure does not stop the scan. Host, Messages and the pictures are renewed for each
// case, since earlier rounds leave them behind.
TEST_F(SmallPictureScanTest, ATargetThatCannotBeMadeMovesNothing)
{
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("a file")), "x"));
    struct TCase {
        const char *Label;
        QString Folder;
    };
    // Empty and relative targets would otherwise be taken from the folder the program was
    // started from.
    const TCase cases[] = {
        {"empty", QString()},
        {"relative", QStringLiteral("Small pictures [1024x768]")},
        {"relative with dot", QStringLiteral("./small")},
        {"below a file", Path(QStringLiteral("a file")) + QStringLiteral("/inside")},
        {"is a file", Path(QStringLiteral("a file"))},
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Label);
        Host = TRecordingHost();
        Messages.Clear();
        MakePng(QStringLiteral("small.png"), 20, 20);
        MakePng(QStringLiteral("large.png"), 2000, 2000);
        Target = row.Folder;

        const std::vector<TSmallPictureResult> results =
            Scan({QStringLiteral("small.png"), QStringLiteral("large.png")});

        // Exactly one message, of the error kind, whose text is the fixed header, CR LF, then the
        // folder as given, even when that is empty.
        ASSERT_EQ(Messages.Messages().size(), 1u);
        EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Error);
        EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Cannot create directory!\r\n") + row.Folder);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].Outcome, TSmallPictureOutcome::MoveFailed);
        EXPECT_EQ(results[0].Move, TFileOutcome::NoFolder);
        EXPECT_EQ(results[1].Outcome, TSmallPictureOutcome::Kept);
        EXPECT_TRUE(InSource(QStringLiteral("small.png")));
        EXPECT_TRUE(InSource(QStringLiteral("large.png")));
        const std::vector<TLoggedLine> expected = {
            {QStringLiteral("> ") + Path(QStringLiteral("small.png")), Black},
            {QStringLiteral("   Size: 20x20"), DarkBlue},
            MoveFailure(Path(QStringLiteral("small.png")), TFileOutcome::NoFolder)};
        EXPECT_EQ(Host.LinesOf(Path(QStringLiteral("small.png"))), expected);
        // A relative target must not have been created relative to the working directory.
        if (!row.Folder.isEmpty() && !row.Folder.startsWith(u'/')) {
            EXPECT_FALSE(QFileInfo::exists(row.Folder)) << "made beside the program";
        }
    }
}

TEST_F(SmallPictureScanTest, AMissingTargetFolderIsMadeWithItsParents)
{
    MakePng(QStringLiteral("small.png"), 20, 20);
    // Three levels that do not exist yet; the move must create all of them, with no message.
    Target = QDir(FOther.path()).canonicalPath() + QStringLiteral("/new/deeper/small ones");
    const std::vector<TSmallPictureResult> results = Scan({QStringLiteral("small.png")});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Outcome, TSmallPictureOutcome::Moved);
    EXPECT_TRUE(InTarget(QStringLiteral("small.png")));
    EXPECT_TRUE(Messages.Messages().empty());
}

// Every spelling here reaches the source folder: with and without the trailing slash, with "."
// appended, and through a symbolic link with or without a slash. The move must be refused as
// SameFile, leaving the picture in place, and with no message to the user.
TEST_F(SmallPictureScanTest, ATargetThatIsTheSourceFolderMovesNothingAndSaysSo)
{
    const QString link = QDir(FOther.path()).canonicalPath() + QStringLiteral("/link to source");
    ASSERT_TRUE(QFile::link(QDir(FSource.path()).canonicalPath(), link));
    const QString folders[] = {Source, Source.chopped(1), Source + QStringLiteral("."), link, link + u'/'};
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Host = TRecordingHost();
        MakePng(QStringLiteral("small.png"), 20, 20);
        Target = folder;

        const std::vector<TSmallPictureResult> results = Scan({QStringLiteral("small.png")});

        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Outcome, TSmallPictureOutcome::MoveFailed);
        EXPECT_EQ(results[0].Move, TFileOutcome::SameFile);
        EXPECT_TRUE(InSource(QStringLiteral("small.png")));
        EXPECT_EQ(Host.Lines.back(), MoveFailure(Path(QStringLiteral("small.png")), TFileOutcome::SameFile));
    }
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(SmallPictureScanTest, AFileThatVanishesDuringTheScanIsSkipped)
{
    MakePng(QStringLiteral("first.png"), 20, 20);
    MakePng(QStringLiteral("second.png"), 20, 20);
    MakePng(QStringLiteral("third.png"), 20, 20);
    // Something else deletes the second picture after the list was read, just before its turn.
    int events = 0;
    // By the call order checked above, the second ProcessEvents comes right after the second
    // entry's status, before that file is looked at. So the file is gone at its turn and is logged
    // as missing, and the third picture is still moved.
    Host.OnEvents = [&] {
        if (++events == 2)
            QFile::remove(Path(QStringLiteral("second.png")));
    };
    const std::vector<TSmallPictureResult> results =
        Scan({QStringLiteral("first.png"), QStringLiteral("second.png"), QStringLiteral("third.png")});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Outcome, TSmallPictureOutcome::Moved);
    EXPECT_EQ(results[1].Outcome, TSmallPictureOutcome::Missing);
    EXPECT_EQ(results[2].Outcome, TSmallPictureOutcome::Moved);
    EXPECT_EQ(Host.LinesOf(Path(QStringLiteral("second.png"))),
              (std::vector<TLoggedLine>{{QStringLiteral("> ") + Path(QStringLiteral("second.png")), Black},
                                        {QStringLiteral("   File does not exist!"), Black}}));
    EXPECT_FALSE(InTarget(QStringLiteral("second.png")));
}

// One decoding worker per core, and one when the count is unknown (0).
TEST(SmallPictureRules, TheScanDecodesAheadOnEveryCore)
{
    struct TCase {
        unsigned Cores;
        size_t Workers;
    };
    const TCase cases[] = {{0, 1}, {1, 1}, {2, 2}, {8, 8}};
    for (const TCase &row : cases)
        EXPECT_EQ(ScanWorkers(row.Cores), row.Workers) << row.Cores << " cores";
}

namespace {

// What a file of the mixed folder is before the scan and what becomes of it.
enum class TMixedFile { SmallPng, LargePng, SmallJpeg, LargeJpeg, Damaged, NotAPicture, RemovedBeforeItsTurn,
                        RewrittenSmallerBeforeItsTurn, ReplacedSmallerBeforeItsTurn };

// One row of the mixed folder: the file name, how the file is made, the expected outcome and the
// logged size. The size is empty where nothing is measured.
struct TMixedRow {
    const char *Name;
    TMixedFile Kind;
    TSmallPictureOutcome Outcome;
    QSize Size; // as logged: the file's at its turn
};

// Pictures above and below the 1024 × 768 threshold, between them the files that a scan must
// not take for pictures and the files that something else changes while the scan runs, each
// just before its turn, after the pictures before it were decoded ahead.
const TMixedRow MixedRows[] = {
    {"01 small.png", TMixedFile::SmallPng, TSmallPictureOutcome::Moved, {300, 200}},
    {"02 large.jpg", TMixedFile::LargeJpeg, TSmallPictureOutcome::Kept, {1600, 1200}},
    {"03 damaged.jpg", TMixedFile::Damaged, TSmallPictureOutcome::NotDecoded, {}},
    {"04 small.jpg", TMixedFile::SmallJpeg, TSmallPictureOutcome::Moved, {640, 480}},
    {"05 removed.png", TMixedFile::RemovedBeforeItsTurn, TSmallPictureOutcome::Missing, {}},
    {"06 large.png", TMixedFile::LargePng, TSmallPictureOutcome::Kept, {1200, 900}},
    {"07 rewritten.png", TMixedFile::RewrittenSmallerBeforeItsTurn, TSmallPictureOutcome::Moved, {50, 40}},
    {"08 notes.txt", TMixedFile::NotAPicture, TSmallPictureOutcome::NotLoadable, {}},
    {"09 replaced.jpg", TMixedFile::ReplacedSmallerBeforeItsTurn, TSmallPictureOutcome::Moved, {64, 48}},
    {"10 large.jpg", TMixedFile::LargeJpeg, TSmallPictureOutcome::Kept, {1300, 1000}},
    {"11 small.png", TMixedFile::SmallPng, TSmallPictureOutcome::Moved, {100, 100}},
    {"12 damaged.png", TMixedFile::Damaged, TSmallPictureOutcome::NotDecoded, {}},
};

// Everything a scan leaves behind that a person could see.
struct TScanTrace {
    // The host's lines, statuses and call order, the results, and the name-sorted files left in
    // each folder.
    std::vector<TLoggedLine> Lines;
    std::vector<TSmallPictureResult> Results;
    QStringList SourceFiles;
    QStringList TargetFiles;
    QStringList Statuses;
    QStringList Calls;
};

// Runs the same mixed folder twice in one test, so each run first rebuilds the source and empties
// the target.
class SmallPictureScanAheadTest : public SmallPictureScanTest {
protected:
    // Fills the emptied source folder with the mixed files, empties the target, and scans the
    // mixed list with decoding ahead on or off.
    TScanTrace ScanMixedFolder(bool decodeAhead)
    {
        TScanTrace trace;
        // The source is removed and made again, so files moved or changed by the previous run are
        // gone.
        EXPECT_TRUE(QDir(Source).removeRecursively() && QDir().mkpath(Source));
        EXPECT_TRUE(QDir(Target).removeRecursively());
        Host = TRecordingHost();
        QStringList names;
        // The events before the turn of the entry at position p are the (p + 1)-th.
        std::map<int, std::function<void()>> changes;
        for (const TMixedRow &row : MixedRows) {
            const QString name = QString::fromUtf8(row.Name);
            // The entry at index i gets key i + 1. For example, "05 removed.png" at index 4 is
            // removed at the 5th ProcessEvents, just before its own turn. Rows without a change
            // leave an empty function under their key, which the hook skips.
            const int turn = static_cast<int>(names.size()) + 1;
            names << name;
            MakeMixedFile(name, row, changes[turn]);
        }
        int events = 0;
        // The counter is increased before the lookup, so the first call uses key 1. The hook
        // captures the counter and the table by reference; both live until Run, which calls the
        // hook, has returned.
        Host.OnEvents = [&] {
            const auto change = changes.find(++events);
            if (change != changes.end() && change->second)
                change->second();
        };
        TSmallPictureJob job;
        job.SourceFolder = Source;
        job.Names = names;
        job.TargetFolder = Target;
        job.Threshold = {1024, 768};
        // Only DecodeAhead differs between the two runs; the threshold matches the sizes in the
        // table.
        job.DecodeAhead = decodeAhead;
        trace.Results = TSmallPictureScan(Host).Run(job);
        trace.Lines = Host.Lines;
        trace.Statuses = Host.Statuses;
        trace.Calls = Host.Calls;
        // Files are listed sorted by name, so the two runs can be compared directly.
        trace.SourceFiles = QDir(Source).entryList(QDir::Files, QDir::Name);
        trace.TargetFiles = QDir(Target).entryList(QDir::Files, QDir::Name);
        return trace;
    }

private:
    // Writes the file as it is when the scan starts, and sets `change` to what happens to it
    // just before its turn.
    void MakeMixedFile(const QString &name, const TMixedRow &row, std::function<void()> &change) const
    {
        const QString path = Path(name);
        const QSize size = row.Size;
        // row.Size is the size at the entry's turn. For the rewritten and replaced rows the file
        // starts above the threshold, and the change makes it small. A scan that used a size
        // decoded before the change would keep such a file instead of moving it.
        switch (row.Kind) {
        case TMixedFile::SmallPng:
        case TMixedFile::LargePng:
            MakePng(name, size.width(), size.height());
            break;
        case TMixedFile::SmallJpeg:
        case TMixedFile::LargeJpeg:
            MakeJpeg(name, size.width(), size.height());
            break;
        case TMixedFile::Damaged:
            ASSERT_TRUE(WriteBytes(path, QByteArray("\xFF\xD8\xFF\xE0 not really", 16)));
            break;
        case TMixedFile::NotAPicture:
            ASSERT_TRUE(WriteBytes(path, "text"));
            break;
        case TMixedFile::RemovedBeforeItsTurn:
            MakePng(name, 200, 100);
            // The 200 × 100 PNG would be moved if it were still there at its turn.
            change = [path] { QFile::remove(path); };
            break;
        case TMixedFile::RewrittenSmallerBeforeItsTurn:
            // The same file, written over in place with a smaller picture.
            MakePng(name, 1500, 1100);
            change = [path, size] {
                QImage picture(size, QImage::Format_RGB32);
                picture.fill(Qt::darkGreen);
                picture.save(path, "PNG");
            };
            break;
        case TMixedFile::ReplacedSmallerBeforeItsTurn:
            // Another file takes the name.
            MakeJpeg(name, 1400, 1050);
            // A different file is made beside the old one, which is removed before the new one is
            // renamed onto the name. The rewrite above, by contrast, keeps the same file.
            change = [path, size] {
                const QString other = path + QStringLiteral(".new");
                WriteJpeg(other, size.width(), size.height());
                QFile::remove(path);
                QFile::rename(other, path);
            };
            break;
        }
    }
};

} // namespace

// Both traces must first match the table entry by entry: moved files only in the target, missing
// ones in neither folder, the rest in the source. Then the run that decodes ahead must equal the
// one-by-one run in its log, statuses, call order, folders and every result field.
TEST_F(SmallPictureScanAheadTest, DecodingAheadLogsDecidesAndMovesAsTheOneByOneScan)
{
    const TScanTrace oneByOne = ScanMixedFolder(false);
    const TScanTrace ahead = ScanMixedFolder(true);

    // Both scans did what the table says, entry by entry.
    for (const TScanTrace *trace : {&oneByOne, &ahead}) {
        SCOPED_TRACE(trace == &ahead ? "decoding ahead" : "one by one");
        ASSERT_EQ(trace->Results.size(), std::size(MixedRows));
        for (size_t at = 0; at < trace->Results.size(); ++at) {
            const TMixedRow &row = MixedRows[at];
            const QString name = QString::fromUtf8(row.Name);
            SCOPED_TRACE(row.Name);
            EXPECT_EQ(trace->Results[at].Path, Path(name));
            EXPECT_EQ(trace->Results[at].Outcome, row.Outcome);
            EXPECT_EQ(trace->Results[at].Size, row.Size);
            const bool moved = row.Outcome == TSmallPictureOutcome::Moved;
            const bool gone = row.Outcome == TSmallPictureOutcome::Missing;
            EXPECT_EQ(trace->TargetFiles.contains(name), moved);
            EXPECT_EQ(trace->SourceFiles.contains(name), !moved && !gone);
        }
    }
    // And the same, line by line.
    EXPECT_EQ(ahead.Lines, oneByOne.Lines);
    EXPECT_EQ(ahead.Statuses, oneByOne.Statuses);
    EXPECT_EQ(ahead.Calls, oneByOne.Calls);
    EXPECT_EQ(ahead.SourceFiles, oneByOne.SourceFiles);
    EXPECT_EQ(ahead.TargetFiles, oneByOne.TargetFiles);
    ASSERT_EQ(ahead.Results.size(), oneByOne.Results.size());
    // Results are compared field by field: outcome, size and move outcome.
    for (size_t at = 0; at < ahead.Results.size(); ++at) {
        EXPECT_EQ(ahead.Results[at].Outcome, oneByOne.Results[at].Outcome) << at;
        EXPECT_EQ(ahead.Results[at].Size, oneByOne.Results[at].Size) << at;
        EXPECT_EQ(ahead.Results[at].Move, oneByOne.Results[at].Move) << at;
    }
    // Messages covers both runs, since they share the fixture and its recorder.
    EXPECT_TRUE(Messages.Messages().empty());
}
