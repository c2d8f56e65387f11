#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "setup/sort_orders.h"

#include <array>
#include <functional>
#include <optional>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::setup {

// What the setup's operations reach of the main window: its state, the data module, the window
// itself (its controls are found by name, and a control that no page has built yet is skipped) and
// the window's own routines that run after a change. An empty routine does nothing.
struct SetupContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    QWidget* MainWindow = nullptr;
    // The remembered widths of the estimate grid's 17 columns.
    std::array<int, 17>* EstimateColumnWidths = nullptr;
    std::function<void()> ApplyHelpLevel, FitGridColumns, RefreshParts, ShowEstimateItems, FillPickLists;
};

// The estimate fields' fifteen slots as the setup's drop-downs show them, indexed by slot number
// (1 to 15; index 0 is not used): the stored name, or "Do not use" for a slot switched off.
using EstimateFieldTexts = std::array<QString, 16>;

// The cost-basis choice of the parts page: the names of the slots in use and the slot of each item.
struct CostBasisChoice {
    QStringList items;
    QList<int> itemSlots;
};
CostBasisChoice CostBasisChoiceFor(const QStringList& names);

// The setup's services that the rest of the program and the setup dialog call: the cost-basis names
// of cfields.DBF, the estimate field definitions of fields.dbf with the sort and find choices and
// report sort orders they give, and the help level's hint timing.
class SetupServices {
public:
    explicit SetupServices(SetupContext context);

    static const QString DoNotUse;

    struct EstimateFieldDefault {
        const char* name;
        bool inUse;
    };
    // The built-in definitions of slots 1 to 15, in slot order.
    static const std::array<EstimateFieldDefault, 15>& DefaultEstimateFields();
    // The built-in names of the fifteen cost-basis slots, in slot order.
    static const QStringList& DefaultCostBasisNames();

    // How long a hint stays up and how wide its caption is at a help level; nothing for the
    // expert level, which shows no hints.
    struct HintTiming {
        int hidePauseMs;
        int captionWidth;
    };
    static std::optional<HintTiming> HintTimingFor(int level);
    // Where the current timing is kept for the hint windows (properties of the application).
    static const char* const HintHidePauseProperty;
    static const char* const HintCaptionWidthProperty;

    // The "Balloon help level" choice: HelpLevel := item, the hint timing, then the window's help
    // level. Writes no option.
    void HelpLevelSelectionClick(int item);

    // Cost-basis names (cfields.DBF).
    void LoadCostBasisNames();
    void EnsureCostBasisRecord();
    void DefaultCostBasisList();
    void SaveCostBasis();
    // "Set to custom cost basis": the five fixed names, then the ten texts as typed.
    void SetCustomCostBasis(const QStringList& customTexts);

    // Estimate fields (fields.dbf).
    void ApplyEstimateFields();
    void RebuildSortChoices();
    void SetDefaultNamesClick();
    // "Set to custom fields": texts indexed by slot as the drop-downs show them.
    void SetNewNamesClick(const EstimateFieldTexts& texts);
    // The report sort orders that follow the field names shown.
    void EnsureDefaultSorts(bool reset);
    const EstimateFieldTexts& fieldTexts() const { return fieldTexts_; }
    // The field texts as stored in fields.dbf (the built-in definitions while it has no record).
    static EstimateFieldTexts ReadFieldTexts(data::TEstimateData& data);

private:
    template <typename T> T* control(const char* name) const
    {
        return c_.MainWindow ? c_.MainWindow->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void applyGridColumns(const EstimateFieldTexts& texts);
    void rebuildAddendumChoice();
    SortFieldBoxes sortBoxes() const;
    void renameFieldSorts();
    void resetColumnWidths();

    SetupContext c_;
    EstimateFieldTexts fieldTexts_;
};

} // namespace costrel::setup
