/*
 * Builds the Empty database dialog by hand and runs an emptying from it. The constructor lays out
 * the choice boxes, then places the date panel and the buttons below them, then wires the ten
 * paired boxes to ApplyChoiceRule. choices and setChoices copy between the widgets and an
 * EmptyChoices. ShowDialog refreshes the date and vendor lists through PrepareToShow before each
 * modal run. EmptyDBClick asks with ConfirmationText, runs DatabaseEmptier on the current choices,
 * reports a stop, calls the main window hooks and closes.
 */
#include "exchange/empty_db_dialog.h"

#include "data/main_state.h"
#include "exchange/database_emptier.h"
#include "platform/os/clock.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace costrel::exchange {

namespace {

// Vertical step between choice rows; the group box height and every row's y are derived from it.
constexpr int RowHeight = 23;

// An unset hook is simply not called, so any of the three may be left empty.
void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

TEmptyDB::TEmptyDB(data::MainState& state, data::TEstimateData& data, EmptyDbHooks hooks, QWidget* parent)
    : QDialog(parent, widgets::SystemMenuOnlyFlags(false)), state_(state), data_(data),
      hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("TEmptyDB"));
    setWindowTitle(QStringLiteral("Empty database"));
    setFixedSize(440, 452);
    widgets::CentreOnScreenAtFirstShow(*this);
    const EmptyChoices initial;
    createFileChoices(initial);
    // The date panel and buttons sit 6 pixels under the choice group, so the group must exist
    // first. connectChoiceRules comes last because its table reads the box pointers.
    const int below = FileSelectionPanel->geometry().bottom() + 6;
    createDatePanel(below);
    createActions(below, initial);
    connectChoiceRules();
}

void TEmptyDB::createFileChoices(const EmptyChoices& initial)
{
    FileSelectionPanel = new QGroupBox(QStringLiteral("Select files to empty"), this);
    FileSelectionPanel->setObjectName(QStringLiteral("FileSelectionPanel"));
    // 15 rows of 23 pixels plus 26 for the title and margins gives a height of 371.
    FileSelectionPanel->setGeometry(8, 6, 424, 26 + 15 * RowHeight);

    EmptyInactiveCustomers =
        addChoice("EmptyInactiveCustomers", QStringLiteral("Inactive customers, estimates and bids"), 0,
                  initial.InactiveCustomers);
    EmptyAllCustomers =
        addChoice("EmptyAllCustomers", QStringLiteral("All customers"), 1, initial.AllCustomers);
    EmptyEarlyEstimates = addChoice("EmptyEarlyEstimates", QStringLiteral("Estimates dated prior to above"),
                                    2, initial.EarlyEstimates);
    EmptyAllEstimates =
        addChoice("EmptyAllEstimates", QStringLiteral("All estimates"), 3, initial.AllEstimates);
    EmptySelectedParts = addChoice("EmptySelectedParts", QStringLiteral("Parts / materials  by vendor:"), 4,
                                   initial.SelectedParts);
    EmptyAllParts =
        addChoice("EmptyAllParts", QStringLiteral("All parts and materials"), 5, initial.AllParts);
    EmptySelectedLabor =
        addChoice("EmptySelectedLabor", QStringLiteral("Labor items by vendor:"), 6, initial.SelectedLabor);
    EmptyAllLabor = addChoice("EmptyAllLabor", QStringLiteral("All labor items"), 7, initial.AllLabor);
    EmptyOtherItems = addChoice("EmptyOtherItems", QStringLiteral("All other items"), 8, initial.OtherItems);
    EmptyEarlyBids =
        addChoice("EmptyEarlyBids", QStringLiteral("Bids dated prior to above"), 9, initial.EarlyBids);
    EmptyAllBids = addChoice("EmptyAllBids", QStringLiteral("All bids"), 10, initial.AllBids);
    EmptyBidTemplates =
        addChoice("EmptyBidTemplates", QStringLiteral("All bid templates"), 11, initial.BidTemplates);
    EmptyEstimateFields = addChoice("EmptyEstimateFields", QStringLiteral("All estimate field definitions"),
                                    12, initial.EstimateFields);
    EmptyCostFields =
        addChoice("EmptyCostFields", QStringLiteral("All parts field definitions"), 13, initial.CostFields);
    EmptyMyCompany = addChoice("EmptyMyCompany", QStringLiteral("My company info"), 14, initial.MyCompany);

    // Vendor boxes start disabled and are enabled only while their "by vendor" box is ticked. Rows
    // 4 and 6 put them beside those boxes, one pixel higher.
    auto vendorBox = [this](const char* name, int row) {
        auto* box = new QComboBox(FileSelectionPanel);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setEnabled(false);
        box->setGeometry(240, 22 + row * RowHeight - 1, 172, 22);
        return box;
    };
    PartsComboBox = vendorBox("PartsComboBox", 4);
    LaborComboBox = vendorBox("LaborComboBox", 6);
}

