#include "ProgramOptionRuns.h"

#include <gtest/gtest.h>

using namespace quarn::testing;

TEST(PixhaulProgramOptions, HelpVersionAndUnknownOptionsInTheGnuForm)
{
    CheckOptionAnswers({PIXHAUL_EXECUTABLE, "pixhaul", "Usage: pixhaul [OPTION]... [WORDS]...",
                        "pixhaul -- -x"});

    // Any number of search words is taken; an unknown option among them is still refused.
    const TProgramRun run = RunProgram(QStringLiteral(PIXHAUL_EXECUTABLE), {"red", "cars", "--colour"});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Errors.startsWith(QStringLiteral("pixhaul: unknown option '--colour'\nUsage: pixhaul")))
        << run.Errors.toStdString();
}
