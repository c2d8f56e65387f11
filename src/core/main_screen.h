#pragma once

#include <QMainWindow>

class QTabWidget;

namespace costrel::core {

// The main window: the frame with the eight tabs; each tab's page comes from its subsystem.
class TMainScreen : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

    static const QStringList& tabCaptions();

private:
    QTabWidget* tabs_;
};

} // namespace costrel::core
