/*
 * Carries the estimate preview dialog and the two helpers that read and write a page format code
 * in params.dbf. The dialog's three buttons lead to RunReport, which fills the estimate copy for
 * the current estimate in the main window's sort order, lays the report out with a page count of
 * 0, prepares it once to count pages, lays it out again with that count, and then prints or
 * previews. The format is read from the PAPERSZ field on every run, so a choice made through
 * "Print setup" holds from the next run on.
 */
#include "reports/print_preview_estimate.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/screen_fit.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/report_run.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <optional>

namespace costrel::reports {

// The table is opened on demand, and an empty table reads as 0, so a run before any format was
// stored still gets a code.
int readPageFormat(data::TEstimateData& data, const QString& field)
{
    dataset::TableComponent& params = data.ParamsTable;
    if (!params.isOpen())
        params.open();
    return params.isEmpty() ? 0 : int(params.integer(field));
}

void writePageFormat(data::TEstimateData& data, const QString& field, int code)
{
    dataset::TableComponent& params = data.ParamsTable;
    if (!params.isOpen())
        params.open();
    // An empty table gets its single record on the first write; otherwise the current record is
    // edited. The refresh after the post lets the next read see the stored code.
    if (params.isEmpty())
        params.append();
    else
        params.edit();
    params.setInteger(field, code);
    params.post();
    params.refresh();
}

TPrintPreviewEstimate::TPrintPreviewEstimate(data::MainState& state, data::TEstimateData& data,
                                             EstimateCopy& copy, TEstimateReport& report,
                                             TPageFormat& pageFormat, QWidget* parent)
    : QDialog(parent), state_(state), data_(data), copy_(copy), report_(report), pageFormat_(pageFormat)
{
    setWindowTitle(QStringLiteral("Preview and print estimate"));
    setWindowFlags(widgets::SystemMenuOnlyFlags(true));
    setFixedSize(230, 100);
    widgets::CentreOnScreenAtFirstShow(*this);
    // Each button is parented to the dialog, so Qt deletes it with the dialog; the object name and
    // tooltip are all that differ between the three.
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        return b;
    };
    PreviewEstimate = button("PreviewEstimate", "Preview", "Preview estimate report");
    PrintEstimate = button("PrintEstimate", "Print", "Print estimate report");
    EstimatePageFormat =
        button("EstimatePageFormat", "Print setup", "Specify page format for estimate report");
    connect(PreviewEstimate, &QPushButton::clicked, this,
            widgets::guarded([this] { PreviewEstimateClick(); }));
    connect(PrintEstimate, &QPushButton::clicked, this, widgets::guarded([this] { PrintEstimateClick(); }));
    connect(EstimatePageFormat, &QPushButton::clicked, this,
            widgets::guarded([this] { EstimatePageFormatClick(); }));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PreviewEstimate);
    layout->addWidget(PrintEstimate);
    layout->addWidget(EstimatePageFormat);
    // The caption shows whole in the title bar.
    widgets::WidenForTitle(*this);
}

int TPrintPreviewEstimate::ShowDialog()
{
    return exec();
}

int TPrintPreviewEstimate::paperFormat()
{
    return readPageFormat(data_, QStringLiteral("PAPERSZ"));
}

bool TPrintPreviewEstimate::RunReport(bool print)
{
    // The busy cursor sits in an optional so it can be dropped before a message box or the
    // preview, where the user needs the normal cursor.
    std::optional<widgets::BusyCursor> busy;
    busy.emplace();
    const int format = paperFormat();
    ReportRunScope scope(data_, report_.CountingPass);
    const CurrentEstimateTexts texts = readCurrentEstimateTexts(data_);
    // When the copy cannot be filled, it is marked as not current and nothing is laid out or
    // output.
    if (!copy_.FillEstimateCopyTable(texts.pid, sortChoice_())) {
        state_.EstimateCopyCurrent = false;
        return false;
    }
    // A refused layout drops the busy cursor before the warning, and the caller returns false, so
    // Print leaves the dialog open.
    auto layOut = [&](int pageCount) {
        if (report_.LayOutEstimateReport(format, texts.company, pageCount, texts.desc, texts.customer,
                                         texts.estimator))
            return true;
        busy.reset();
        widgets::showMessage(
            QStringLiteral("Insufficient page width- try a landscape printer setup or remove fields"),
            QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
        return false;
    };
    if (!layOut(0))
        return false;
    report::prepareReport(report_.report());
    // The counting pass leaves PageCounter one past the last page: a counter ending at 4 gives the
    // second layout a count of 3.
    const int pageCount = report_.PageCounter - 1;
    if (!layOut(pageCount))
        return false;
    // Only the pass after this line is the real output; the layouts above ran with the counting
    // flag set.
    report_.CountingPass = false;
    // The busy cursor stays up while printing and goes when the function returns; the printer's
    // result decides whether the dialog closes.
    if (print)
        return report::printReport(report_.report());
    busy.reset();
    report::previewReport(report_.report(), this);
    return true;
}

void TPrintPreviewEstimate::PreviewEstimateClick()
{
    RunReport(false);
}

void TPrintPreviewEstimate::PrintEstimateClick()
{
    // After a width refusal or a printer that could not print, the dialog stays for another setup or
    // a preview.
    if (RunReport(true))
        close();
}

void TPrintPreviewEstimate::EstimatePageFormatClick()
{
    // The current code is offered as the starting choice, and whatever comes back is stored, also
    // when it is unchanged.
    const int code = pageFormat_.SelectPageFormat(paperFormat(), true);
    writePageFormat(data_, QStringLiteral("PAPERSZ"), code);
}

} // namespace costrel::reports
