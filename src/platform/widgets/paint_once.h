#pragma once

class QWidget;

namespace costrel::widgets {

// While one lives on the window's thread, a step is changing a whole page (a tab being entered): a
// text shown "at once" (showNow) waits for the page's next paint instead of painting there and then,
// which would paint the whole page that is waiting to be painted, only to paint it again as the step
// leaves it.
class PaintOnce {
public:
    PaintOnce();
    ~PaintOnce();
    PaintOnce(const PaintOnce&) = delete;
    PaintOnce& operator=(const PaintOnce&) = delete;

    static bool active();
};

// Paints a widget whose text changed at once, so that a step that goes on a while shows it, unless a
// PaintOnce lives or long work runs (which paints every slice): then with the window's next paint.
void showNow(QWidget& widget);

} // namespace costrel::widgets
