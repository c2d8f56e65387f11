// The setup dialog's General, Colors and Organization ID pages.
#include "platform/os/exception_text.h"
#include "setup/colour_settings.h"
#include "setup/cw_setup.h"
#include "setup/organization_id.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/stepped_spin_box.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

namespace costrel::setup {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

widgets::RadioGroup* radioGroup(QWidget* parent, const char* name, const QString& title,
                                const QStringList& items)
{
    auto* group = new widgets::RadioGroup(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setItems(items);
    return group;
}

} // namespace

// Lays out the page in rows: country and help level side by side in row 0, the Arizona box across
// both columns in row 1, sync trace in row 2 and the buttons in row 3. Row 4 takes all spare
// height, so the controls stay at the top. Country starts on "US" (index 1) and sync trace on
// "Off". The help level is given no index here.
void TCWSetup::buildGeneralPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    country_ = radioGroup(page, "QuickBooksEdition", QStringLiteral("Country"), {"Canada", "US", "Other"});
    country_->setItemIndex(1);
    arizona_ = new QCheckBox(
        QStringLiteral("I live in Arizona or somewhere else that does not observe daylight savings time"),
        page);
    arizona_->setObjectName(QStringLiteral("Arizona"));
    helpLevel_ = radioGroup(page, "HelpLevelSelection", QStringLiteral("Balloon help level"),
                            {"Beginning user", "Intermediate", "Expert"});
    syncTrace_ = radioGroup(page, "SyncTrace", QStringLiteral("Sync trace"), {"Off", "On"});
    syncTrace_->setItemIndex(0);
    grid->addWidget(country_, 0, 0);
    grid->addWidget(helpLevel_, 0, 1);
    grid->addWidget(arizona_, 1, 0, 1, 2);
    grid->addWidget(syncTrace_, 2, 0);
    auto* save =
        button(page, "GeneralSettingsOK", QStringLiteral("Save"), QStringLiteral("Save settings and close"));
    auto* help = button(page, "GeneralSetupHelp", QStringLiteral("Help"));
    grid->addWidget(save, 3, 0, Qt::AlignLeft);
    grid->addWidget(help, 3, 1, Qt::AlignLeft);
    grid->setRowStretch(4, 1);

