#pragma once

#include <QSpinBox>

namespace costrel::widgets {

// A spin box whose arrow buttons and arrow keys step within their own bounds, while a number typed
// into it is taken as typed anywhere in the (wider) range its field holds. Every key is taken: a
// text that is no whole number of that range is refused with a message when Return is pressed or
// the box is left, and the box keeps its value.
class SteppedSpinBox : public QSpinBox {
public:
    SteppedSpinBox(int stepMinimum, int stepMaximum, int typedMinimum, int typedMaximum, QWidget* parent);
    int stepMinimum() const { return stepMinimum_; }
    int stepMaximum() const { return stepMaximum_; }
    // How a refusal names the box.
    void setCaption(const QString& caption) { caption_ = caption; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& text, int& position) const override;

    // Takes what is typed; false, with the refusal shown and the value kept, when it is refused.
    bool takeTyped();
    // "Ignore QB line item name prefix: '25' is not a whole number from 0 to 19."; empty when the
    // text is taken.
    QString refusal() const;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int stepMinimum_;
    int stepMaximum_;
    QString caption_;
};

} // namespace costrel::widgets
