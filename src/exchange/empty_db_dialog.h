#pragma once

#include "exchange/empty_choices.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::exchange {

// What the dialog asks of the main window. Empty hooks do nothing.
struct EmptyDbHooks {
    std::function<void()> UntickRestrictCustomer, PackAndReindexAll, ApplyCustomerFilters;
};

// "Empty database": the choices of what to remove, the limit date of the early estimates and bids,
// and "Empty", which asks, removes (DatabaseEmptier), packs and closes. One instance for the run:
// the choices stay as the user left them; only the date goes back to today at each opening.
class TEmptyDB : public QDialog {
    Q_OBJECT

public:
    TEmptyDB(data::MainState& state, data::TEstimateData& data, EmptyDbHooks hooks,
             QWidget* parent = nullptr);

    // Shows the dialog modally; when it is open already, only brings it back to its normal state.
    void ShowDialog();
    // Today in the picker and the vendor lists filled afresh, without showing anything.
    void PrepareToShow();

    void EmptyDBClick();
    void DateUpDownClick(bool up);
    void Help2Click();

    EmptyChoices choices() const;
    void setChoices(const EmptyChoices& choices);

    QGroupBox *FileSelectionPanel = nullptr, *DatePanel = nullptr;
    QCheckBox *EmptyInactiveCustomers = nullptr, *EmptyAllCustomers = nullptr, *EmptyEarlyEstimates = nullptr,
              *EmptyAllEstimates = nullptr, *EmptySelectedParts = nullptr, *EmptyAllParts = nullptr,
              *EmptySelectedLabor = nullptr, *EmptyAllLabor = nullptr, *EmptyOtherItems = nullptr,
              *EmptyEarlyBids = nullptr, *EmptyAllBids = nullptr, *EmptyBidTemplates = nullptr,
              *EmptyEstimateFields = nullptr, *EmptyCostFields = nullptr, *EmptyMyCompany = nullptr,
              *PropagateDelete = nullptr;
    QComboBox *PartsComboBox = nullptr, *LaborComboBox = nullptr;
    QDateEdit* DatePicker = nullptr;
    QToolButton *DateUp = nullptr, *DateDown = nullptr;
    QPushButton *EmptyDB = nullptr, *Help2 = nullptr;

private:
    // The steps of building the dialog; the date box and the buttons go below the choices.
    void createFileChoices(const EmptyChoices& initial);
    void createDatePanel(int below);
    void createActions(int below, const EmptyChoices& initial);
    void connectChoiceRules();
    QCheckBox* addChoice(const char* name, const QString& caption, int row, bool on);
    void choiceClicked(EmptyChoice which);

    data::MainState& state_;
    data::TEstimateData& data_;
    EmptyDbHooks hooks_;
};

} // namespace costrel::exchange