    // Nothing happens while the dialog is not open, or while CountryClicksLive is false.
    // ShowCountry clears that flag while it corrects the radio itself. Verified is cleared only on
    // a real change: with state.Country 1, clicking "Canada" (0) clears it and stores 0, while
    // clicking "US" again leaves it as it was.
    country_->setOnClick([this] {
        data::MainState& state = *c_.State;
        if (!setupOpen_ || !CountryClicksLive)
            return;
        // The QuickBooks edition and version are checked again for the new country.
        if (country_->itemIndex() != state.Country)
            state.QuickBooksSettings.Verified = false;
        state.Country = country_->itemIndex();
    });
    helpLevel_->setOnClick([this] { HelpLevelSelectionClick(); });
    // Only the state is changed here. ECONSOLE in the params table is written by
    // GeneralSettingsOKClick.
    syncTrace_->setOnClick([this] {
        if (setupOpen_)
            c_.State->SyncTrace = syncTrace_->itemIndex() == 1;
    });
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { GeneralSettingsOKClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Setup_general.htm")); }));
}

// services_ hears every selection, even while the dialog is not open. Only an open dialog also
// writes the index to the params table, naming the TAX field alone in the write.
void TCWSetup::HelpLevelSelectionClick()
{
    services_.HelpLevelSelectionClick(helpLevel_->itemIndex());
    if (!setupOpen_)
        return;
    data::ProgramOptions options;
    options.TAX = helpLevel_->itemIndex();
    options.write(c_.Data->ParamsTable, {QStringLiteral("TAX")});
}

// Saves the General page and closes the dialog. The country goes into the USCAN field of the first
// QBSetupTable row. The state then takes the three choices, and sync trace and no-daylight-saving
// are written to the params table as ECONSOLE and SINGULAR.
void TCWSetup::GeneralSettingsOKClick()
{
    if (!setupOpen_)
        return;
    data::MainState& state = *c_.State;
    data::TEstimateData& d = *c_.Data;
    dataset::TableComponent& qb = d.QBSetupTable;
    // The table is left open or closed as it was found: it is opened only for this save and closed
    // again only if it started closed.
    const bool wasOpen = qb.isOpen();
    if (!wasOpen)
        qb.open();
    // An empty table gets a new row, so exactly one row holds the setup. Either branch leaves a
    // record in edit, ready for setInteger and post.
    if (qb.isEmpty())
        qb.append();
    else {
        qb.first();
        qb.edit();
    }
    qb.setInteger(QStringLiteral("USCAN"), country_->itemIndex());
    qb.post();
    qb.refresh();
    if (!wasOpen)
        qb.close();
    // The state is set from the widgets even when a click handler was skipped, for example while
    // CountryClicksLive was false.
    state.Country = country_->itemIndex();
    state.SyncTrace = syncTrace_->itemIndex() == 1;
    state.NoDaylightSaving = arizona_->isChecked();
    data::ProgramOptions options;
    options.ECONSOLE = state.SyncTrace;
    options.SINGULAR = state.NoDaylightSaving;
    options.write(d.ParamsTable, {QStringLiteral("ECONSOLE"), QStringLiteral("SINGULAR")});
    d.ParamsTable.refresh();
    close();
}

// Creates the picker on first use and returns the same one after that. It is placed inside
// pickerRoom_, so buildColorsPage must have run first. Qt::Widget makes it a child widget, not a
// separate window. NoButtons drops its OK and Cancel, since colours are assigned with the page's
// own buttons. The non-native dialog is the one that can be embedded.
QColorDialog* TCWSetup::colourPicker()
{
    if (picker_)
        return picker_;
    picker_ = new QColorDialog(pickerRoom_);
    picker_->setObjectName(QStringLiteral("ColorPicker"));
    picker_->setWindowFlags(Qt::Widget);
    picker_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // Each of the picker's number boxes gets at least its preferred width, so its digits are never
    // clipped.
    for (QSpinBox* box : picker_->findChildren<QSpinBox*>())
        box->setMinimumWidth(box->sizeHint().width());
    picker_->layout()->setContentsMargins(0, 0, 0, 0);
    pickerRoom_->layout()->addWidget(picker_);
    return picker_;
}

void TCWSetup::buildColorsPage(QWidget* page)
{
    // The picker takes the room it needs, its number boxes and their labels whole: the assigning
    // column beside it is kept narrow, a main and an alternate colour side by side in each group.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* choose = new QGroupBox(QStringLiteral("Choose colors"), page);
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->setContentsMargins(6, 6, 6, 6);
    auto* room = new QWidget(choose); // the picker is made when the dialog first opens
    room->setObjectName(QStringLiteral("ColorPickerRoom"));
    auto* roomLayout = new QVBoxLayout(room);
    roomLayout->setContentsMargins(0, 0, 0, 0);
    pickerRoom_ = room;
    chooseLayout->addWidget(room);
    chooseLayout->addStretch(1);
    grid->addWidget(choose, 0, 0, 2, 1);

    auto* assign = new QGroupBox(QStringLiteral("Assign colors"), page);
    auto* assignLayout = new QVBoxLayout(assign);
    assignLayout->setContentsMargins(6, 6, 6, 6);
    // Eight groups. The first six hold a main and an alternate setting each, and the last two hold
    // one setting each.
    const char* const groups[] = {
        "Estimate items", "Parts and materials items", "Labor items",       "Assembly items", "Other items",
        "Bids",           "Miscellanous text edit",    "Overall background"};
    for (int g = 0; g < 8; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(groups[g]), assign);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(6, 4, 6, 4);
        // Groups 0 to 5 get two settings and groups 6 and 7 get one, giving setting slots 0 to 13.
        const int settings = g < 6 ? 2 : 1;
        for (int k = 0; k < settings; ++k) {
            // Slot numbers: group g below 6 uses g*2 for Main and g*2+1 for Alternate, so "Labor
            // items" (g 2) uses 4 and 5. Groups 6 and 7 use 12 and 13.
            const int setting = g < 6 ? g * 2 + k : 12 + (g - 6);
            const ColourSetting& info = ColourSettings()[static_cast<size_t>(setting)];
            auto* sample = new QLineEdit(box);
            sample->setObjectName(QString::fromLatin1(info.sample));
            sample->setReadOnly(true);
            sample->setFixedWidth(40);
            sample->setAutoFillBackground(true);
            // The sample edit is kept under its slot number so paintSample can find it.
            sampleEdits_[static_cast<size_t>(setting)] = sample;
            const QString caption = g < 6 ? (k == 0 ? QStringLiteral("Main") : QStringLiteral("Alternate"))
                                          : QStringLiteral("Assign");
            auto* b = button(box, info.button, caption);
            // The slot is captured by value, so each button assigns its own slot. The colour is
            // whatever the picker shows at the moment of the click.
            connect(b, &QPushButton::clicked, this, widgets::guarded([this, setting] {
                        AssignColour(setting, colourPicker()->currentColor());
                    }));
            boxLayout->addWidget(sample);
            boxLayout->addWidget(b);
        }
        boxLayout->addStretch(1);
        assignLayout->addWidget(box);
        if (g == 7) {
            // The overall background is kept but not offered.
            box->setVisible(false);
            box->setEnabled(false);
        }
    }
    assignLayout->addStretch(1);
    grid->addWidget(assign, 0, 1);
    // Column 0 takes the spare width, leaving the assigning column at its natural width.
    grid->setColumnStretch(0, 1);
    auto* defaults = button(page, "SetDefaultColors", QStringLiteral("Set to default colors"));
    auto* save =
        button(page, "SaveColors", QStringLiteral("Save"), QStringLiteral("Save settings and close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(save);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    connect(defaults, &QPushButton::clicked, this, widgets::guarded([this] { SetDefaultColorsClick(); }));
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { SaveColorsClick(); }));
}

