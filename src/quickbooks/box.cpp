/*
 * Shows the QuickBooks operations' message boxes. While one waits, any override cursor is covered
 * by the arrow cursor.
 */
#include "quickbooks/box.h"

#include <QApplication>
#include <QCursor>

namespace costrel::quickbooks {

widgets::MessageButton ShowBox(const widgets::MessageRequest& request)
{
    // A second cursor is pushed and popped only when one is already set, so the override stack
    // returns to its former depth.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const widgets::MessageButton answer = widgets::showMessage(request);
    if (busy)
        QApplication::restoreOverrideCursor();
    return answer;
}

widgets::MessageButton ShowBox(const QString& text, const QString& caption, widgets::MessageIcon icon)
{
    widgets::MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    return ShowBox(request);
}

} // namespace costrel::quickbooks
