/*
 * Catches the std::exception failures that leave action handlers, the table layer's follow
 * reporter and the event dispatch, and routes each through showFailure. showFailure counts every
 * failure but raises at most one error box at a time; a failure met while a box is open goes to
 * the error output instead.
 */
#include "platform/widgets/failure_guard.h"

#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/message_box.h"

#include <QScopedValueRollback>

#include <cstdio>
#include <exception>
#include <utility>

namespace costrel::widgets {

namespace {

bool showingFailure = false;
int shownCount = 0;
int dispatchCount = 0;
std::function<void(const QString&)> dispatchWatcher;

void showFailure(const QString& reason)
{
    ++shownCount;
    // The count above rises before this test, so failuresShown also counts failures that were only
    // written to the error output.
    if (showingFailure) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return;
    }
    // Restored when this scope ends, even if showError throws, so the next failure opens a box
    // again.
    const QScopedValueRollback showing(showingFailure, true);
    showError(reason);
}

} // namespace

bool runShowingFailure(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        showFailure(os::exceptionText(error));
    }
    return false;
}

int failuresShown()
{
    return shownCount;
}

int failuresReachingDispatch()
{
    return dispatchCount;
}

void watchDispatchFailures(std::function<void(const QString& reason)> watcher)
{
    dispatchWatcher = std::move(watcher);
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    dataset::TableComponent::setFollowFailureReporter(
        [](const std::exception& error) { showFailure(os::exceptionText(error)); });
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Counted apart from shownCount, which showFailure below also raises for this failure.
        ++dispatchCount;
        const QString reason = os::exceptionText(error);
        std::fprintf(stderr, "A failure reached the event dispatch: %s\n", qPrintable(reason));
        if (dispatchWatcher)
            dispatchWatcher(reason);
        showFailure(reason);
    }
    // Reached only after a caught failure, so the event is reported as not handled.
    return false;
}

} // namespace costrel::widgets
