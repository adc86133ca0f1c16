#include "EmfRendering.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/prctl.h>
#include <sys/resource.h>

using namespace quarn;

namespace {

// Raises this process's core file limit as far as it may go while the object lives, so a child
// that kept the limit it inherited would show it.
class TCoreLimitRaised {
public:
    TCoreLimitRaised()
    {
        FSaved = ::getrlimit(RLIMIT_CORE, &FPrevious) == 0;
        if (!FSaved)
            return;
        // Root may raise the hard limit too; anyone else stops at it.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        const rlimit toHard{FPrevious.rlim_max, FPrevious.rlim_max};
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0)
            ::setrlimit(RLIMIT_CORE, &toHard);
    }
    TCoreLimitRaised(const TCoreLimitRaised &) = delete;
    TCoreLimitRaised &operator=(const TCoreLimitRaised &) = delete;
    ~TCoreLimitRaised()
    {
        if (FSaved)
            ::setrlimit(RLIMIT_CORE, &FPrevious);
    }

private:
    rlimit FPrevious{};
    bool FSaved = false;
};

// "<soft limit> <hard limit> <dumpable>" of the process that calls it.
QByteArray CoreFileState()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) != 0)
        return "getrlimit failed";
    return QByteArray::number(quint64(limit.rlim_cur)) + ' ' + QByteArray::number(quint64(limit.rlim_max)) +
           ' ' + QByteArray::number(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
}

// The converter's child reads untrusted data; when it crashes it must leave no core file with the
// parent's memory in it: its core limit is zero and it is not dumpable before the work runs.
TEST(EmfConverterProcess, TheChildCanWriteNoCoreFile)
{
    const TCoreLimitRaised raised;
    const QByteArray parentBefore = CoreFileState();
    // The child's own state, read by the work itself inside the converter's child.
    const detail::TIsolatedResult result = detail::RunIsolated(
        [](int output) {
            const QByteArray state = CoreFileState();
            return detail::WriteAll(output, state.constData(), size_t(state.size()));
        },
        std::chrono::seconds(20), 1024);
    ASSERT_EQ(result.Outcome, detail::TIsolatedOutcome::Done);
    EXPECT_EQ(result.Output, QByteArray("0 0 0"));
    // The parent keeps what it had.
    EXPECT_EQ(CoreFileState(), parentBefore);
    EXPECT_NE(parentBefore, QByteArray("0 0 0")) << "the parent itself can write no core file, so the "
                                                    "test cannot tell whether the child changed anything";
}

} // namespace
