#pragma once

// Event handlers run their reactions through Guarded, so that no error ever leaves a handler
// into Qt's event dispatch: an error is shown to the user in an error box instead.

#include "Messages.h"

#include <QString>

#include <exception>

namespace quarn {

template <typename Reaction> void Guarded(Reaction &&reaction)
{
    try {
        reaction();
    } catch (const std::exception &error) {
        // The toolkit's errors carry their text as UTF-8.
        MesajError(QString::fromUtf8(error.what()));
    } catch (...) {
        MesajError(QStringLiteral("Unexpected error"));
    }
}

} // namespace quarn