void TEmptyDB::createDatePanel(int below)
{
    DatePanel = new QGroupBox(QStringLiteral("Empty before"), this);
    DatePanel->setObjectName(QStringLiteral("DatePanel"));
    DatePanel->setGeometry(8, below, 190, 54);
    DatePicker = new QDateEdit(DatePanel);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    DatePicker->setToolTip(QStringLiteral("Click to see calendar"));
    DatePicker->setGeometry(10, 22, 130, 22);
    DateUp = new QToolButton(DatePanel);
    DateUp->setObjectName(QStringLiteral("DateUpDown"));
    DateUp->setArrowType(Qt::UpArrow);
    DateUp->setGeometry(144, 22, 18, 11);
    DateDown = new QToolButton(DatePanel);
    DateDown->setObjectName(QStringLiteral("DateUpDownDown"));
    DateDown->setArrowType(Qt::DownArrow);
    DateDown->setGeometry(144, 33, 18, 11);
    connect(DateUp, &QToolButton::clicked, this, widgets::guarded([this] { DateUpDownClick(true); }));
    connect(DateDown, &QToolButton::clicked, this, widgets::guarded([this] { DateUpDownClick(false); }));
}

void TEmptyDB::createActions(int below, const EmptyChoices& initial)
{
    PropagateDelete = new QCheckBox(QStringLiteral("Propagate deletes to cloud"), this);
    PropagateDelete->setObjectName(QStringLiteral("PropagateDelete"));
    PropagateDelete->setGeometry(214, below + 10, 210, 20);
    PropagateDelete->setChecked(initial.PropagateDelete);

    EmptyDB = new QPushButton(QStringLiteral("Empty"), this);
    EmptyDB->setObjectName(QStringLiteral("EmptyDB"));
    EmptyDB->setToolTip(QStringLiteral("Empty selected files"));
    EmptyDB->setGeometry(214, below + 30, 100, 25);
    Help2 = new QPushButton(QStringLiteral("Help"), this);
    Help2->setObjectName(QStringLiteral("Help2"));
    Help2->setGeometry(322, below + 30, 100, 25);
    connect(EmptyDB, &QPushButton::clicked, this, widgets::guarded([this] { EmptyDBClick(); }));
    connect(Help2, &QPushButton::clicked, this, widgets::guarded([this] { Help2Click(); }));
}

void TEmptyDB::connectChoiceRules()
{
    // Only the ten choices with a rule are wired; the other boxes change nothing else when
    // toggled.
    const std::pair<QCheckBox*, EmptyChoice> rules[] = {
        {EmptyInactiveCustomers, EmptyChoice::InactiveCustomers},
        {EmptyAllCustomers, EmptyChoice::AllCustomers},
        {EmptyEarlyEstimates, EmptyChoice::EarlyEstimates},
        {EmptyAllEstimates, EmptyChoice::AllEstimates},
        {EmptyEarlyBids, EmptyChoice::EarlyBids},
        {EmptyAllBids, EmptyChoice::AllBids},
        {EmptySelectedParts, EmptyChoice::SelectedParts},
        {EmptyAllParts, EmptyChoice::AllParts},
        {EmptySelectedLabor, EmptyChoice::SelectedLabor},
        {EmptyAllLabor, EmptyChoice::AllLabor},
    };
    // The init-capture is needed because a structured binding cannot be captured directly. toggled
    // also fires for setChecked, so unticks made by setChoices re-enter choiceClicked. There the
    // box is unticked, the rule does nothing, and the calls settle.
    for (const auto& [box, which] : rules)
        connect(box, &QCheckBox::toggled, this,
                widgets::guarded([this, which = which] { choiceClicked(which); }));
}

QCheckBox* TEmptyDB::addChoice(const char* name, const QString& caption, int row, bool on)
{
    auto* box = new QCheckBox(caption, FileSelectionPanel);
    box->setObjectName(QString::fromLatin1(name));
    // x 12 and width 226 leave room at x 240 for the vendor combo boxes.
    box->setGeometry(12, 22 + row * RowHeight, 226, 20);
    box->setChecked(on);
    return box;
}

void TEmptyDB::choiceClicked(EmptyChoice which)
{
    // The rule works on a snapshot of all boxes, so it sees the tick just made; writing the
    // snapshot back unticks what the tick excludes.
    EmptyChoices c = choices();
    ApplyChoiceRule(c, which);
    setChoices(c);
    // Refreshed after every rule, so the combos follow the by-vendor boxes also when a rule
    // unticked them.
    PartsComboBox->setEnabled(EmptySelectedParts->isChecked());
    LaborComboBox->setEnabled(EmptySelectedLabor->isChecked());
}

