#include "BrowseState.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sortlane;

namespace {

// Records every signal of one state, in order, with what the state held when it was sent.
class TSignalLog {
public:
    explicit TSignalLog(TBrowseState &state) : FState(state)
    {
        QObject::connect(&state, &TBrowseState::FolderChanged, [this](const QString &folderTrail) {
            Lines.push_back("folder " + folderTrail.toStdString());
        });
        QObject::connect(&state, &TBrowseState::ListChanged,
                         [this] { Lines.push_back("list " + FState.Names().join(u',').toStdString()); });
        QObject::connect(&state, &TBrowseState::CurrentChanged, [this](int index) {
            Lines.push_back("current " + std::to_string(index) + " " + FState.CurrentPath().toStdString());
        });
    }

    std::vector<std::string> Lines;

private:
    TBrowseState &FState;
};

using TLines = std::vector<std::string>;

} // namespace

TEST(BrowseState, StartsWithNothingToShow)
{
    const TBrowseState state;
    EXPECT_TRUE(state.Folder().isEmpty());
    EXPECT_TRUE(state.FolderTrail().isEmpty());
    EXPECT_EQ(state.Count(), 0);
    EXPECT_EQ(state.CurrentIndex(), -1);
    EXPECT_FALSE(state.HasCurrent());
    EXPECT_TRUE(state.CurrentName().isEmpty());
    EXPECT_TRUE(state.CurrentPath().isEmpty());
}

TEST(BrowseState, CurrentPathJoinsTheFolderAndTheName)
{
    struct TCase {
        const char *Folder;
        const char *Trail;
    };
    // The root folder already ends with its separator and must not get a second one.
    for (const TCase &row : {TCase{"/pictures", "/pictures/"}, TCase{"/pictures/", "/pictures/"}, TCase{"/", "/"}}) {
        TBrowseState state;
        state.SetFolder(QString::fromUtf8(row.Folder));
        state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b c.png")}, 1);
        EXPECT_EQ(state.FolderTrail().toStdString(), row.Trail) << row.Folder;
        EXPECT_EQ(state.CurrentName(), QStringLiteral("b c.png"));
        EXPECT_EQ(state.CurrentPath().toStdString(), std::string(row.Trail) + "b c.png") << row.Folder;
    }
}

TEST(BrowseState, PositionOutsideTheListMeansNoCurrentPicture)
{
    for (const int position : {-5, -1, 2, 3, 1000}) {
        TBrowseState state;
        state.SetFolder(QStringLiteral("/pictures"));
        state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, position);
        EXPECT_EQ(state.CurrentIndex(), -1) << position;
        EXPECT_TRUE(state.CurrentPath().isEmpty()) << position;

        state.SetCurrent(0);
        ASSERT_EQ(state.CurrentIndex(), 0);
        state.SetCurrent(position);
        EXPECT_EQ(state.CurrentIndex(), -1) << position;
        EXPECT_FALSE(state.HasCurrent()) << position;
    }
}

TEST(BrowseState, AnEmptyListHasNoCurrentPicture)
{
    TBrowseState state;
    state.SetFolder(QStringLiteral("/empty"));
    state.SetNames({}, 0);
    EXPECT_EQ(state.Count(), 0);
    EXPECT_EQ(state.CurrentIndex(), -1);
    state.SetCurrent(0);
    EXPECT_EQ(state.CurrentIndex(), -1);
}

TEST(BrowseState, AnnouncesEachChangeOnceInOrder)
{
    TBrowseState state;
    TSignalLog log(state);

    state.SetFolder(QStringLiteral("/pictures"));
    state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, 0);
    state.SetCurrent(1);
    EXPECT_EQ(log.Lines, (TLines{"folder /pictures/", "list a.jpg,b.jpg", "current 0 /pictures/a.jpg",
                                 "current 1 /pictures/b.jpg"}));

    // A new folder empties the list and ends the current picture before its own list comes.
    log.Lines.clear();
    state.SetFolder(QStringLiteral("/other"));
    EXPECT_EQ(log.Lines, (TLines{"folder /other/", "list ", "current -1 "}));
    EXPECT_EQ(state.Count(), 0);
}

TEST(BrowseState, SettingWhatItHoldsAnnouncesNothing)
{
    TBrowseState state;
    state.SetFolder(QStringLiteral("/pictures"));
    state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, 1);
    TSignalLog log(state);

    state.SetFolder(QStringLiteral("/pictures"));
    state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, 1);
    state.SetCurrent(1);
    // Out of range twice: the second time nothing changes.
    state.SetCurrent(7);
    state.SetCurrent(-1);
    EXPECT_EQ(log.Lines, (TLines{"current -1 "}));
    EXPECT_EQ(state.Folder(), QStringLiteral("/pictures"));
}

TEST(BrowseState, AnotherFileAtTheSamePositionIsANewCurrentPicture)
{
    // Filing moves the current picture away: the list is read again and the next picture takes
    // its position. Listeners must hear of it although the position is the same.
    TBrowseState state;
    state.SetFolder(QStringLiteral("/pictures"));
    state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, 1);
    TSignalLog log(state);

    state.SetNames({QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}, 1);
    EXPECT_EQ(log.Lines, (TLines{"list a.jpg,c.jpg", "current 1 /pictures/c.jpg"}));

    // The same file at another position (an entry before it went) is a change of position only.
    log.Lines.clear();
    state.SetNames({QStringLiteral("c.jpg")}, 0);
    EXPECT_EQ(log.Lines, (TLines{"list c.jpg", "current 0 /pictures/c.jpg"}));
}

TEST(BrowseState, ListenerThatChangesTheStateSeesTheNewState)
{
    // The window answers a new folder by reading its list; a listener that does so inside the
    // folder signal must leave the state with that list, not the empty one of the folder change.
    TBrowseState state;
    QObject::connect(&state, &TBrowseState::FolderChanged, [&state](const QString &) {
        state.SetNames({QStringLiteral("x.jpg")}, 0);
    });
    state.SetFolder(QStringLiteral("/pictures"));
    EXPECT_EQ(state.Names(), QStringList{QStringLiteral("x.jpg")});
    EXPECT_EQ(state.CurrentPath(), QStringLiteral("/pictures/x.jpg"));
}
