#pragma once

#include <QObject>

namespace costrel::core {

class TMainScreen;

// The main window's own key rules, installed on the application while the main window is the active
// window: Insert adds a part or labor item from the catalog grids and otherwise does nothing at all,
// Tab moves the focus only in the grids and on the data-entry tabs, and F2 puts the current estimate
// item into the assembly being edited.
class KeyboardHook : public QObject {
    Q_OBJECT
public:
    explicit KeyboardHook(TMainScreen& screen);

    void install();
    void remove();
    bool installed() const { return installed_; }

    // Whether a key-down is stopped; runs the key's action.
    bool keyDown(int key, QObject* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key goes to the open cell editor of a grid.
    static bool inCellEditor(QObject* receiver);

    TMainScreen& screen_;
    bool installed_ = false;
};

} // namespace costrel::core
