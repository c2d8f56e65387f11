#include "platform/widgets/sheet_focus.h"

#include <QApplication>
#include <QEvent>

namespace costrel::widgets {

SheetFocus::SheetFocus(QWidget* window, std::vector<Sheet> sheets, Moved moved)
    : QObject(window), window_(window), sheets_(std::move(sheets)), moved_(std::move(moved))
{
    // The application sees a focus-in before the filters and handlers of the widget that gets it.
    qApp->installEventFilter(this);
}

SheetFocus::~SheetFocus()
{
    qApp->removeEventFilter(this);
}

bool SheetFocus::eventFilter(QObject* watched, QEvent* event)
{
    // The style gets a copy of each focus-in as well; only the widget's own one counts.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && watched == QApplication::focusWidget())
        focusMoved(static_cast<QWidget*>(watched));
    return false;
}

void SheetFocus::focusMoved(QWidget* to)
{
    if (!window_ || to->window() != window_)
        return;
    QWidget* from = last_;
    last_ = to;
    if (from == to)
        return;
    auto within = [](QWidget* sheet, QWidget* w) { return w && sheet && sheet->isAncestorOf(w); };
    std::vector<bool> wasIn = std::move(lastIn_);
    wasIn.resize(sheets_.size(), false);
    lastIn_.assign(sheets_.size(), false);
    for (size_t i = 0; i < sheets_.size(); ++i)
        lastIn_[i] = within(sheets_[i].sheet, to);
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].exit && wasIn[i] && !lastIn_[i])
            sheets_[i].exit();
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].enter && !wasIn[i] && lastIn_[i])
            sheets_[i].enter();
    if (moved_)
        moved_(from, to);
}

} // namespace costrel::widgets
