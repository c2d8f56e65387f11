// The import wizard on large inputs: a 100,000-row, 10-column comma file (about 10 MB) read and shown
// in the wizard's grid, and price books of 50,000 and 100,000 rows (parts with vendors, labor items
// with hourly rates) imported into the large catalog (200,000 parts, 20,000 labor items).
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/paint_gap_meter.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "exchange/catalog_import.h"
#include "exchange/import_wizard.h"
#include "exchange/source_reader.h"
#include "platform/dbf/table.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace costrel;

namespace {

QTemporaryDir& workFolder()
{
    static QTemporaryDir folder(qEnvironmentVariable("COSTREL_BENCH_DIR", QDir::tempPath()) +
                                QStringLiteral("/bench-import-XXXXXX"));
    return folder;
}

// 100,000 rows of 10 columns, quoted text with commas, currency cells, about 10 MB.
const QString& wideFile()
{
    static const QString path = [] {
        const QString file = workFolder().path() + QStringLiteral("/wide.csv");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray text = "Code,Description,Vendor,Unit,Material,Other,Hours,Labor,Weight,Notes\r\n";
        for (int i = 0; i < 100'000; ++i)
            text +=
                QStringLiteral("C%1,\"Copper pipe %1, type L, hard drawn\",\"Supply house %2, Inc.\",Lf,"
                               "\"$1,%3.25\",$0.50,0.%4,$%5.00,1.25,\"Stock item; reorder at 40 feet\"\r\n")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i % 50)
                    .arg(100 + i % 900)
                    .arg(1 + i % 9)
                    .arg(10 + i % 90)
                    .toLatin1();
        out.write(text);
        return file;
    }();
    return path;
}

// A price book of `rows` items in vendor sections of 100 rows, each item with a material price, hours
// and a labor cost; codes new to the catalog.
QString priceBook(int rows)
{
    const QString file = workFolder().path() + QStringLiteral("/book-%1.csv").arg(rows);
    if (QFile::exists(file))
        return file;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QByteArray text = "Code,Description,Unit,Material,Hours,Labor cost\r\n";
    static const char* const units[] = {"Lf", "Ea", "Lm", "Bag", "Ton"};
    for (int i = 0; i < rows; ++i) {
        if (i % 100 == 0)
            text += QStringLiteral(",Vendor %1,,,,\r\n").arg(i / 100).toLatin1();
        text += QStringLiteral("IMP-%1,Imported item %1,%2,%3.50,0.%4,%5.00\r\n")
                    .arg(i)
                    .arg(QLatin1String(units[i % 5]))
                    .arg(1 + i % 200)
                    .arg(1 + i % 9)
                    .arg(10 + i % 40)
                    .toLatin1();
    }
    out.write(text);
    return file;
}

struct Answer : widgets::FileDialogSink {
    QString path;
    QString answer(const QString&, const QString&, const QString&) override { return path; }
};

// The large catalog, kept pristine; each run imports into a copy of its catalog tables.
struct Catalog {
    QString pristine, work;
    Catalog()
    {
        pristine = workFolder().path() + QStringLiteral("/pristine");
        work = workFolder().path() + QStringLiteral("/work");
        bench::LargeDatabaseSizes sizes;
        sizes.customers = 100;
        sizes.estimates = 100;
        sizes.estimateItems = 1000;
        bench::generateLargeDatabase(pristine, sizes);
        bench::generateLargeDatabase(work, sizes);
    }
    void reset() const
    {
        for (const char* table : {"parts.DBF", "labor.dbf", "rates.DBF"})
            dbf::copyTable(pristine, QString::fromLatin1(table), work, QString::fromLatin1(table));
    }
};

Catalog& catalogData()
{
    static Catalog catalog;
    return catalog;
}

void BM_ReadWideFile(benchmark::State& run)
{
    const QString path = wideFile();
    for (auto _ : run) {
        exchange::SourceReadResult result = exchange::ReadSourceFile(path, {u',', true});
        benchmark::DoNotOptimize(result.rows.SourceValues.size());
    }
}
BENCHMARK(BM_ReadWideFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// "Open Source" in the wizard, shown: read, grid, lists and status.
void BM_OpenSourceInWizard(benchmark::State& run)
{
    data::MainState state;
    data::TEstimateData data;
    exchange::TImportWizard wizard(state, data);
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(2);
    wizard.Type->setItemIndex(1);
    wizard.IncludeBlankFields->setChecked(true);
    wizard.show();
    Answer answer;
    answer.path = wideFile();
    widgets::installFileDialogSink(&answer);
    for (auto _ : run) {
        wizard.OpenSourceClick();
        wizard.dBaseGrid->repaint();
    }
    widgets::installFileDialogSink(nullptr);
    run.counters["rows"] = wizard.sourceRows().rowCount();
    wizard.FormClose();
}
BENCHMARK(BM_OpenSourceInWizard)->Unit(benchmark::kMillisecond)->Iterations(5);

// The price book's columns as the import takes them.
exchange::CatalogMapping priceBookMapping()
{
    exchange::CatalogMapping mapping;
    mapping.CodeField = "Code";
    mapping.DescField = "Description";
    mapping.CostBasisField = "Unit";
    mapping.MaterialUnitPriceField = "Material";
    mapping.LaborHourValueField = "Hours";
    mapping.LaborRateField = "Labor cost";
    return mapping;
}

// range(1) = 1: another workstation has the catalog tables open, so every record is written as it is
// made instead of the appends being gathered.
void BM_ImportPriceBook(benchmark::State& run)
{
    const int rows = static_cast<int>(run.range(0));
    const bool shared = run.range(1) != 0;
    // As the wizard runs it, as long work: the longest gap between two paints of a window.
    const bool painting = run.range(2) != 0;
    std::unique_ptr<bench::PaintGapMeter> meter(painting ? new bench::PaintGapMeter : nullptr);
    const Catalog& catalog = catalogData();
    exchange::SourceReadResult source = exchange::ReadSourceFile(priceBook(rows), {u',', true});
    const exchange::CatalogMapping mapping = priceBookMapping();
    exchange::ImportOutcome outcome;
    for (auto _ : run) {
        run.PauseTiming();
        catalog.reset();
        data::MainState state;
        state.OrganizationId = 7;
        data::TEstimateData data;
        data.CostrelDatabase.setFolder(catalog.work);
        std::vector<dbf::Table> others(shared ? 3 : 0);
        for (size_t i = 0; i < others.size(); ++i)
            others[i].open(catalog.work,
                           QString::fromLatin1(std::array{"parts.DBF", "labor.dbf", "rates.DBF"}[i]));
        run.ResumeTiming();
        if (!meter) {
            outcome = exchange::ImportCatalogItems(state, data, source.rows, mapping);
            continue;
        }
        meter->restart();
        widgets::LongWork work;
        const widgets::WorkProgress step = work.progress();
        outcome =
            exchange::ImportCatalogItems(state, data, source.rows, mapping, [&](qint64 done, qint64 total) {
                meter->doing = QStringLiteral("row %1 of %2").arg(done).arg(total);
                return step(done, total);
            });
        meter->doing = QStringLiteral("the import returned");
    }
    if (meter) {
        meter->repaint(); // a gap that lasted to the end counts too
        run.counters["longest_gap_ms"] = static_cast<double>(meter->longestGapMilliseconds());
        std::printf(
            "import wizard's import of %d rows: longest gap between paints %lld ms (goal <= 200 ms: %s)\n",
            rows, meter->longestGapMilliseconds(),
            meter->longestGapMilliseconds() <= 200 ? "met" : "NOT MET");
        std::printf("  the longest gap began at: %s\n  and ended at: %s\n",
                    qPrintable(meter->longestGapFrom()), qPrintable(meter->longestGapAt()));
    }
    run.counters["parts"] = outcome.PartsAdded;
    run.counters["labor"] = outcome.LaborAdded;
    run.counters["per_row_us"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportPriceBook)
    ->ArgNames({"rows", "shared", "painting"})
    ->Args({50'000, 0, 0})
    ->Args({100'000, 0, 0})
    ->Args({100'000, 1, 0})
    ->Args({100'000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    costrel::bench::runBenchmarksOffscreen(argc, argv);
}
