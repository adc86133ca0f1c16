#include "ProgramFlavour.h"

#include <atomic>

namespace quarn {

namespace {

// Atomic so that a worker thread reading it never races the start-up write.
std::atomic<TProgramFlavour> CurrentFlavour{TProgramFlavour::Pixhaul};

} // namespace

void SetProgramFlavour(TProgramFlavour flavour)
{
    CurrentFlavour.store(flavour, std::memory_order_relaxed);
}

TProgramFlavour ProgramFlavour()
{
    return CurrentFlavour.load(std::memory_order_relaxed);
}

} // namespace quarn
