/*
 * Shows a message either through an installed MessageSink or as a real window: an advisory window
 * for the advisory look, otherwise a QMessageBox. The program's button and icon enums are
 * translated to Qt's and back, and each button set expands into its list of buttons in order. The
 * short overload of showMessage fills a request and picks the default button from that list.
 * Before the box runs, an empty row as wide as the title is added, so that the box's fixed size
 * leaves the title bar's text whole.
 */
#include "platform/widgets/message_box.h"

#include "platform/widgets/advisory_window.h"
#include "platform/widgets/screen_fit.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace costrel::widgets {

namespace {

// While set, every request goes to this sink and no window opens; it is set or cleared only
// through installMessageSink, and this file never deletes it.
MessageSink* installedSink = nullptr;

QMessageBox::StandardButton toStandard(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok:
        return QMessageBox::Ok;
    case MessageButton::Cancel:
        return QMessageBox::Cancel;
    case MessageButton::Abort:
        return QMessageBox::Abort;
    case MessageButton::Retry:
        return QMessageBox::Retry;
    case MessageButton::Ignore:
        return QMessageBox::Ignore;
    case MessageButton::Yes:
        return QMessageBox::Yes;
    case MessageButton::No:
        return QMessageBox::No;
    case MessageButton::None:
        break;
    }
    return QMessageBox::NoButton;
}

MessageButton fromStandard(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageButton::Ok;
    case QMessageBox::Cancel:
        return MessageButton::Cancel;
    case QMessageBox::Abort:
        return MessageButton::Abort;
    case QMessageBox::Retry:
        return MessageButton::Retry;
    case QMessageBox::Ignore:
        return MessageButton::Ignore;
    case QMessageBox::Yes:
        return MessageButton::Yes;
    case QMessageBox::No:
        return MessageButton::No;
    default:
        // Any result outside the seven known buttons, NoButton included, is read as Cancel.
        return MessageButton::Cancel;
    }
}

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The box sizes itself to its text when it shows (a fixed size); a row as wide as the title needs
// in the window manager's title bar makes that size keep the title whole.
void keepTitleWhole(QMessageBox& box, const QString& title)
{
    // The spacer relies on the box's layout being a grid; with any other layout the box is left as
    // it is.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QScreen* screen = box.screen();
    // The room is the screen's usable width minus the expected frame: on a 1920-pixel screen with
    // 8-pixel frame sides, a title needing 700 pixels gets min(700, 1904) = 700. With no screen
    // the title's own width is used.
    const int room = screen ? screen->availableGeometry().width() - ExpectedFrameMargins(box).left() -
                                  ExpectedFrameMargins(box).right()
                            : WidthForTitle(title);
    const int width = std::min(WidthForTitle(title), room);
    // The spacer fills a new bottom row spanning every column; it has zero height and only forces
    // a minimum width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

MessageButton showReal(const MessageRequest& request)
{
    if (request.look == MessageLook::Advisory)
        return showAdvisory(request);
    QMessageBox box(toQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (MessageButton button : buttonsOf(request.buttons))
        box.addButton(toStandard(button));
    // A default of None translates to NoButton, which leaves the box without a chosen default.
    box.setDefaultButton(toStandard(request.defaultButton));
    if (request.systemModal)
        box.setWindowModality(Qt::ApplicationModal);
    // The flag is cleared explicitly for a request that is not system-modal, so only system-modal
    // boxes stay on top.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, request.systemModal);
    // The spacer is added before exec because the box fixes its size when it is shown.
    keepTitleWhole(box, request.caption);
    return fromStandard(box.exec());
}

} // namespace

QList<MessageButton> buttonsOf(MessageButtons buttons)
{
    using B = MessageButton;
    switch (buttons) {
    case MessageButtons::Ok:
        return {B::Ok};
    case MessageButtons::OkCancel:
        return {B::Ok, B::Cancel};
    case MessageButtons::YesNo:
        return {B::Yes, B::No};
    case MessageButtons::YesNoCancel:
        return {B::Yes, B::No, B::Cancel};
    case MessageButtons::RetryCancel:
        return {B::Retry, B::Cancel};
    case MessageButtons::AbortRetryIgnore:
        return {B::Abort, B::Retry, B::Ignore};
    }
    // Any value outside the listed sets falls back to a single Ok button.
    return {B::Ok};
}

void installMessageSink(MessageSink* sink)
{
    installedSink = sink;
}

MessageButton showMessage(const MessageRequest& request)
{
    if (installedSink)
        return installedSink->show(request);
    return showReal(request);
}

MessageButton showMessage(const QString& text, const QString& caption, MessageIcon icon,
                          MessageButtons buttons)
{
    MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons;
    const QList<MessageButton> shown = buttonsOf(buttons);
    // The second button is the default when there is one: OkCancel gives Cancel, YesNoCancel gives
    // No, AbortRetryIgnore gives Retry, and Ok alone gives Ok. The list is never empty, so at(0)
    // always exists.
    request.defaultButton = shown.size() > 1 ? shown.at(1) : shown.at(0);
    return showMessage(request);
}

void showError(const QString& text, const QString& caption)
{
    showMessage(text, caption, MessageIcon::Error);
}

} // namespace costrel::widgets
