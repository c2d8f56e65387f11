#pragma once

#include "data/main_state.h"

#include <QMainWindow>

class QLabel;
class QTabWidget;
class QTimer;

namespace costrel::data {
class TEstimateData;
}

namespace costrel::core {

// The main window: the frame with the eight tabs, the status bar and the start-up timer. The
// tabs' contents come from the subsystems' page classes; the shared state lives in State.
//
// Where its handlers live:
//   main_screen.cpp         construction, FormCreate, FormShow, the status bar
//   startup_sequence.cpp    StartTimer and its steps
//   shutdown.cpp            FormClose, FormDestroy
class TMainScreen : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainScreen(QWidget* parent = nullptr);
    ~TMainScreen() override;

    static const QStringList& tabCaptions();

    data::MainState State;

    // The data module; set by the program entry right after it creates it.
    data::TEstimateData* Data = nullptr;

    QTabWidget* TabControl = nullptr;
    QTimer* Start = nullptr;

    // Tab sheets, in tab order.
    QWidget* Customers = nullptr;
    QWidget* Estimate = nullptr;
    QWidget* Materials = nullptr;
    QWidget* LaborRates = nullptr;
    QWidget* BidContents = nullptr;
    QWidget* BidDocument = nullptr;
    QWidget* MySelf = nullptr;
    QWidget* Utilities = nullptr;

    QTabWidget* tabs() const { return TabControl; }

    // Panel 0 and 1 of the main status bar.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    void FormCreate();
    void FormShow();
    void StartTimer();
    void FormClose();
    void FormDestroy();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* statusPanels_[2] = {nullptr, nullptr};
};

} // namespace costrel::core