// Colours the sample by setting its Base palette role, the background of the line edit, from the
// stored value of the slot as ShownColour converts it. setAutoFillBackground in buildColorsPage
// lets that background show.
void TCWSetup::paintSample(int setting)
{
    QLineEdit* sample = sampleEdits_[static_cast<size_t>(setting)];
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Base, ShownColour(samples_[static_cast<size_t>(setting)]));
    sample->setPalette(palette);
}

// Only the in-memory slot changes: nothing reaches the params table until SaveColorsClick.
void TCWSetup::AssignColour(int setting, const QColor& colour)
{
    samples_[static_cast<size_t>(setting)] = StoredColourValue(colour);
    paintSample(setting);
}

// Resets every slot to its listed default and repaints it. Like AssignColour, nothing is saved
// until Save.
void TCWSetup::SetDefaultColorsClick()
{
    for (size_t i = 0; i < samples_.size(); ++i) {
        samples_[i] = ColourSettings()[i].defaultValue;
        paintSample(static_cast<int>(i));
    }
}

// Writes each slot as a double under its own field name. The collected names make the write cover
// only the colour fields. The params table is then refreshed, ApplyColorSettings runs if it is
// set, and the dialog closes.
void TCWSetup::SaveColorsClick()
{
    data::ProgramOptions options;
    QStringList fields;
    for (size_t i = 0; i < samples_.size(); ++i) {
        const QString field = QString::fromLatin1(ColourSettings()[i].field);
        options.setValue(field, static_cast<double>(samples_[i]));
        fields << field;
    }
    options.write(c_.Data->ParamsTable, fields);
    c_.Data->ParamsTable.refresh();
    if (ApplyColorSettings)
        ApplyColorSettings();
    close();
}

