/*
 * A spin box with two ranges: the QSpinBox range set in the constructor bounds what may be typed,
 * while stepMinimum_ and stepMaximum_ bound only the arrows, through stepBy and stepEnabled.
 * validate never rejects a key, so the text can hold anything. The real check is refusal, which
 * takeTyped calls on Return or Enter in keyPressEvent and when the box loses focus. A refused text
 * is replaced by the current value and explained in a message; an accepted one is committed by
 * interpretText.
 */
#include "platform/widgets/stepped_spin_box.h"

#include "platform/widgets/message_box.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace costrel::widgets {

SteppedSpinBox::SteppedSpinBox(int stepMinimum, int stepMaximum, int typedMinimum, int typedMaximum,
                               QWidget* parent)
    : QSpinBox(parent), stepMinimum_(stepMinimum), stepMaximum_(stepMaximum)
{
    // This is the typed range. The step bounds may be narrower, and QSpinBox clamps every setValue
    // to this range.
    setRange(typedMinimum, typedMaximum);
    // The value changes when the typing is taken, so that a refusal keeps the one from before it.
    setKeyboardTracking(false);
}

void SteppedSpinBox::stepBy(int steps)
{
    // A typed value outside the step bounds is pulled back in by the first step: with steps 0 to
    // 19 and a typed 25, a step down gives clamp(24, 0, 19) = 19.
    setValue(std::clamp(value() + steps * singleStep(), stepMinimum_, stepMaximum_));
    selectAll();
}

QValidator::State SteppedSpinBox::validate(QString& text, int& position) const
{
    // Not Invalid: a key is never dropped without a word; the refusal comes at Return.
    const QValidator::State state = QSpinBox::validate(text, position);
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

QString SteppedSpinBox::refusal() const
{
    // The base validator is used, not the override, so an Intermediate text such as "" or "-" is
    // refused as well. position only satisfies the signature.
    QString text = cleanText();
    int position = 0;
    if (QSpinBox::validate(text, position) == QValidator::Acceptable)
        return {};
    return QStringLiteral("%1: '%2' is not a whole number from %3 to %4.")
        .arg(caption_.simplified(), cleanText().trimmed())
        .arg(minimum())
        .arg(maximum());
}

bool SteppedSpinBox::takeTyped()
{
    const QString why = refusal();
    if (why.isEmpty()) {
        interpretText();
        return true;
    }
    // The text is put back before the message shows. Any later takeTyped, such as the one run when
    // focus leaves, then finds it acceptable and refuses nothing twice.
    lineEdit()->setText(textFromValue(value()));
    selectAll();
    showMessage(why + QStringLiteral("\n\nThe box keeps %1.").arg(value()), QStringLiteral("Error"),
                MessageIcon::Error);
    return false;
}

QAbstractSpinBox::StepEnabled SteppedSpinBox::stepEnabled() const
{
    // The arrows follow the step bounds alone: a typed 25 above a step maximum of 19 disables up
    // and leaves down enabled.
    StepEnabled enabled = StepNone;
    if (value() < stepMaximum_)
        enabled |= StepUpEnabled;
    if (value() > stepMinimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

void SteppedSpinBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A refused Return is accepted and not passed to QSpinBox, so it goes no further than the box.
    if (enter && !takeTyped()) {
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void SteppedSpinBox::focusOutEvent(QFocusEvent* event)
{
    // Focus may leave even when the text is refused; only the value is kept.
    takeTyped();
    QSpinBox::focusOutEvent(event);
}

} // namespace costrel::widgets
