// The main window's sort, find and display choices that follow the estimate field names.
#include "data/main_state.h"
#include "platform/widgets/radio_group.h"
#include "setup/setup_services.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>

namespace costrel::setup {

namespace {

// An item shown in a radio group and the tag stored at the same position in the matching sort
// index name list.
struct Choice {
    QString item;
    QString tag;
};

// Replaces a group's items; a group whose buttons run in columns keeps its column count. A group that
// holds these very items keeps them with its choice: made anew they would choose again, and a choice
// runs its handler (the parts list's display choice shows every part anew and looks the current one
// up over the whole parts file).
void setGroupItems(widgets::RadioGroup* group, const QStringList& items)
{
    if (!group || group->items() == items)
        return;
    // The column count is read before setItems, so the old grid's count is kept for the new
    // buttons.
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    const int columns = grid ? std::max(1, grid->columnCount()) : 1;
    group->setItems(items);
    if (!grid)
        return;
    const QList<QAbstractButton*> buttons = group->findChildren<QAbstractButton*>();
    // Rows are the ceiling of buttons over columns: 7 buttons in 3 columns give 3 rows, so buttons
    // 0 to 2 fill column 0, 3 to 5 column 1 and 6 column 2.
    const int rows = std::max(1, (static_cast<int>(buttons.size()) + columns - 1) / columns);
    for (int i = 0; i < buttons.size(); ++i) {
        grid->removeWidget(buttons[i]);
        grid->addWidget(buttons[i], i % rows, i / rows);
    }
}

void setChoices(widgets::RadioGroup* group, const std::vector<Choice>& choices, QStringList& tags, int index)
{
    QStringList items;
    // The tags are refilled even when the group is absent, so the state's name list matches the
    // choices whether or not the page has been built.
    tags.clear();
    for (const Choice& choice : choices) {
        items.append(choice.item);
        tags.append(choice.tag);
    }
    if (!group)
        return;
    setGroupItems(group, items);
    // An out-of-range saved index falls back to the first item.
    group->setItemIndex(index >= 0 && index < items.size() ? index : 0);
}

void setList(widgets::RadioGroup* group, const QStringList& items)
{
    if (!group)
        return;
    setGroupItems(group, items);
    // Display and lookup lists start on their first item after each rebuild.
    group->setItemIndex(0);
}

void showWidget(QWidget* widget, bool show)
{
    if (widget)
        widget->setVisible(show);
}

} // namespace

void SetupServices::RebuildSortChoices()
{
    data::MainState& state = *c_.State;
    const EstimateFieldTexts& t = fieldTexts_;
    // A slot counts as in use unless its trimmed text is the off text.
    auto inUse = [&](int slot) { return t[static_cast<size_t>(slot)].trimmed() != DoNotUse; };

    std::vector<Choice> estimate{{"Unsorted", ""}, {"Code", "CODE"}};
    const char* const estimateTags[] = {"ORDER", "ASSY", "VENDOR", "SECTION", "LOCATION"};
    // Slots 2 to 6 map onto estimateTags by slot - 2, so slot 2 gives ORDER and slot 6 LOCATION; a
    // slot switched off is left out and the choices after it move up.
    for (int slot = 2; slot <= 6; ++slot)
        if (inUse(slot))
            estimate.push_back({t[static_cast<size_t>(slot)], QString::fromLatin1(estimateTags[slot - 2])});
    estimate.insert(estimate.end(), {{"Desc", "DESC"}, {"Type", "TYPE"}, {"Quantity", "QTY"}});
    setChoices(control<widgets::RadioGroup>("EstimateSortBy"), estimate, state.SortIndexNames.EstimateItems,
               state.SavedSortChoices[0]);

    // Enabled when the field of slot 5 or of slot 6 is in use.
    if (auto* editNotes = control<QWidget>("EditNames"))
        editNotes->setEnabled(inUse(5) || inUse(6));

    const bool vendor = inUse(4);
    QStringList partsDisplay{"All", "Cost basis"}, laborDisplay{"All", "Labor rate"},
        lookup{"Code", "Description"};
    // The display lists take the caption from state.VendorFieldName, while the lookup list uses
    // the text of slot 4.
    if (vendor) {
        partsDisplay.append(state.VendorFieldName);
        laborDisplay.append(state.VendorFieldName);
        lookup.append(t[4]);
    }
    setList(control<widgets::RadioGroup>("VendorFilterPanel1"), partsDisplay);
    setList(control<widgets::RadioGroup>("SelectPartsLookup"), lookup);
    setList(control<widgets::RadioGroup>("VendorFilterPanel2"), laborDisplay);
    setList(control<widgets::RadioGroup>("SelectLaborLookup"), lookup);

    std::vector<Choice> parts{{"Unsorted", "RN"}, {"Code", "CODE"}};
    if (inUse(2))
        parts.push_back({t[2], "ORDER"});
    if (vendor)
        parts.push_back({t[4], "VENDOR"});
    parts.insert(parts.end(), {{"Description", "DESC"}, {"Price per", "PRICE"}, {"Cost basis", "TYPE"}});
    // The slot 14 sort choice and the TotalWeight control appear and disappear together.
    if (inUse(14))
        parts.push_back({t[14].trimmed(), "WEIGHTPER"});
    setChoices(control<widgets::RadioGroup>("PartsSortBy"), parts, state.SortIndexNames.Parts, 0);
    showWidget(control<QWidget>("TotalWeight"), inUse(14));

    std::vector<Choice> labor{{"Unsorted", "RN"}, {"Code", "CODE"}};
    if (inUse(2))
        labor.push_back({t[2], "ORDER"});
    if (t[4] != DoNotUse)
        labor.push_back({t[4], "SUBC"});
    labor.insert(labor.end(), {{"Description", "DESC"}, {"Hours", "HOURS"}});
    setChoices(control<widgets::RadioGroup>("LaborSortBy"), labor, state.SortIndexNames.LaborItems, 0);

    rebuildAddendumChoice();

    // The vendor labels, texts and buttons follow state.VendorFieldName rather than the text of
    // slot 4.
    const bool vendorOff = state.VendorFieldName == DoNotUse;
    for (const char* name : {"VendorLabel1", "VendorLabel2"})
        if (auto* label = control<QLabel>(name)) {
            label->setText(state.VendorFieldName);
            label->setVisible(!vendorOff);
        }
    showWidget(control<QWidget>("VendorText1"), !vendorOff);
    showWidget(control<QWidget>("VendorText2"), !vendorOff);
    // With the vendor off the buttons read only Change; otherwise the caption is Change followed
    // by the vendor field's name.
    const QString change =
        vendorOff ? QStringLiteral("Change") : QStringLiteral("Change ") + state.VendorFieldName;
    const QString hint = QStringLiteral("Change all selected records to new ") + state.VendorFieldName +
                         QStringLiteral(" name");
    for (const char* name : {"ChangePartsVendor", "ChangeLaborVendor"})
        if (auto* button = control<QAbstractButton>(name)) {
            button->setText(change);
            button->setToolTip(hint);
        }
}

// The bid document's addendum: the section and location summaries are offered under their fields'
// names, which is how the addendum's mode is told from the chosen caption.
void SetupServices::rebuildAddendumChoice()
{
    auto* addendum = control<widgets::RadioGroup>("LineItemsSelection");
    if (!addendum)
        return;
    // The items are None, Estimate details, then the trimmed names of slots 5 and 6 that are in
    // use: four items when both are on.
    QStringList items{QStringLiteral("None"), QStringLiteral("Estimate details")};
    for (int slot : {5, 6})
        if (fieldTexts_[static_cast<size_t>(slot)].trimmed() != DoNotUse)
            items.append(fieldTexts_[static_cast<size_t>(slot)].trimmed());
    // Unchanged items return early, so the choice is not made again and its handler does not run.
    if (addendum->items() == items)
        return;
    // The index is read before the items change; if slot 6 is switched off while index 3 was
    // chosen, the list has three items and the choice drops to 0.
    const int kept = addendum->itemIndex();
    setGroupItems(addendum, items);
    addendum->setItemIndex(kept < items.size() ? kept : 0);
}

} // namespace costrel::setup