// Fills the slots from the params table. A CBACK1 of 0 is taken to mean no colours were saved, and
// the defaults are shown instead, without being written.
void TCWSetup::LoadColors()
{
    const data::ProgramOptions options = data::ProgramOptions::read(c_.Data->ParamsTable);
    if (options.CBACK1 == 0) {
        SetDefaultColorsClick();
        return;
    }
    for (size_t i = 0; i < samples_.size(); ++i) {
        // Each value is read as a double and cut to a whole int64, the reverse of the double
        // written by SaveColorsClick.
        samples_[i] = static_cast<std::int64_t>(
            options.value(QString::fromLatin1(ColourSettings()[i].field)).toDouble());
        paintSample(static_cast<int>(i));
    }
}

// The ID box accepts 1 up to HighestOrganizationId. It shows no group separators and no step
// arrows, so the ID is typed as plain digits and then applied with Change ID.
void TCWSetup::buildOrgIdPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Your organization ID:"), page), 0, 0);
    const int highest = static_cast<int>(HighestOrganizationId);
    orgId_ = new widgets::SteppedSpinBox(1, highest, 1, highest, page);
    orgId_->setCaption(QStringLiteral("Your organization ID"));
    orgId_->setObjectName(QStringLiteral("OrgID"));
    orgId_->setGroupSeparatorShown(false);
    orgId_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    orgId_->setToolTip(QStringLiteral("Enter new ID, click Change ID"));
    grid->addWidget(orgId_, 0, 1);
    auto* change = button(page, "ChangeId", QStringLiteral("Change ID"));
    auto* create = button(page, "CreateNewID", QStringLiteral("Create new ID"));
    grid->addWidget(change, 1, 0);
    grid->addWidget(create, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    connect(change, &QPushButton::clicked, this, widgets::guarded([this] { ChangeIdClick(); }));
    connect(create, &QPushButton::clicked, this, widgets::guarded([this] { CreateNewIDClick(); }));
}

// Re-stamps the database with the typed ID. It returns at once when takeTyped fails, and reports
// "No change" when the ID equals the current one.
void TCWSetup::ChangeIdClick()
{
    if (!orgId_->takeTyped())
        return;
    const std::int64_t id = orgId_->value();
    if (id == c_.State->OrganizationId) {
        status(QStringLiteral("No change"));
        return;
    }
    // Long work without Cancel: the re-stamp runs to its end, the window painting meanwhile.
    widgets::LongWorkOptions options;
    options.showStatus = [this](const QString& text) { status(text); };
    widgets::LongWork work(options);
    // The views read the restamped files afresh on another thread while the window paints.
    const dataset::RowReadsAside readsAside([&work] { work.step(); });
    work.status(QStringLiteral("Changing database to new org ID"));
    // A failure reports "Org ID not changed" and shows the exception text, then returns before
    // "Completed" is shown.
    try {
        ChangeOrganizationId(
            *c_.State, *c_.Data, id, [&work](const QString& text) { work.status(text); }, work.progress());
    } catch (const std::exception& error) {
        status(QStringLiteral("Org ID not changed"));
        widgets::showMessage(QStringLiteral("The organization ID could not be changed: ") +
                                 os::exceptionText(error),
                             QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
        return;
    }
    status(QStringLiteral("Completed"));
}

// Asks first, with Cancel as the default button.
void TCWSetup::CreateNewIDClick()
{
    const widgets::MessageButton answer = widgets::showMessage(
        {QStringLiteral("Create new organization ID for ") + c_.State->OwnCompanyName + QStringLiteral(" ?"),
         QStringLiteral("Costrel Works"), widgets::MessageIcon::Question, widgets::MessageButtons::OkCancel,
         widgets::MessageButton::Cancel});
    if (answer != widgets::MessageButton::Ok)
        return;
    // A new random ID is drawn until it differs from the current one, so ChangeIdClick never stops
    // at "No change".
    std::int64_t id = RandomOrganizationId();
    while (id == c_.State->OrganizationId)
        id = RandomOrganizationId();
    orgId_->setValue(static_cast<int>(id));
    ChangeIdClick();
}

} // namespace costrel::setup
