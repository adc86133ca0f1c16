#pragma once

// Owns a POSIX file descriptor: it is closed on every way out.

#include <cerrno>

#include <unistd.h>

namespace quarn {

class TFileDescriptor {
public:
    explicit TFileDescriptor(int descriptor = -1) : FDescriptor(descriptor) {}
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    ~TFileDescriptor() { Close(); }

    int Get() const { return FDescriptor; }
    // Closes now; returns 0 or the error number, which a delayed write error can bring.
    int Close()
    {
        if (FDescriptor < 0)
            return 0;
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return ::close(descriptor) == 0 ? 0 : errno;
    }

private:
    int FDescriptor;
};

} // namespace quarn
