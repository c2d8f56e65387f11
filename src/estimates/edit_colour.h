#pragma once

// The colour the setup chose for editable controls, given to the controls of the estimate windows
// as they open.
#include <QColor>

#include <functional>
#include <initializer_list>

class QWidget;

namespace costrel::estimates {

// Paints the background of each control with the colour; nothing when there is no colour source.
void PaintEditColour(const std::function<QColor()>& colour, std::initializer_list<QWidget*> controls);

} // namespace costrel::estimates
