// The names of the fifteen cost-basis slots, kept in the single record of cfields.DBF.
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/table_upgrade.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/radio_group.h"
#include "setup/settings_record.h"
#include "setup/setup_services.h"

namespace costrel::setup {

namespace {

// The name field of each slot, in slot order.
const std::array<const char*, 15> SlotFields{"DEFAULT1",   "DEFAULT2",   "DEFAULT3",   "DEFAULT4",
                                             "DEFAULT5",   "COSTBASIS1", "COSTBASIS2", "COSTBASIS3",
                                             "COSTBASIS4", "COSTBASIS5", "COSTBASIS6", "COSTBASIS7",
                                             "COSTBASIS8", "COSTBASIS9", "COSTBAS10"};

// slot indexes the array unchecked, so callers pass 0 to 14.
QString fieldName(int slot)
{
    return QString::fromLatin1(SlotFields[static_cast<size_t>(slot)]);
}

} // namespace

// Keeps the names not set to DoNotUse, in order, each with its slot number: names A, DoNotUse, C
// give items A, C and slots 0, 2.
CostBasisChoice CostBasisChoiceFor(const QStringList& names)
{
    CostBasisChoice choice;
    for (int slot = 0; slot < names.size(); ++slot) {
        if (names[slot] == SetupServices::DoNotUse)
            continue;
        choice.items.append(names[slot]);
        choice.itemSlots.append(slot);
    }
    return choice;
}

void SetupServices::DefaultCostBasisList()
{
    c_.State->CostBasisNames = DefaultCostBasisNames();
}

void SetupServices::SaveCostBasis()
{
    data::MainState& state = *c_.State;
    dataset::TableComponent& table = c_.Data->CostFieldsTable;
    EditSettingsRecord(state, table, QStringLiteral("COSTID"));
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    // Each name is cut to 20 characters; a slot past the end of the list writes an empty text.
    for (int slot = 0; slot < 15; ++slot)
        table.setText(fieldName(slot), state.CostBasisNames.value(slot).left(20));
    table.post();
    // Refreshed after posting so later reads see the saved record.
    table.refresh();
}

void SetupServices::SetCustomCostBasis(const QStringList& customTexts)
{
    data::MainState& state = *c_.State;
    data::TEstimateData& d = *c_.Data;
    // The first five slots keep their defaults; the ten custom texts fill slots 5 to 14, empty
    // where fewer are given.
    QStringList names = DefaultCostBasisNames().mid(0, 5);
    for (int i = 0; i < 10; ++i)
        names.append(customTexts.value(i));
    state.CostBasisNames = names;
    const int check =
        data::CheckAndUpgradeTable(state, d.CostFieldsTable, d.RCostFieldsTable, state.DataFolder);
    // The table is opened and written only when the check result is below MissingRefField; the
    // names are reloaded either way.
    if (check < data::MissingRefField) {
        if (!d.CostFieldsTable.isOpen())
            d.CostFieldsTable.open();
        SaveCostBasis();
        d.CostFieldsTable.close();
    }
    LoadCostBasisNames();
}

void SetupServices::EnsureCostBasisRecord()
{
    // Default names are written only when the table has no record yet.
    if (!c_.Data->CostFieldsTable.isEmpty())
        return;
    DefaultCostBasisList();
    SaveCostBasis();
}

void SetupServices::LoadCostBasisNames()
{
    data::MainState& state = *c_.State;
    data::TEstimateData& d = *c_.Data;
    // Cleared first, so a failed table check leaves no names and no choices.
    state.CostBasisNames.clear();
    state.CostBasisSlots.clear();

    dataset::TableComponent& table = d.CostFieldsTable;
    const int check = data::CheckAndUpgradeTable(state, table, d.RCostFieldsTable, state.DataFolder);
    if (check < data::MissingRefField) {
        if (!table.isOpen())
            table.open();
        EnsureCostBasisRecord();
        table.first();
        QStringList names;
        for (int slot = 0; slot < 12; ++slot)
            names.append(table.text(fieldName(slot)));
        // A blank slot 12 turns slots 12 to 14 all to DoNotUse, even when 13 or 14 hold names.
        const bool lastThreeOff = table.text(fieldName(12)).trimmed().isEmpty();
        for (int slot = 12; slot < 15; ++slot)
            names.append(lastThreeOff ? DoNotUse : table.text(fieldName(slot)));
        state.CostBasisNames = names;
    }

    const CostBasisChoice choice = CostBasisChoiceFor(state.CostBasisNames);
    const QStringList& items = choice.items;
    state.CostBasisSlots = choice.itemSlots;
    // The table is closed on every path, even when it was never opened here.
    table.close();
    if (auto* choice = control<widgets::RadioGroup>("TypeSelection")) {
        choice->setItems(items);
        // An index of -1 leaves nothing selected when every slot is DoNotUse.
        choice->setItemIndex(items.isEmpty() ? -1 : 0);
    }
    // Both callbacks are optional and run only when set.
    if (c_.RefreshParts)
        c_.RefreshParts();
    if (c_.FitGridColumns)
        c_.FitGridColumns();
}

} // namespace costrel::setup