EmptyChoices TEmptyDB::choices() const
{
    EmptyChoices c;
    c.InactiveCustomers = EmptyInactiveCustomers->isChecked();
    c.AllCustomers = EmptyAllCustomers->isChecked();
    c.EarlyEstimates = EmptyEarlyEstimates->isChecked();
    c.AllEstimates = EmptyAllEstimates->isChecked();
    c.SelectedParts = EmptySelectedParts->isChecked();
    c.AllParts = EmptyAllParts->isChecked();
    c.SelectedLabor = EmptySelectedLabor->isChecked();
    c.AllLabor = EmptyAllLabor->isChecked();
    c.OtherItems = EmptyOtherItems->isChecked();
    c.EarlyBids = EmptyEarlyBids->isChecked();
    c.AllBids = EmptyAllBids->isChecked();
    c.BidTemplates = EmptyBidTemplates->isChecked();
    c.EstimateFields = EmptyEstimateFields->isChecked();
    c.CostFields = EmptyCostFields->isChecked();
    c.MyCompany = EmptyMyCompany->isChecked();
    c.PropagateDelete = PropagateDelete->isChecked();
    // The vendor is whatever text the editable combo shows, typed or picked.
    c.PartsVendor = PartsComboBox->currentText();
    c.LaborVendor = LaborComboBox->currentText();
    c.Before = DatePicker->date();
    return c;
}

void TEmptyDB::setChoices(const EmptyChoices& c)
{
    EmptyInactiveCustomers->setChecked(c.InactiveCustomers);
    EmptyAllCustomers->setChecked(c.AllCustomers);
    EmptyEarlyEstimates->setChecked(c.EarlyEstimates);
    EmptyAllEstimates->setChecked(c.AllEstimates);
    EmptySelectedParts->setChecked(c.SelectedParts);
    EmptyAllParts->setChecked(c.AllParts);
    EmptySelectedLabor->setChecked(c.SelectedLabor);
    EmptyAllLabor->setChecked(c.AllLabor);
    EmptyOtherItems->setChecked(c.OtherItems);
    EmptyEarlyBids->setChecked(c.EarlyBids);
    EmptyAllBids->setChecked(c.AllBids);
    EmptyBidTemplates->setChecked(c.BidTemplates);
    EmptyEstimateFields->setChecked(c.EstimateFields);
    EmptyCostFields->setChecked(c.CostFields);
    EmptyMyCompany->setChecked(c.MyCompany);
    PropagateDelete->setChecked(c.PropagateDelete);
    // An invalid date, as in a default EmptyChoices, leaves the picker as it is; vendor texts are
    // never written back.
    if (c.Before.isValid())
        DatePicker->setDate(c.Before);
}

void TEmptyDB::PrepareToShow()
{
    DatePicker->setDate(os::currentDateTime().date());
    const QStringList vendors = DatabaseEmptier::VendorNames(data_);
    // clear() would drop a vendor the user typed, so that text is saved and restored after the
    // list is refilled.
    for (QComboBox* box : {PartsComboBox, LaborComboBox}) {
        const QString typed = box->currentText();
        box->clear();
        box->addItems(vendors);
        box->setCurrentText(typed);
    }
}

void TEmptyDB::ShowDialog()
{
    // A second call while the dialog is open starts no nested exec(); it only restores the window.
    if (isVisible()) {
        showNormal();
        return;
    }
    PrepareToShow();
    exec();
}

void TEmptyDB::DateUpDownClick(bool up)
{
    // One day per click, added to whatever the picker holds.
    DatePicker->setDate(DatePicker->date().addDays(up ? 1 : -1));
}

void TEmptyDB::Help2Click()
{
    os::openHelpPage(QStringLiteral("Empty_database.htm"));
}

void TEmptyDB::EmptyDBClick()
{
    // Read once, so the question and the run use the same snapshot of the choices.
    const EmptyChoices c = choices();
    widgets::MessageRequest question;
    question.text = ConfirmationText(c);
    question.caption = QStringLiteral("Delete records");
    question.icon = widgets::MessageIcon::Question;
    question.buttons = widgets::MessageButtons::YesNo;
    // No is the default, so pressing Enter does not erase.
    question.defaultButton = widgets::MessageButton::No;
    if (widgets::showMessage(question) != widgets::MessageButton::Yes)
        return;

    // Held in an optional so the busy cursor can be dropped while the error box waits and taken
    // again for packing.
    std::optional<widgets::BusyCursor> busy(std::in_place);
    call(hooks_.UntickRestrictCustomer);
    const EmptyResult result = DatabaseEmptier(state_, data_).Run(c);
    if (!result.error.isEmpty()) {
        busy.reset();
        // With done holding "A" and "B" the box reads "Emptied: A, B."
        const QString done =
            result.done.isEmpty()
                ? QStringLiteral("Nothing was emptied.")
                : QStringLiteral("Emptied: ") + result.done.join(QStringLiteral(", ")) + QLatin1Char('.');
        widgets::MessageRequest failed;
        failed.text = QStringLiteral("Emptying stopped at %1\n%2").arg(result.error, done);
        failed.caption = QStringLiteral("Empty database");
        failed.icon = widgets::MessageIcon::Error;
        widgets::showMessage(failed);
        busy.emplace();
    }
    // Whatever was removed is packed away and the views shown afresh, also after a failure.
    call(hooks_.PackAndReindexAll);
    call(hooks_.ApplyCustomerFilters);
    busy.reset();
    // Closes after a stop as well as after a full run, ending exec() in ShowDialog.
    accept();
}

} // namespace costrel::exchange
