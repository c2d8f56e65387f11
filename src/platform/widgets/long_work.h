#pragma once

// Long steps run on the window's thread, in slices: between two units of work the step calls
// step(), which returns to the event loop once a slice of time has passed, so the windows paint
// while the user's input is ignored. Only one thread ever touches the tables.
//
// Layers below the window never see this class: they take a WorkProgress callback and stop,
// where stopping is allowed, when it returns false. The window binds it with LongWork::progress().

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class QAbstractButton;
class QProgressBar;
class QWidget;

namespace costrel::widgets {

// Progress of long work below the window: units done of total (total 0 when unknown).
// Returns false when the user asked to stop.
using WorkProgress = std::function<bool(qint64 done, qint64 total)>;

struct LongWorkOptions {
    // Shows done of total; left as it was when the work ends.
    QProgressBar* progressBar = nullptr;
    // Offered only where stopping leaves the data whole: shown and enabled while the work runs,
    // the only widget that takes input then; a click asks the work to stop.
    QAbstractButton* cancelButton = nullptr;
    // Where status() texts go (a status panel's setter).
    std::function<void(const QString&)> showStatus;
    // Longest time between two returns to the event loop.
    int sliceMilliseconds = 40;
};

class LongWork {
public:
    explicit LongWork(LongWorkOptions options = {});
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Called between two units of work: shows the progress, lets the windows paint when the
    // slice is spent, and returns false once the user clicked Cancel.
    bool step(qint64 done, qint64 total);
    bool step();
    // Shows a status text and paints it at once.
    void status(const QString& text);
    // Returns to the event loop now, whatever time has passed.
    void pump();

    bool cancelled() const { return cancelled_; }
    // Asks the work to stop, as the Cancel button does.
    void cancel() { cancelled_ = true; }
    // step() bound as the callback the layers below the window take.
    WorkProgress progress();

    // The innermost running work, or null.
    static LongWork* current();
    // The innermost running work's progress(), or an empty callback when none runs.
    static WorkProgress currentProgress();
    // True when `target` may take the user's input while work runs.
    bool acceptsInputFor(const QObject* target) const;

private:
    void showProgress(qint64 done, qint64 total);

    LongWorkOptions options_;
    QElapsedTimer sinceLastPump_;
    bool cancelled_ = false;
    bool cancelWasVisible_ = false;
    bool cancelWasEnabled_ = false;
    QPointer<QAbstractButton> cancelButton_;
    QPointer<QProgressBar> progressBar_;
    // Windows open when the work began; windows opened later (a message box) take input.
    QList<QPointer<QWidget>> windowsAtStart_;
    QMetaObject::Connection cancelConnection_;
};

} // namespace costrel::widgets
