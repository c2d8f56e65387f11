/*
 * Lets long steps run on the window's thread while keeping the user's input away from windows that
 * were already open. Each LongWork pushes itself onto a shared stack when built and removes itself
 * when destroyed; the first one installs an application-wide event filter and the last one removes
 * it. For every event the filter asks the innermost work whether the target may take input:
 * widgets in windows visible when that work began are refused, except its Cancel button, while
 * windows opened later are accepted. step() returns to the event loop once a slice of time has
 * passed and reports whether the user cancelled.
 */
#include "platform/widgets/long_work.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>
#include <QWindow>

#include <limits>
#include <vector>

namespace costrel::widgets {

namespace {

// The works running now, innermost last: only the innermost decides who takes input.
std::vector<LongWork*>& runningWorks()
{
    // One stack is shared by every LongWork; nested works push onto it, and current() is its last
    // entry.
    static std::vector<LongWork*> works;
    return works;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

// Swallows the user's input while work runs, except where the innermost work accepts it.
class InputGate : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // The innermost work is looked up on every event, so a nested work's rules apply while it
        // runs and the outer work's rules apply again once it ends.
        LongWork* work = LongWork::current();
        if (!work)
            return false;
        const QEvent::Type type = event->type();
        // A spontaneous close comes from the window system, such as the title bar's close box; a
        // close that the program itself asks for goes through unchanged.
        if (type == QEvent::Close && event->spontaneous()) {
            // The window's close box: the step runs to its end first.
            if (work->acceptsInputFor(target))
                return false;
            // Ignoring the event and filtering it out keeps the window open.
            event->ignore();
            return true;
        }
        if (!isUserInput(type))
            return false;
        // Input reaches a widget through its native window first; judge it at the widget.
        if (qobject_cast<QWindow*>(target))
            return false;
        return !work->acceptsInputFor(target);
    }
};

InputGate& inputGate()
{
    // A single gate for the whole program, made on first use; installing and removing it never
    // destroys it.
    static InputGate* gate = new InputGate;
    return *gate;
}

QWidget* widgetOf(const QObject* target)
{
    // A native window maps to the top-level widget that owns it; when none owns it, the result is
    // null and acceptsInputFor refuses the input.
    if (auto* window = qobject_cast<const QWindow*>(target)) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == window)
                return widget;
        }
        return nullptr;
    }
    // For any other object, the nearest widget among the object and its parents is the one that is
    // judged.
    for (QObject* object = const_cast<QObject*>(target); object; object = object->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget;
    }
    return nullptr;
}

} // namespace

LongWork::LongWork(LongWorkOptions options)
    : options_(std::move(options)), cancelButton_(options_.cancelButton), progressBar_(options_.progressBar)
{
    // Only windows that are visible now are recorded; anything shown later, such as a message box,
    // is outside this list and takes input.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windowsAtStart_.append(window);
    }
    if (cancelButton_) {
        // The button's state is saved here so that the destructor can put it back exactly as it
        // was.
        cancelWasVisible_ = cancelButton_->isVisible();
        cancelWasEnabled_ = cancelButton_->isEnabled();
        cancelButton_->setEnabled(true);
        cancelButton_->show();
        cancelConnection_ =
            QObject::connect(cancelButton_, &QAbstractButton::clicked, [this] { cancelled_ = true; });
    }
    // Only the outermost work installs the filter; nested works reuse the one already installed.
    if (runningWorks().empty())
        qApp->installEventFilter(&inputGate());
    runningWorks().push_back(this);
    // Each work pushes one wait cursor and its destructor pops exactly one, so nested works stack
    // their cursors correctly.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    sinceLastPump_.start();
}

LongWork::~LongWork()
{
    // Input that arrived since the last slice is swallowed now, not delivered after the work.
    pump();
    QApplication::restoreOverrideCursor();
    auto& works = runningWorks();
    // Erasing by pointer, rather than popping the last entry, still finds this work if works end
    // out of order.
    std::erase(works, this);
    if (works.empty())
        qApp->removeEventFilter(&inputGate());
    if (cancelButton_) {
        QObject::disconnect(cancelConnection_);
        cancelButton_->setEnabled(cancelWasEnabled_);
        cancelButton_->setVisible(cancelWasVisible_);
    }
}

LongWork* LongWork::current()
{
    const auto& works = runningWorks();
    return works.empty() ? nullptr : works.back();
}

WorkProgress LongWork::currentProgress()
{
    LongWork* work = current();
    return work ? work->progress() : WorkProgress();
}

bool LongWork::acceptsInputFor(const QObject* target) const
{
    QWidget* widget = widgetOf(target);
    if (!widget)
        return false;
    // The Cancel button and the widgets inside it take input only while the button is enabled.
    if (cancelButton_ && (widget == cancelButton_ || cancelButton_->isAncestorOf(widget)))
        return cancelButton_->isEnabled();
    QWidget* window = widget->window();
    // A recorded window that has since closed is a null pointer and never matches, because a
    // widget's window is never null.
    for (const QPointer<QWidget>& started : windowsAtStart_) {
        if (started == window)
            return false;
    }
    return true;
}

bool LongWork::step(qint64 done, qint64 total)
{
    showProgress(done, total);
    return step();
}

bool LongWork::step()
{
    // With a slice of 40 ms and a step() called every 5 ms, the events are pumped about once in
    // every eight calls.
    if (sinceLastPump_.elapsed() >= options_.sliceMilliseconds)
        pump();
    return !cancelled_;
}

void LongWork::status(const QString& text)
{
    if (options_.showStatus)
        options_.showStatus(text);
    // The events are pumped every time, whatever the slice, so that the new text is painted at
    // once.
    pump();
}

void LongWork::pump()
{
    // Twice: a repaint asked for while the first pass ran is painted by the second.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceLastPump_.restart();
}

WorkProgress LongWork::progress()
{
    // The callback captures this work, so it must not be called after the work has been destroyed.
    return [this](qint64 done, qint64 total) { return step(done, total); };
}

void LongWork::showProgress(qint64 done, qint64 total)
{
    // A bar that has been deleted since the work began shows nothing.
    if (!progressBar_)
        return;
    // The bar counts in int: large totals are scaled down to fit.
    constexpr qint64 largest = std::numeric_limits<int>::max();
    // For a total of 5,000,000,000, the scale is 5,000,000,000 / 2,147,483,647 + 1 = 3, which
    // gives a maximum of 1,666,666,666. A total of 0 gives the range 0 to 0, which a progress bar
    // shows as busy.
    const qint64 scale = total > largest ? total / largest + 1 : 1;
    const int maximum = static_cast<int>(total / scale);
    const int value = static_cast<int>(qBound<qint64>(0, done, total) / scale);
    // The range and the value are set only when they change, so calling step often does not make
    // the bar repaint every time.
    if (progressBar_->maximum() != maximum || progressBar_->minimum() != 0)
        progressBar_->setRange(0, maximum);
    if (progressBar_->value() != value)
        progressBar_->setValue(value);
}

} // namespace costrel::widgets
