/*
 * Installs itself as the message sink while alive and logs each request; answers come from queued
 * buttons in order, then from the request's own default.
 */
#include "support/message_recorder.h"

#include <QStringList>

namespace costrel::test {

MessageRecorder::MessageRecorder()
{
    widgets::installMessageSink(this);
}

MessageRecorder::~MessageRecorder()
{
    widgets::installMessageSink(nullptr);
}

widgets::MessageButton MessageRecorder::show(const widgets::MessageRequest& request)
{
    shown_.append(request);
    // Once every answerNext() button has been used, each further box gets its default.
    return script_.isEmpty() ? request.defaultButton : script_.dequeue();
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const auto& request : shown_)
        result << request.text;
    return result;
}

} // namespace costrel::test
