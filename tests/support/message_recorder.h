#pragma once

#include "platform/widgets/message_box.h"

#include <QList>
#include <QQueue>

namespace costrel::test {

// Records every message box and answers from a script; unscripted boxes get their default button.
// Installed for its lifetime.
class MessageRecorder : public widgets::MessageSink {
public:
    MessageRecorder();
    ~MessageRecorder() override;

    widgets::MessageButton show(const widgets::MessageRequest& request) override;

    void answerNext(widgets::MessageButton button) { script_.enqueue(button); }
    const QList<widgets::MessageRequest>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

private:
    QList<widgets::MessageRequest> shown_;
    QQueue<widgets::MessageButton> script_;
};

} // namespace costrel::test
