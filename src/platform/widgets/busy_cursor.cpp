/*
 * Pushes a wait cursor onto Qt's override cursor stack on construction and pops one on
 * destruction.
 */
#include "platform/widgets/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace costrel::widgets {

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace costrel::widgets
