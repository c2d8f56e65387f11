#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace costrel::widgets {

// The enter and exit steps of a window's sheets (tab pages, panels) as the focus moves between them.
// A sheet is left and entered before the control that takes the focus sees its focus-in event, so a
// control's own enter step always runs after the step of the sheet it lies on, whatever the control.
// Only focus moving between controls of the window counts: another window becoming active and this
// one becoming active again enter and leave nothing.
class SheetFocus : public QObject {
public:
    struct Sheet {
        QWidget* sheet;
        std::function<void()> enter; // may be empty
        std::function<void()> exit;  // may be empty
    };
    // `moved` runs after the sheets' steps, still before the control's own focus-in, with the
    // control that had the focus before (null at first) and the one that takes it.
    using Moved = std::function<void(QWidget* from, QWidget* to)>;

    SheetFocus(QWidget* window, std::vector<Sheet> sheets, Moved moved = {});
    ~SheetFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* to);

    QPointer<QWidget> window_;
    std::vector<Sheet> sheets_;
    Moved moved_;
    QPointer<QWidget> last_;
    // Which sheets held the control that had the focus: kept apart from it, since that control may be
    // gone when the focus moves on (a grid's cell editor closed while a message showed).
    std::vector<bool> lastIn_;
};

} // namespace costrel::widgets
