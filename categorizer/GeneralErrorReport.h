#pragma once

// The window's general error report: an error that leaves an event handler is shown to the
// user in an error box instead of leaving the handler's caller.

#include "GuardedReaction.h"

namespace sortlane {

using quarn::Guarded;

} // namespace sortlane
