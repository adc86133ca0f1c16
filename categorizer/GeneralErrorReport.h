#pragma once

// The window's general error report: an error that leaves an event handler is shown to the
// user in an error box instead of leaving the handler's caller.

#include "Messages.h"
#include "PictureDecoding.h"

#include <QString>

#include <exception>

namespace sortlane {

template <typename Reaction> void Guarded(Reaction &&reaction)
{
    try {
        reaction();
    } catch (const quarn::EInvalidGraphic &error) {
        quarn::MesajError(error.Message());
    } catch (const std::exception &error) {
        quarn::MesajError(QString::fromUtf8(error.what()));
    } catch (...) {
        quarn::MesajError(QStringLiteral("Unexpected error"));
    }
}

} // namespace sortlane
