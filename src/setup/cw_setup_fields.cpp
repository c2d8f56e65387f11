// The setup dialog's Estimate fields and Section field pages.
#include "setup/cw_setup.h"
#include "setup/section_field.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace costrel::setup {

namespace {

// slot indexes both fieldBoxes_ and EstimateFieldTexts; defaultItem is the first entry of that
// slot's drop-down.
struct FieldBox {
    int slot;
    const char* defaultItem;
};
// The editable slots in the order of the page, with the first item of their drop-downs.
const FieldBox FieldBoxes[] = {{2, "Index"},      {3, "Assembly"},  {4, "Vendor"},
                               {5, "Section"},    {6, "Location"},  {7, "Taxable"},
                               {12, "Price per"}, {13, "T. Hours"}, {14, "T. Weight"}};

// The tooltip is set only for a non-empty hint.
QPushButton* pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

void TCWSetup::buildFieldsPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    auto* defaults = new QGroupBox(QStringLiteral("Default fields"), page);
    auto* defaultsLayout = new QVBoxLayout(defaults);
    // The default names as fixed labels, one row each, fourteen rows in all.
    for (const char* name :
         {"Code", "Index", "Assembly", "Vendor", "Section", "Location", "Taxable", "Description", "Type",
          "Quantity", "Price per", "T. Hours", "T. Weight", "Total"})
        defaultsLayout->addWidget(new QLabel(QString::fromLatin1(name), defaults));
    grid->addWidget(defaults, 0, 0, 2, 1);

    auto* custom = new QGroupBox(QStringLiteral("Custom fields"), page);
    auto* customLayout = new QVBoxLayout(custom);
    customLayout->addWidget(new QLabel(QStringLiteral("Code"), custom));
    // Before slot 12 the three fixed labels go in, so the custom column also has fourteen rows
    // (Code, six boxes, three labels, three boxes, Total) and lines up with the defaults.
    for (const FieldBox& field : FieldBoxes) {
        if (field.slot == 12)
            for (const char* fixed : {"Description", "Type", "Quantity"})
                customLayout->addWidget(new QLabel(QString::fromLatin1(fixed), custom));
        auto* box = new QComboBox(custom);
        box->setObjectName(QStringLiteral("Field%1").arg(field.slot));
        box->setEditable(true);
        // The length limit is the width of the F<slot>NAME text field in fields.dbf; for example,
        // slot 5 reads "F5NAME".
        box->lineEdit()->setMaxLength(
            data::TextFieldWidth(u"fields.dbf", QStringLiteral("F%1NAME").arg(field.slot).toStdString()));
        box->addItems(
            {QString::fromLatin1(field.defaultItem), QStringLiteral("rename"), SetupServices::DoNotUse});
        // Slots that have no entry in FieldBoxes stay null in fieldBoxes_; paintEditColour skips
        // the nulls.
        fieldBoxes_[static_cast<size_t>(field.slot)] = box;
        customLayout->addWidget(box);
    }
    customLayout->addWidget(new QLabel(QStringLiteral("Total"), custom));
    grid->addWidget(custom, 0, 1, 2, 1);

