#pragma once

// The boundary between the user's actions and the table layer: a failure there (a table another
// program cut short, a full disk, a value too large for its field) is shown with its reason and the
// window stays up. An exception let out into the event loop would end the program.

#include <QApplication>

#include <functional>

namespace costrel::widgets {

// Runs a handler of a user's action; a failure in it is shown in the error box with its reason.
// Returns whether the handler completed.
bool runShowingFailure(const std::function<void()>& handler);

// How many failures runShowingFailure and the application have shown so far: an action that sets off
// a step of its own (the focus entering a grid) stops when the step failed and told why.
int failuresShown();

// The program's application object. Where a handler lets a failure out all the same, it is shown as
// above rather than ending the program; one box at a time, so a failure met while painting cannot
// raise a box for every repaint.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace costrel::widgets
