#pragma once

// The "Sync trace" window: the trace memo of the last run, shown while tracing is on.

#include <QDialog>

class QPlainTextEdit;
class QStatusBar;

namespace costrel::sync {

class TSyncDb : public QDialog {
    Q_OBJECT
public:
    explicit TSyncDb(QWidget* parent = nullptr);

    void clearTrace();
    void appendLine(const QString& line);
    // Shown at the main window's top-left corner, without taking the run's focus.
    void showAt(const QPoint& topLeft);

    QPlainTextEdit* Memo = nullptr;
    QStatusBar* StatusBar = nullptr;
};

} // namespace costrel::sync
