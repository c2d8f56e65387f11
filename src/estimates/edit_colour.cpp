/*
 * Gives the Base palette colour of each listed control the colour from the source, skipping null
 * controls; nothing changes when the source is empty or yields an invalid colour.
 */
#include "estimates/edit_colour.h"

#include <QPalette>
#include <QWidget>

namespace costrel::estimates {

void PaintEditColour(const std::function<QColor()>& colour, std::initializer_list<QWidget*> controls)
{
    if (!colour)
        return;
    const QColor c = colour();
    if (!c.isValid())
        return;
    for (QWidget* control : controls) {
        if (!control)
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, c);
        control->setPalette(palette);
    }
}

} // namespace costrel::estimates
