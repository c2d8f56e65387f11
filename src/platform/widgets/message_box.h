#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace costrel::widgets {

enum class MessageIcon { None, Information, Warning, Error, Question };

// The answers a box can give; the values follow the classic dialog result codes.
enum class MessageButton { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Which buttons a box shows; the first is the leftmost.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

QList<MessageButton> buttonsOf(MessageButtons buttons);

// How a box looks: the ordinary message box, or an advisory window (the text as a bold, centred
// first line, the note as a second line under it, no border icons, on top of every window).
enum class MessageLook { Box, Advisory };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageButton defaultButton = MessageButton::Ok;
    bool systemModal = true;
    MessageLook look = MessageLook::Box;
    QString note = {}; // the advisory window's second line
};

// Where boxes go. The default shows a real QMessageBox; tests install a sink that records and answers.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageButton show(const MessageRequest& request) = 0;
};

// Installs a sink (not owned); nullptr restores the real boxes.
void installMessageSink(MessageSink* sink);

// Shows a box and returns the button pressed. Every box of the program goes through here.
MessageButton showMessage(const MessageRequest& request);

// Short forms: confirmations default to the second button, as the program's boxes always did.
MessageButton showMessage(const QString& text, const QString& caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);
// The error box: the text, an OK button and the error icon.
void showError(const QString& text, const QString& caption = QStringLiteral("Error"));

} // namespace costrel::widgets
