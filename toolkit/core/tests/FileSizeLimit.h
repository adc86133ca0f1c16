#pragma once

// A full disk for this process, as root meets it too: the soft RLIMIT_FSIZE is lowered while the
// object lives, and SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of
// ending the process. Both are restored when the object goes; the hard limit is never touched, so
// an ordinary user can raise the soft one back.

#include <csignal>

#include <sys/resource.h>

namespace quarn::testing {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FActive = ::getrlimit(RLIMIT_FSIZE, &FPrevious) == 0;
        if (!FActive)
            return;
        FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, FPrevious.rlim_max};
        FActive = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
    ~TFileSizeLimit()
    {
        if (FActive)
            ::setrlimit(RLIMIT_FSIZE, &FPrevious);
        if (FPreviousHandler != SIG_ERR)
            std::signal(SIGXFSZ, FPreviousHandler);
    }
    // Whether the limit is in force.
    bool Active() const { return FActive; }

private:
    rlimit FPrevious{};
    bool FActive = false;
    void (*FPreviousHandler)(int) = SIG_ERR;
};

} // namespace quarn::testing
