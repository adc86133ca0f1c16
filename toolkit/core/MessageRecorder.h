#pragma once

#include "Messages.h"

#include <QString>

#include <vector>

namespace quarn {

// Records the messages shown while it lives instead of showing them, and puts the previous
// handler back at its end. Used where nobody may have to close a dialog: tests and scripts.
class TMessageRecorder {
public:
    struct TMessage {
        MessageKind Kind;
        QString Text;
    };

    TMessageRecorder()
        : FPrevious(SetMessageHandler([this](MessageKind kind, const QString &text) {
              FMessages.push_back({kind, text});
          }))
    {
    }
    ~TMessageRecorder() { SetMessageHandler(FPrevious); }
    TMessageRecorder(const TMessageRecorder &) = delete;
    TMessageRecorder &operator=(const TMessageRecorder &) = delete;

    const std::vector<TMessage> &Messages() const { return FMessages; }
    void Clear() { FMessages.clear(); }

private:
    std::vector<TMessage> FMessages;
    MessageHandler FPrevious;
};

} // namespace quarn
