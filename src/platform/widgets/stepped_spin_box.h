#pragma once

#include <QSpinBox>

#include <algorithm>

namespace costrel::widgets {

// A spin box whose arrow buttons and arrow keys step within their own bounds, while a number typed
// into it is taken as typed anywhere in the (wider) range its field holds.
class SteppedSpinBox : public QSpinBox {
public:
    SteppedSpinBox(int stepMinimum, int stepMaximum, int typedMinimum, int typedMaximum, QWidget* parent)
        : QSpinBox(parent), stepMinimum_(stepMinimum), stepMaximum_(stepMaximum)
    {
        setRange(typedMinimum, typedMaximum);
    }
    int stepMinimum() const { return stepMinimum_; }
    int stepMaximum() const { return stepMaximum_; }

    void stepBy(int steps) override
    {
        setValue(std::clamp(value() + steps * singleStep(), stepMinimum_, stepMaximum_));
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() < stepMaximum_)
            enabled |= StepUpEnabled;
        if (value() > stepMinimum_)
            enabled |= StepDownEnabled;
        return enabled;
    }

private:
    int stepMinimum_;
    int stepMaximum_;
};

} // namespace costrel::widgets
