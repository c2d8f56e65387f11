#pragma once

#include <QPointer>

class QWidget;

namespace costrel::widgets {

// Holds back the painting of a part of a window while the tables its views show are closed and read
// again: the views would otherwise paint themselves empty, then again at each step of the reopen, each
// time a window-sized paint the display must take. What the part showed stays on the screen meanwhile.
// Released (or destroyed), the part is painted once, as it then is.
class PaintHold {
public:
    PaintHold() = default;
    ~PaintHold();
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;

    // Holds `widget` and everything in it; a widget already held back (by anyone) is left as it is.
    void hold(QWidget* widget);
    // Lets the held widget paint again, in full.
    void release();
    bool holding() const { return !widget_.isNull(); }

private:
    QPointer<QWidget> widget_;
};

} // namespace costrel::widgets