    auto* controls = new QGroupBox(QStringLiteral("Field controls"), page);
    auto* controlsLayout = new QVBoxLayout(controls);
    auto* setDefault = pageButton(controls, "SetDefaultNames", QStringLiteral("Set to default fields"),
                                  QStringLiteral("Set estimate fields to defaults"));
    auto* setCustom = pageButton(controls, "SetNewNames", QStringLiteral("Set to custom fields"),
                                 QStringLiteral("Set estimate fields to Custom fields"));
    controlsLayout->addWidget(setDefault);
    controlsLayout->addWidget(setCustom);
    grid->addWidget(controls, 0, 2);
    auto* help = pageButton(page, "EstimateFieldsHelp", QStringLiteral("Help"));
    auto* done = pageButton(page, "EstimateFieldsOk", QStringLiteral("Done"), QStringLiteral("Close"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(done);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 2);
    connect(setDefault, &QPushButton::clicked, this, widgets::guarded([this] { SetDefaultNamesClick(); }));
    connect(setCustom, &QPushButton::clicked, this, widgets::guarded([this] { SetNewNamesClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Estimate_fields.htm")); }));
    connect(done, &QPushButton::clicked, this, widgets::guarded([this] {
                // The hook is optional; when it is unset, Done only closes the dialog.
                if (AdjustColumns)
                    AdjustColumns();
                close();
            }));
}

// A copy count of 0 is shown as 4. When the radio group already shows the stored mode,
// SectionTextSelectClick is called directly, so the count controls' enabled state is still brought
// up to date.
void TCWSetup::loadFieldControls()
{
    const EstimateFieldTexts& texts = services_.fieldTexts();
    for (const FieldBox& field : FieldBoxes)
        fieldBoxes_[static_cast<size_t>(field.slot)]->setEditText(texts[static_cast<size_t>(field.slot)]);
    data::MainState& state = *c_.State;
    const int count = state.SectionFillMode.SectionCopyCount;
    sectionUpDown_->setValue(count == 0 ? 4 : count);
    if (sectionTextSelect_->itemIndex() != state.SectionFillMode.mode)
        sectionTextSelect_->setItemIndex(state.SectionFillMode.mode);
    else
        SectionTextSelectClick();
    // The whole section panel is disabled when slot 5 is set to DoNotUse.
    sectionPanel_->setEnabled(texts[5] != SetupServices::DoNotUse);
}

void TCWSetup::SetDefaultNamesClick()
{
    // The boxes and the sort grid are both reloaded from the services' state after the change.
    services_.SetDefaultNamesClick();
    loadFieldControls();
    loadSortsGrid();
}

void TCWSetup::SetNewNamesClick()
{
    // Starts from the current texts and overwrites only the nine editable slots with what their
    // boxes show, typed text included; the other slots pass through unchanged.
    EstimateFieldTexts texts = services_.fieldTexts();
    for (const FieldBox& field : FieldBoxes)
        texts[static_cast<size_t>(field.slot)] = fieldBoxes_[static_cast<size_t>(field.slot)]->currentText();
    services_.SetNewNamesClick(texts);
    loadFieldControls();
    loadSortsGrid();
}

void TCWSetup::buildSectionPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    sectionPanel_ = new QGroupBox(QStringLiteral("Section field"), page);
    sectionPanel_->setObjectName(QStringLiteral("SectionPanel"));
    auto* panel = new QGridLayout(sectionPanel_);
    sectionTextSelect_ =
        new widgets::RadioGroup(QStringLiteral("How Section field is filled in"), sectionPanel_);
    sectionTextSelect_->setObjectName(QStringLiteral("SectionTextSelect"));
    sectionTextSelect_->setItems({"Fixed text = SECT", "Copy characters from Code field", "Leave blank"});
    panel->addWidget(sectionTextSelect_, 0, 0, 1, 2);
    sectionCountLabel_ = new QLabel(QStringLiteral("Number of characters to copy"), sectionPanel_);
    panel->addWidget(sectionCountLabel_, 1, 0);
    sectionUpDown_ = new QSpinBox(sectionPanel_);
    sectionUpDown_->setObjectName(QStringLiteral("SectionUpDown"));
    sectionUpDown_->setRange(1, 20);
    sectionUpDown_->setValue(4);
    sectionUpDown_->setWrapping(false);
    // With keyboard tracking off, valueChanged fires once editing ends rather than on each
    // keystroke, so the state is not set to half-typed counts.
    sectionUpDown_->setKeyboardTracking(false);
    panel->addWidget(sectionUpDown_, 1, 1);
    grid->addWidget(sectionPanel_, 0, 0, 1, 3);
    auto* help = pageButton(page, "SectionFieldUpdateHelp", QStringLiteral("Help"));
    auto* save =
        pageButton(page, "SectionFieldOk", QStringLiteral("Save"), QStringLiteral("Save settings and close"));
    grid->addWidget(help, 1, 0);
    grid->addWidget(save, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    sectionTextSelect_->setOnClick([this] { SectionTextSelectClick(); });
    connect(sectionUpDown_, &QSpinBox::valueChanged, this,
            widgets::guarded([this] { SectionUpDownClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Section_field.htm")); }));
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { SectionFieldOkClick(); }));
}

void TCWSetup::SectionTextSelectClick()
{
    data::SectionFill& fill = c_.State->SectionFillMode;
    ChooseSectionMode(fill, sectionTextSelect_->itemIndex());
    // Mode 1 is the second item, "Copy characters from Code field"; only that mode uses the count.
    const bool copying = fill.mode == 1;
    if (!copying) {
        // Signals are blocked so the reset to 4 does not reach SectionUpDownClick and overwrite
        // SectionCopyCount.
        const QSignalBlocker quiet(sectionUpDown_);
        sectionUpDown_->setValue(4);
    }
    sectionCountLabel_->setEnabled(copying);
    sectionUpDown_->setEnabled(copying);
}

void TCWSetup::SectionUpDownClick()
{
    // Each committed change goes straight into the state; it reaches the table only when Save is
    // pressed.
    c_.State->SectionFillMode.SectionCopyCount = sectionUpDown_->value();
}

void TCWSetup::SectionFieldOkClick()
{
    data::MainState& state = *c_.State;
    state.SectionFillMode.SectionCopyCount = sectionUpDown_->value();
    state.SectionFillMode.mode = sectionTextSelect_->itemIndex();
    StoreSectionRule(c_.Data->ParamsTable, state.SectionFillMode);
    // The mode and count recorded when the dialog opened are the baseline; e.g. opening with mode
    // 0 and count 4, then saving mode 1 with count 6, marks the estimates and shows the warning.
    if (SectionRuleChanged(state.SectionFillMode, sectionModeAtOpen_, sectionCountAtOpen_)) {
        MarkEstimatesForUpdate(state, c_.Data->ProjectsTable4);
        widgets::showMessage(QStringLiteral("Be sure to update your estimates after this change "),
                             QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
    }
    close();
}

} // namespace costrel::setup
