/*
 * Builds the work order dialog at fixed positions and runs work orders for the current estimate.
 * prepare loads the check boxes and titles from the shared WorkOrderOptions, renames or hides the
 * section and location controls by the names the grid uses, filters the two note tables to
 * undeleted records and fills both lists from the estimate's items. RunWorkOrders copies the
 * dialog's choices into a WorkOrderChoices value and, for each run, fills the copy table through
 * FillWorkOrderItems, lays the report out around a counting pass and prints or previews. Closing
 * writes the choices back to the shared state and lifts the note filters, but only after a
 * prepare.
 */
#include "reports/print_preview_wo.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "platform/os/help_opener.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/screen_fit.h"
#include "reports/estimate_copy.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports/report_run.h"
#include "reports/work_order_report.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <optional>

namespace costrel::reports {

namespace {

void warn(const QString& text)
{
    widgets::showMessage(text, QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
}

} // namespace

TPrintPreviewWO::TPrintPreviewWO(data::MainState& state, data::TEstimateData& data, EstimateCopy& copy,
                                 TWorkOrderReport& report, TPageFormat& pageFormat, QWidget* parent)
    : QDialog(parent), state_(state), data_(data), copy_(copy), report_(report), pageFormat_(pageFormat)
{
    build();
}

void TPrintPreviewWO::build()
{
    setWindowTitle(QStringLiteral("Preview and print work orders"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(369, 501);
    // Nothing here uses a layout: every control is placed by absolute coordinates, so moving one
    // means adjusting its neighbours by hand.
    auto label = [this](const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->move(left, top);
    };
    // Each text takes no more than its options field holds.
    auto edit = [this](const char* name, const char* field, int left, int top, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(left, top, width, 21);
        e->setMaxLength(data::TextFieldWidth(u"params.dbf", field));
        return e;
    };
    label(QStringLiteral("Report title prefix"), 16, 16);
    Title1 = edit("Title1", "WOTITLE", 104, 16, 249);
    label(QStringLiteral("Subtitle 1"), 16, 48);
    Subtitle1 = edit("Subtitle1", "SUBTITLE1", 80, 48, 273);
    label(QStringLiteral("Subtitle 2"), 16, 80);
    Subtitle2 = edit("Subtitle2", "SUBTITLE2", 80, 80, 273);

    // Boxes are parented to their group box, so their coordinates count from that box's corner,
    // not the dialog's.
    auto box = [](QWidget* parent, const char* name, const QString& caption, int left, int top) {
        auto* b = new QCheckBox(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->move(left, top);
        return b;
    };
    SectionPanel = new QGroupBox(QStringLiteral("Section list"), this);
    SectionPanel->setGeometry(16, 112, 161, 233);
    SectionList = new QListWidget(SectionPanel);
    SectionList->setObjectName(QStringLiteral("SectionList"));
    SectionList->setGeometry(8, 24, 145, 145);
    RestrictSection = box(SectionPanel, "RestrictSection", QStringLiteral("Restrict to section"), 8, 184);
    ShowSectionNote = box(SectionPanel, "ShowSectionNote", QStringLiteral("Show section note"), 8, 208);
    LocationPanel = new QGroupBox(QStringLiteral("Location list"), this);
    LocationPanel->setGeometry(192, 112, 161, 233);
    LocationList = new QListWidget(LocationPanel);
    LocationList->setObjectName(QStringLiteral("LocationList"));
    LocationList->setGeometry(8, 24, 145, 145);
    ShowLocationNote = box(LocationPanel, "ShowLocationNote", QStringLiteral("Show location note"), 8, 208);
    OptionsBox = new QGroupBox(QStringLiteral("Preferences"), this);
    OptionsBox->setGeometry(16, 354, 337, 95);
    ShowMaterialsTotal =
        box(OptionsBox, "ShowMaterialsTotal", QStringLiteral("Show materials totals"), 16, 22);
    ShowLaborTotal = box(OptionsBox, "ShowLaborTotal", QStringLiteral("Show labor totals"), 192, 22);
    PageEject = box(OptionsBox, "PageEject", QStringLiteral("Page eject on each section"), 16, 46);
    ShowCustomerAddress =
        box(OptionsBox, "ShowCustomerAddress", QStringLiteral("Show customer address"), 192, 48);
    ShowPricePerMaterials =
        box(OptionsBox, "ShowPricePerMaterials", QStringLiteral("Show price per for materials"), 16, 72);
    ShowPricePerLabor =
        box(OptionsBox, "ShowPricePerLabor", QStringLiteral("Show price per for labor"), 192, 72);

    auto button = [this](const char* name, const QString& caption, const QString& hint, int left, int width) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setGeometry(left, 462, width, 25);
        return b;
    };
    PreviewWorkOrder = button("PreviewWorkOrder", "Preview", "Preview work order", 16, 75);
    PrintWorkOrder = button("PrintWorkOrder", "Print", "Print work order", 98, 75);
    WorkOrderPageFormat =
        button("WorkOrderPageFormat", "Print setup", "Specify page format for work order", 184, 89);
    WorkOrderHelp = button("WorkOrderHelp", "Help", QString(), 296, 57);

    // Both toggles go through the same check, so whichever of the two is changed, PageEject is the
    // one cleared when both end up checked.
    connect(RestrictSection, &QCheckBox::toggled, this,
            widgets::guarded([this] { DropPageEjectWhenRestricted(); }));
    connect(PageEject, &QCheckBox::toggled, this,
            widgets::guarded([this] { DropPageEjectWhenRestricted(); }));
    // Unlike the other boxes, which reach the shared state only at closing, this one writes SSN at
    // once on every toggle.
    connect(ShowSectionNote, &QCheckBox::toggled, this,
            widgets::guarded([this](bool on) { state_.WorkOrderOptions.SSN = on; }));
    connect(PreviewWorkOrder, &QPushButton::clicked, this,
            widgets::guarded([this] { PreviewWorkOrderClick(); }));
    connect(PrintWorkOrder, &QPushButton::clicked, this, widgets::guarded([this] { PrintWorkOrderClick(); }));
    connect(WorkOrderPageFormat, &QPushButton::clicked, this,
            widgets::guarded([this] { WorkOrderPageFormatClick(); }));
    connect(WorkOrderHelp, &QPushButton::clicked, this,
            widgets::guarded([] { os::openHelpPage(QStringLiteral("Work_orders.htm")); }));
}

void TPrintPreviewWO::DropPageEjectWhenRestricted()
{
    // Clearing PageEject fires its toggled signal again, but the condition is then false, so the
    // handler does not loop.
    if (RestrictSection->isChecked() && PageEject->isChecked())
        PageEject->setChecked(false);
}

void TPrintPreviewWO::prepare(const QString& sectionName, const QString& locationName)
{
    // setChecked fires the toggled handlers: RestrictSection is set before PageEject, so stored
    // options with both RTS and PE on load with PageEject cleared.
    const data::WorkOrderChoices o = state_.WorkOrderOptions;
    const std::pair<QCheckBox*, bool> boxes[] = {
        {RestrictSection, o.RTS},     {ShowSectionNote, o.SSN},        {ShowLocationNote, o.SLN},
        {ShowMaterialsTotal, o.SMT},  {ShowLaborTotal, o.SLT},         {PageEject, o.PE},
        {ShowCustomerAddress, o.SCA}, {ShowPricePerMaterials, o.SPPM}, {ShowPricePerLabor, o.SPPL}};
    for (auto [box, on] : boxes)
        box->setChecked(on);
    Title1->setText(o.WOTITLE);
    Subtitle1->setText(o.SUBTITLE1);
    Subtitle2->setText(o.SUBTITLE2);

    // With no section field in use, the section controls are unchecked, disabled and hidden, and
    // their captions return to the defaults; PageEject is only disabled here, so it keeps its
    // stored checked state.
    if (sectionName.isEmpty()) {
        RestrictSection->setChecked(false);
        ShowSectionNote->setChecked(false);
        ShowSectionNote->setEnabled(false);
        PageEject->setEnabled(false);
        SectionPanel->setEnabled(false);
        SectionPanel->setVisible(false);
        ShowSectionNote->setText(QStringLiteral("Show section note"));
        PageEject->setText(QStringLiteral("Page eject on each section"));
        RestrictSection->setText(QStringLiteral("Restrict to section"));
        SectionPanel->setTitle(QStringLiteral("Section list"));
    } else {
        SectionPanel->setEnabled(true);
        SectionPanel->setVisible(true);
        ShowSectionNote->setEnabled(true);
        PageEject->setEnabled(true);
        ShowSectionNote->setText(QStringLiteral("Show ") + sectionName + QStringLiteral(" note"));
        PageEject->setText(QStringLiteral("Page eject on each ") + sectionName);
        RestrictSection->setText(QStringLiteral("Restrict to ") + sectionName);
        SectionPanel->setTitle(sectionName + QStringLiteral(" list"));
    }
    if (locationName.isEmpty()) {
        ShowLocationNote->setChecked(false);
        ShowLocationNote->setEnabled(false);
        ShowLocationNote->setText(QStringLiteral("Show location note"));
        LocationPanel->setEnabled(false);
        LocationPanel->setVisible(false);
        LocationPanel->setTitle(QStringLiteral("Location list"));
    } else {
        LocationPanel->setEnabled(true);
        LocationPanel->setVisible(true);
        ShowLocationNote->setEnabled(true);
        ShowLocationNote->setText(QStringLiteral("Show ") + locationName + QStringLiteral(" note"));
        LocationPanel->setTitle(locationName + QStringLiteral(" list"));
    }
    // Filters the two note tables to records without DELETEDX, which FormDestroy lifts again at
    // closing.
    setNoteFilters(true);
    fillLists();
    // Without a titled PricePer column in the grid, both price-per boxes are unchecked and
    // disabled, whatever the stored options said.
    const bool pricePer = columns_().titled(EstimateGridColumns::PricePer);
    for (QCheckBox* box : {ShowPricePerMaterials, ShowPricePerLabor}) {
        if (!pricePer)
            box->setChecked(false);
        box->setEnabled(pricePer);
    }
    // Marks the controls as loaded, so FormDestroy has choices worth saving.
    DialogShown = true;
}

void TPrintPreviewWO::ShowDialog(const QString& sectionName, const QString& locationName)
{
    prepare(sectionName, locationName);
    // The first opening centres the dialog on the screen of the program's window; later ones find it
    // where it was left.
    if (!placed_) {
        placed_ = true;
        widgets::CentreOnScreen(*this);
    }
    exec();
}

void TPrintPreviewWO::setNoteFilters(bool on)
{
    // The filter is always cleared and refreshed first; with on, it is then set again, so repeated
    // calls do not stack filters and a call with false only lifts it.
    for (dataset::TableComponent* notes : {&data_.WorkOrder1Table, &data_.WorkOrder2Table}) {
        if (!notes->isOpen())
            notes->open();
        notes->setFiltered(false);
        notes->refresh();
        if (on) {
            notes->setFilter(QStringLiteral("NOT DELETEDX"));
            notes->setFiltered(true);
            notes->refresh();
        }
    }
}

void TPrintPreviewWO::fillLists()
{
    SectionList->clear();
    LocationList->clear();
    dataset::TableComponent& estimate = data_.ProjectsTable;
    // With no open or non-empty estimate the lists stay empty, and RunWorkOrders then reports that
    // there is nothing to put on a work order.
    if (!estimate.isOpen() || estimate.isEmpty())
        return;
    const std::int64_t pid = estimate.integer(QStringLiteral("PID"));
    dataset::TableComponent& items = data_.EstimateTable2;
    if (!items.isOpen())
        items.open();
    QStringList sections, locations;
    // The callback reads SECTION and LOCATION from EstimateTable2's current record at each step of
    // the walk. Names are kept once each, in the order first seen, and an empty text becomes an
    // entry like any other.
    copy_.itemWalk()(pid, [&] {
        const QString section = items.text(QStringLiteral("SECTION"));
        const QString location = items.text(QStringLiteral("LOCATION"));
        if (!sections.contains(section))
            sections << section;
        if (!locations.contains(location))
            locations << location;
    });
    SectionList->addItems(sections);
    LocationList->addItems(locations);
}

bool TPrintPreviewWO::FillWorkOrderItems(const QString& sectionName)
{
    // CestTable2 is closed before the copy is rebuilt; RunWorkOrders opens it again just before
    // the counting pass.
    data_.ProjectsTable.refresh();
    data_.CestTable2.close();
    const std::int64_t pid = data_.ProjectsTable.integer(QStringLiteral("PID"));
    // A run is limited to one section only when restricting or ejecting and a section name is set;
    // otherwise every item with S4 set is copied, whichever section it belongs to.
    const bool restricted =
        (RestrictSection->isChecked() || PageEject->isChecked()) && !CurrentSectionName.isEmpty();
    copy_.CopyItems(pid, [&](const dataset::TableComponent& item) {
        return item.boolean(QStringLiteral("S4")) &&
               (!restricted || item.text(QStringLiteral("SECTION")) == sectionName);
    });
    // The copy now holds the work order's selection, not the estimate report's.
    state_.EstimateCopyCurrent = false;
    const int choice = sortChoice_();
    // A choice of 0 or less keeps the copied order and counts as success; otherwise the named
    // sort's result decides whether the run goes on.
    return choice <= 0 ? true : copy_.SortByNamedOrder(copy_.SortIdentityOfChoice(choice));
}

int TPrintPreviewWO::RunWorkOrders(bool print)
{
    // RunStopped starts true and is cleared only on the no-items message and on reaching the end,
    // so a missing selection, a too-narrow page or a failed print all leave the dialog open after
    // Print.
    RunStopped = true;
    std::optional<widgets::BusyCursor> busy;
    busy.emplace();
    const int format = readPageFormat(data_, QStringLiteral("PAPERSZ"));
    ReportRunScope scope(data_, report_.CountingPass);
    const bool restrict = RestrictSection->isChecked();
    const bool eject = PageEject->isChecked();
    int index = 0;
    // Restricting without ejecting needs a selected section, and its row becomes the start index,
    // so that one section is the only run.
    if (restrict && !eject) {
        index = SectionList->currentRow();
        if (index < 0 || SectionList->selectedItems().isEmpty()) {
            busy.reset();
            warn(QStringLiteral("Please select a section"));
            return 0;
        }
    }
    // An empty list is a finished run, not a stop: RunStopped is false, so Print closes the dialog
    // after the message.
    if (SectionList->count() == 0) {
        RunStopped = false;
        busy.reset();
        widgets::showMessage(QStringLiteral("This estimate has no items to put on a work order."),
                             QStringLiteral("Costrel Works"), widgets::MessageIcon::Information);
        return 0;
    }
    const CurrentEstimateTexts texts = readCurrentEstimateTexts(data_);
    // Options that have no control here keep their stored values; the shared state itself is not
    // changed by a run.
    data::WorkOrderChoices choices = state_.WorkOrderOptions;
    choices.RTS = restrict;
    choices.PE = eject;
    choices.SSN = ShowSectionNote->isChecked();
    choices.SLN = ShowLocationNote->isChecked();
    choices.SMT = ShowMaterialsTotal->isChecked();
    choices.SLT = ShowLaborTotal->isChecked();
    choices.SCA = ShowCustomerAddress->isChecked();
    choices.SPPM = ShowPricePerMaterials->isChecked();
    choices.SPPL = ShowPricePerLabor->isChecked();
    choices.WOTITLE = Title1->text();
    choices.SUBTITLE1 = Subtitle1->text();
    choices.SUBTITLE2 = Subtitle2->text();

    int runs = 0;
    // With eject and no restrict there is one run per row from row 0, so three sections give up to
    // three work orders; in every other case the loop ends after its first run.
    while (index < SectionList->count()) {
        if (eject)
            CurrentSectionName = SectionList->item(index)->text();
        else
            CurrentSectionName =
                SectionList->selectedItems().isEmpty() ? QString() : SectionList->currentItem()->text();
        // A failed sort ends the loop with no output for that section and RunStopped cleared.
        if (!FillWorkOrderItems(CurrentSectionName))
            break;
        // The report receives the choices together with whether each note box is enabled, the
        // number of locations and the section of this run.
        report_.Run = WorkOrderRun{choices, ShowSectionNote->isEnabled(), ShowLocationNote->isEnabled(),
                                   LocationList->count(), CurrentSectionName};
        auto prepare = [&](int pageCount) {
            if (report_.PrepareWorkOrder(format, texts.company, pageCount, texts.pid, texts.desc,
                                         texts.customer, texts.estimator))
                return true;
            busy.reset();
            warn(QStringLiteral("Insufficient page width- try a landscape printer setup"));
            return false;
        };
        // The flag is set again on each pass because the previous section's output cleared it.
        report_.CountingPass = true;
        if (!prepare(0))
            return runs;
        data_.CestTable2.open();
        report::prepareReport(report_.report());
        // As in the estimate report, PageCounter ends one past the last page, and that count is
        // handed to the second layout.
        const int pageCount = report_.PageCounter - 1;
        if (!prepare(pageCount))
            return runs;
        report_.CountingPass = false;
        if (print) {
            // A failed print returns the work orders finished so far and leaves RunStopped set, so
            // the dialog stays open for another printer setup.
            if (!report::printReport(report_.report()))
                return runs;
        } else {
            report::previewReport(report_.report(), this);
        }
        data_.CestTable2.close();
        ++runs;
        // Restricting stops after the one selected section even when ejecting is checked as well.
        if (restrict || !eject)
            break;
        ++index;
    }
    RunStopped = false;
    return runs;
}

void TPrintPreviewWO::PreviewWorkOrderClick()
{
    RunWorkOrders(false);
}

void TPrintPreviewWO::PrintWorkOrderClick()
{
    RunWorkOrders(true);
    // Closes only when the run ran through, or when the estimate had no items.
    if (!RunStopped)
        close();
}

void TPrintPreviewWO::WorkOrderPageFormatClick()
{
    // Uses the same PAPERSZ field as the estimate dialog, so a format chosen here also holds for
    // the estimate report.
    const int code = pageFormat_.SelectPageFormat(readPageFormat(data_, QStringLiteral("PAPERSZ")), true);
    writePageFormat(data_, QStringLiteral("PAPERSZ"), code);
}

void TPrintPreviewWO::FormDestroy()
{
    // Without a prepare the controls still hold their built defaults, which must not overwrite the
    // stored options; the flag also keeps a second close from saving again.
    if (!DialogShown)
        return;
    DialogShown = false;
    data::WorkOrderChoices& o = state_.WorkOrderOptions;
    o.RTS = RestrictSection->isChecked();
    o.SSN = ShowSectionNote->isChecked();
    o.SLN = ShowLocationNote->isChecked();
    o.SMT = ShowMaterialsTotal->isChecked();
    o.SLT = ShowLaborTotal->isChecked();
    o.PE = PageEject->isChecked();
    o.SCA = ShowCustomerAddress->isChecked();
    o.SPPM = ShowPricePerMaterials->isChecked();
    o.SPPL = ShowPricePerLabor->isChecked();
    o.WOTITLE = Title1->text();
    o.SUBTITLE1 = Subtitle1->text();
    o.SUBTITLE2 = Subtitle2->text();
    // Only open tables have their filter lifted; a table never opened has none to lift.
    for (dataset::TableComponent* notes : {&data_.WorkOrder1Table, &data_.WorkOrder2Table}) {
        if (notes->isOpen()) {
            notes->setFiltered(false);
            notes->refresh();
        }
    }
}

void TPrintPreviewWO::closeEvent(QCloseEvent* event)
{
    // The choices are saved on every close, including the close that follows a completed print.
    widgets::runShowingFailure([this] { FormDestroy(); });
    QDialog::closeEvent(event);
}

} // namespace costrel::reports
