#include "ProgramOptionRuns.h"

#include <gtest/gtest.h>

using namespace quarn::testing;

TEST(SortlaneProgramOptions, HelpVersionAndUnknownOptionsInTheGnuForm)
{
    CheckOptionAnswers({SORTLANE_EXECUTABLE, "sortlane", "Usage: sortlane [OPTION]... [FOLDER | PICTURE]",
                        "Sorts pictures into category folders"});

    // Sortlane opens one folder or picture; a second one is refused before any window opens.
    const TProgramRun extra = RunProgram(QStringLiteral(SORTLANE_EXECUTABLE), {"one", "two"});
    ASSERT_TRUE(extra.Finished);
    EXPECT_EQ(extra.ExitCode, 2);
    EXPECT_TRUE(extra.Errors.startsWith(QStringLiteral("sortlane: extra operand 'two'\nUsage: sortlane")))
        << extra.Errors.toStdString();
}
