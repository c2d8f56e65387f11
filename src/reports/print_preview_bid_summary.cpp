/*
 * Offers preview, print and page format for the bid summary report, and QuickBooks export, for the
 * current bid. OpenBidSummary checks the bid's other items, restricts the hours, materials and
 * locations sum tables to the bid and either runs the dialog or, when quiet, leaves it open with
 * no window shown. price takes the pricing lock, prices the bid's sums and runs report passes
 * while the lock is held. RunReport does a counting pass for the page count and then the printed
 * pass. FormClose undoes the table filters and stores the customer choice; IsOpen guards every
 * step so it runs once per opening.
 */
#include "reports/print_preview_bid_summary.h"

#include "bids/bid_line_list.h"
#include "bids/bid_summary_rows.h"
#include "bids/priced_bid.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/view_filter.h"
#include "platform/os/clock.h"
#include "platform/report/number_text.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"
#include "quickbooks/customer_list_panel.h"
#include "reports/bid_summary_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>

#include <optional>

namespace costrel::reports {

namespace {

// The field that readPageFormat and writePageFormat use for this report's page format code.
const QString PaperField = QStringLiteral("PAPERO");

// Sets the object name, and a tooltip only when a hint is given.
template <typename T> T* named(T* widget, const char* name, const QString& hint = {})
{
    widget->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    return widget;
}

void refreshIfOpen(dataset::TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// Gives an empty string when the table has no current record.
QString currentText(const dataset::TableComponent& table, const QString& field)
{
    return table.hasRecord() ? table.text(field) : QString();
}

} // namespace

// The QuickBooks link is used only to build the customer panel.
TPrintPreviewBidSummary::TPrintPreviewBidSummary(BidSummaryContext context, TBidSummaryReport& report,
                                                 TPageFormat& pageFormat, quickbooks::QuickBooksLink& link,
                                                 QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)), report_(report), pageFormat_(pageFormat)
{
    setObjectName(QStringLiteral("PrintPreviewBidSummary"));
    setWindowTitle(QStringLiteral("Print or export bid summary"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(468, 486);
    widgets::CentreOnScreenAtFirstShow(*this);
    buildControls(link);
}

TPrintPreviewBidSummary::~TPrintPreviewBidSummary() = default;

void TPrintPreviewBidSummary::buildControls(quickbooks::QuickBooksLink& link)
{
    BidSummaryPanel = named(new QGroupBox(QStringLiteral("Bid summary"), this), "BidSummaryPanel");
    BidSummaryPanel->setGeometry(8, 8, 452, 64);
    PreviewBidSummary = named(new QPushButton(QStringLiteral("Preview"), BidSummaryPanel),
                              "PreviewBidSummary", QStringLiteral("Preview bid summary report"));
    PrintBidSummary = named(new QPushButton(QStringLiteral("Print"), BidSummaryPanel), "PrintBidSummary",
                            QStringLiteral("Print bid summary report"));
    BidSummaryPageFormat =
        named(new QPushButton(QStringLiteral("Print setup"), BidSummaryPanel), "BidSummaryPageFormat",
              QStringLiteral("Specify page format for bid summary report"));
    PreviewBidSummary->setGeometry(16, 24, 128, 28);
    PrintBidSummary->setGeometry(162, 24, 128, 28);
    BidSummaryPageFormat->setGeometry(308, 24, 128, 28);
    connect(PreviewBidSummary, &QPushButton::clicked, this,
            widgets::guarded([this] { PreviewBidSummaryClick(); }));
    connect(PrintBidSummary, &QPushButton::clicked, this,
            widgets::guarded([this] { PrintBidSummaryClick(); }));
    connect(BidSummaryPageFormat, &QPushButton::clicked, this,
            widgets::guarded([this] { BidSummaryPageFormatClick(); }));

    QBExportPanel = named(new QGroupBox(QStringLiteral("Export to Quickbooks"), this), "QBExportPanel");
    QBExportPanel->setGeometry(8, 80, 452, 398);
    ExportBidSummary =
        named(new QPushButton(QStringLiteral("Send to QuickBooks"), QBExportPanel), "ExportBidSummary",
              QStringLiteral("Create estimate in QuickBooks based on bid summary"));
    ExportBidSummary->setGeometry(16, 24, 150, 28);
    CallQBSetup = named(new QPushButton(QStringLiteral("QuickBooks setup"), QBExportPanel), "CallQBSetup",
                        QStringLiteral("Setup Costrel Works for QuickBooks"));
    CallQBSetup->setGeometry(286, 24, 150, 28);
    Label1 = named(new QLabel(QStringLiteral("Date used for QuickBooks estimate"), QBExportPanel), "Label1");
    Label1->setGeometry(16, 62, 230, 22);
    DatePicker = named(new QDateEdit(QBExportPanel), "DatePicker", QStringLiteral("Click to see calendar"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setGeometry(250, 62, 168, 22);
    DateUpDown = named(new QSpinBox(QBExportPanel), "DateUpDown");
    DateUpDown->setRange(-100, 150);
    DateUpDown->setValue(0);
    DateUpDown->setWrapping(false);
    DateUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The transparent text hides the spin box's number, so only its arrows show beside the date
    // picker.
    DateUpDown->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    DateUpDown->setGeometry(418, 62, 18, 22);
    // Each arrow click moves the date one day; the arrows' own position plays no part, so it goes
    // back to 0 and never stops at its range's ends.
    connect(DateUpDown, &QSpinBox::valueChanged, this, widgets::guarded([this](int value) {
                if (value == 0)
                    return;
                DateUpDownClick(value > 0);
                // The blocker keeps the reset to 0 from raising valueChanged again.
                const QSignalBlocker quiet(DateUpDown);
                DateUpDown->setValue(0);
            }));
    connect(ExportBidSummary, &QPushButton::clicked, this,
            widgets::guarded([this] { ExportBidSummaryClick(); }));
    connect(CallQBSetup, &QPushButton::clicked, this, widgets::guarded([this] { CallQBSetupClick(); }));

    Customers = new quickbooks::QuickBooksCustomerPanel(link, QBExportPanel);
    Customers->setGeometry(16, 94, 420, 296);
    // These members point at the customer panel's own widgets; the panel owns them.
    ManualQBCustomerSelection = Customers->ManualQBCustomerSelection;
    CustomerPanel = Customers->CustomerPanel;
    ShowQBCustomers = Customers->ShowQBCustomers;
    CustomerList = Customers->CustomerList;
    StatusBar = Customers->StatusBar;
}

int TPrintPreviewBidSummary::pageFormat()
{
    return readPageFormat(*ctx_.Data, PaperField);
}

// Returns true when the bid is taken up or the dialog was already open, and false without data,
// without a bid record or when its other items fail validation.
bool TPrintPreviewBidSummary::OpenBidSummary(QObject*, bool quiet)
{
    if (IsOpen) {
        showNormal();
        raise();
        return true;
    }
    if (!ctx_.Data || !ctx_.Data->BidTable.hasRecord())
        return false;
    data::TEstimateData& d = *ctx_.Data;
    if (ctx_.GridColor) {
        QPalette palette = CustomerList->palette();
        palette.setColor(QPalette::Base, ctx_.GridColor());
        CustomerList->setPalette(palette);
    }
    const bids::RecordId bidId = d.BidTable.integer(QStringLiteral("BIDID"));
    // Without main state the country defaults to 1.
    const int country = ctx_.State ? ctx_.State->Country : 1;
    const std::vector<bids::BidOtherItem> items = bids::ReadBidOtherItems(d, bidId);
    // The count is that of the bid's live other items whether or not the view could be restricted:
    // a closed view must not leave the summary without its taxes and markups.
    if (ctx_.FilterOtherItemsToBid)
        ctx_.FilterOtherItemsToBid(d.OtherTable3);
    OtherItemCount = int(items.size());

    // Each failure is shown in its own message box before the dialog gives up on the bid.
    const QStringList failed = bids::ValidateOtherItems(items, country);
    if (!failed.isEmpty()) {
        for (const QString& message : failed)
            widgets::showMessage(message, bids::OtherItemsCheckCaption, widgets::MessageIcon::Error);
        // The bid is not taken up; its other items are no longer held to it either.
        if (d.OtherTable3.isOpen()) {
            d.OtherTable3.setFiltered(false);
            d.OtherTable3.setFilter(data::LiveRecordsFilter);
            d.OtherTable3.setFiltered(true);
            d.OtherTable3.refresh();
        }
        // IsOpen is still false here, so the FormClose run by the close event does nothing.
        close();
        return false;
    }

    IsOpen = true;
    BidId = bidId;
    BidNumber = d.BidTable.number(QStringLiteral("BIDNO"));
    BidNumberText = bids::FormatBidNumber(BidNumber);
    // For bid 42 the filter reads "BIDID = 42"; closed sum tables are left alone.
    const QString bidFilter = QStringLiteral("BIDID = %1").arg(BidId);
    for (dataset::TableComponent* sums : {&d.HourssumTable, &d.MatssumTable, &d.LocssumTable}) {
        if (!sums->isOpen())
            continue;
        sums->setFiltered(false);
        sums->setFilter(bidFilter);
        sums->setFiltered(true);
        sums->refresh();
    }
    refreshIfOpen(d.ProjectsTable);
    BidDate = d.BidTable.date(QStringLiteral("DATE"));
    // A bid without a date offers today's for the estimate it would become.
    DatePicker->setDate(BidDate.isValid() ? BidDate : os::currentDateTime().date());
    // The customer panel is opened for the bid and its list is emptied before the dialog shows.
    Customers->OpenForBid();
    CustomerList->clear();
    if (!quiet) {
        exec();
        // Closed with Esc the dialog gets no close event.
        FormClose();
    }
    return true;
}

// Takes the bid's restrictions off the tables, stores the customer choice when the QuickBooks
// setup table is open, and marks the dialog closed.
void TPrintPreviewBidSummary::FormClose()
{
    if (!IsOpen)
        return;
    data::TEstimateData& d = *ctx_.Data;
    dataset::TableComponent& others = d.OtherTable3;
    // The other items table is refreshed without a filter, then filtered back to live records.
    if (others.isOpen()) {
        others.setFiltered(false);
        others.refresh();
        others.setFilter(data::LiveRecordsFilter);
        others.setFiltered(true);
        others.refresh();
    }
    // The sum tables no longer hold to this bid: a line list built for another bid without this
    // dialog reads its own rows.
    for (dataset::TableComponent* sums : {&d.HourssumTable, &d.MatssumTable, &d.LocssumTable}) {
        if (sums->isOpen() && sums->filtered()) {
            sums->setFiltered(false);
            sums->refresh();
        }
    }
    if (d.QBSetupTable.isOpen())
        Customers->StoreChoice();
    IsOpen = false;
}

void TPrintPreviewBidSummary::closeEvent(QCloseEvent* event)
{
    widgets::runShowingFailure([this] { FormClose(); });
    QDialog::closeEvent(event);
}

// The company names and bid description are empty when their tables have no current record.
void TPrintPreviewBidSummary::prepare(int pageCount)
{
    data::TEstimateData& d = *ctx_.Data;
    report_.PrepareReport(OtherItemCount, pageFormat(), BidId,
                          currentText(d.MyCompanyTable, QStringLiteral("MYCOMPY")),
                          currentText(d.CompanyTable, QStringLiteral("NAME")),
                          currentText(d.BidTable, QStringLiteral("DESC")), pageCount);
}

// Returns false without an item index or main state, or when the pricing lock is not held within
// LockWaitMs; passes runs with the lock held.
bool TPrintPreviewBidSummary::price(const std::function<void()>& passes)
{
    data::TEstimateData& d = *ctx_.Data;
    estimates::EstimateItemIndex* index = ctx_.ItemIndex ? ctx_.ItemIndex() : nullptr;
    if (!index || !ctx_.State)
        return false;
    {
        const bids::PricingLock lock(d, LockWaitMs);
        if (!lock.held()) {
            widgets::showMessage(bids::PricingBusyMessage, QStringLiteral("Costrel Works"),
                                 widgets::MessageIcon::Warning);
            return false;
        }
        const bids::PricingOptions options =
            ctx_.PricingOptions ? ctx_.PricingOptions()
                                : bids::PricingOptionsFor(*ctx_.State, d, bids::OtherUnsorted);
        MarkupFractions = bids::PriceBidSums(d, *index, BidId, options);
        report_.Markup = MarkupFractions;
        report_.Country = options.country;
        report_.OtherOrder = options.otherOrder;
        passes();
        // The tax list is read after passes have run, so it reflects the last pass.
        BidTaxList = report_.taxList();
        // The estimates' taxes go with the bid's, so the bid reads the same wherever it is shown.
        bids::ComputeProjectTaxes(d, BidId, BidTaxList);
    }
    // The tables are refreshed after the lock's scope ends, so the lock is released first.
    for (dataset::TableComponent* table : {&d.EstimateTable, &d.OtherTable, &d.BidTable, &d.IProjectTable,
                                           &d.HourssumTable, &d.MatssumTable, &d.LocssumTable})
        refreshIfOpen(*table);
    return true;
}

bool TPrintPreviewBidSummary::RunReport(bool print)
{
    if (!IsOpen)
        return false;
    // Held in an optional so the busy cursor ends before a print dialog or preview appears.
    std::optional<widgets::BusyCursor> busy;
    busy.emplace();
    report::ReportDocument document;
    const bool priced = price([&] {
        {
            // CountingPass is true only for the first pass and the two prepare calls; the rollback
            // restores it before the printed pass.
            const QScopedValueRollback counting(report_.CountingPass, true);
            prepare(0);
            report::prepareReport(report_.report());
            // The second prepare gets the page count the counting pass left in PageCounter, less
            // one; the first had 0.
            const int pageCount = report_.PageCounter - 1;
            prepare(pageCount);
        }
        document = report::runReport(report_.report());
    });
    busy.reset();
    if (!priced)
        return false;
    // Printing returns printDocument's result; a preview always returns true.
    if (print)
        return report::printDocument(document);
    report::previewDocument(std::move(document), this);
    return true;
}

void TPrintPreviewBidSummary::PreviewBidSummaryClick()
{
    RunReport(false);
}

void TPrintPreviewBidSummary::PrintBidSummaryClick()
{
    // A bid that could not be printed (no printer, a pricing held by another workstation) keeps the
    // dialog open for a preview or another try.
    if (RunReport(true))
        close();
}

void TPrintPreviewBidSummary::BidSummaryPageFormatClick()
{
    // SelectPageFormat returns the stored code when the dialog is closed without Ok, so the write
    // then stores the same value again.
    const int code = pageFormat_.SelectPageFormat(pageFormat(), true);
    writePageFormat(*ctx_.Data, PaperField, code);
}

// Prices the bid and runs only the counting pass, so the report's totals are filled for the line
// list; gives nullopt when the dialog is not open or pricing fails.
std::optional<QStringList> TPrintPreviewBidSummary::BuildBidLineList(int mode)
{
    if (!IsOpen)
        return std::nullopt;
    const bool priced = price([this] {
        const QScopedValueRollback counting(report_.CountingPass, true);
        prepare(0);
        report::prepareReport(report_.report());
    });
    if (!priced)
        return std::nullopt;
    const auto [section, location] =
        ctx_.GridCaptions
            ? ctx_.GridCaptions()
            : std::pair<QString, QString>(QStringLiteral("Section"), QStringLiteral("Location"));
    // price has already returned false when there is no item index, so the index is present here.
    bids::BidLineList list(*ctx_.Data, *ctx_.ItemIndex());
    if (ctx_.EstimateItems)
        list.setItemSource(ctx_.EstimateItems);
    return list.Build(mode, BidId, MarkupFractions, section, location,
                      ctx_.State ? ctx_.State->CostBasisNames : QStringList(),
                      bids::SpreadMarkupOf(report_.totals()));
}

void TPrintPreviewBidSummary::ExportBidSummaryClick()
{
    // Export does nothing unless ExportToQuickBooks has been set.
    if (ExportToQuickBooks)
        ExportToQuickBooks(*this);
}

void TPrintPreviewBidSummary::DateUpDownClick(bool up)
{
    // Each arrow click moves the date by exactly one day.
    DatePicker->setDate(DatePicker->date().addDays(up ? 1 : -1));
    DatePicker->repaint();
}

void TPrintPreviewBidSummary::CallQBSetupClick()
{
    if (ctx_.ShowQuickBooksSetup)
        ctx_.ShowQuickBooksSetup();
}

} // namespace costrel::reports
