#include "reports/print_preview_estimate.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <optional>

namespace costrel::reports {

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
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(230, 100);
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
    connect(PreviewEstimate, &QPushButton::clicked, this, [this] { PreviewEstimateClick(); });
    connect(PrintEstimate, &QPushButton::clicked, this, [this] { PrintEstimateClick(); });
    connect(EstimatePageFormat, &QPushButton::clicked, this, [this] { EstimatePageFormatClick(); });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PreviewEstimate);
    layout->addWidget(PrintEstimate);
    layout->addWidget(EstimatePageFormat);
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
    std::optional<widgets::BusyCursor> busy;
    busy.emplace();
    report_.CountingPass = true;
    const int format = paperFormat();
    dataset::TableComponent& copyTable = data_.CestTable;
    if (!copyTable.isOpen())
        copyTable.open();
    // Whatever happens below, the copy table is closed and the counting flag cleared on the way out.
    struct Closer {
        TEstimateReport& report;
        dataset::TableComponent& table;
        ~Closer()
        {
            report.CountingPass = false;
            table.close();
        }
    } closer{report_, copyTable};
    if (data_.EstimateTable.isOpen())
        data_.EstimateTable.refresh();
    data_.EstimateTable2.setIndexName(data_.EstimateTable.indexName());
    if (!data_.EstimateTable2.isOpen())
        data_.EstimateTable2.open();

    dataset::TableComponent& estimate = data_.ProjectsTable;
    const std::int64_t pid = estimate.isEmpty() ? 0 : estimate.integer(QStringLiteral("PID"));
    if (!copy_.FillEstimateCopyTable(pid, sortChoice_())) {
        state_.EstimateCopyCurrent = false;
        return false;
    }
    const QString company = data_.MyCompanyTable.isOpen() && !data_.MyCompanyTable.isEmpty()
                                ? data_.MyCompanyTable.text(QStringLiteral("MYCOMPY"))
                                : QString();
    const QString desc = estimate.isEmpty() ? QString() : estimate.text(QStringLiteral("DESC"));
    const QString estimator = estimate.isEmpty() ? QString() : estimate.text(QStringLiteral("ESTNAME"));
    const QString customer = data_.CompanyTable.isOpen() && !data_.CompanyTable.isEmpty()
                                 ? data_.CompanyTable.text(QStringLiteral("NAME"))
                                 : QString();
    auto layOut = [&](int pageCount) {
        if (report_.LayOutEstimateReport(format, company, pageCount, desc, customer, estimator))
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
    const int pageCount = report_.PageCounter - 1;
    if (!layOut(pageCount))
        return false;
    report_.CountingPass = false;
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
    RunReport(true);
    close();
}

void TPrintPreviewEstimate::EstimatePageFormatClick()
{
    const int code = pageFormat_.SelectPageFormat(paperFormat(), true);
    writePageFormat(data_, QStringLiteral("PAPERSZ"), code);
}

} // namespace costrel::reports
