// Filters, look-ups, cursor moves and the grid model on catalog-sized tables.
#include "platform/dataset/data_source.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/data_grid_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace costrel;

namespace {

// Number of records in the generated parts file. The id filters, the PARTID ranges of the grid
// filters and the offset of the write in BM_SortedViewRefresh are all laid out against it.
constexpr int partCount = 200000;

// parts.dbf with 200,000 records: PARTID 1..n, every 10th soft-deleted.
class PartsFile {
public:
    // Built on the first call. Every benchmark here opens its own TableComponent on this one
    // shared Database.
    static PartsFile& instance()
    {
        static PartsFile file;
        return file;
    }
    QString folder() const { return dir_.path(); }
    dataset::Database database{"costrel"};

private:
    // Writes all the records in one exclusive batch, then points the database at the folder. The
    // field indices passed to the setters follow the order of def.fields.
    PartsFile()
    {
        dbf::TableDef def;
        def.fields = {
            {"PARTID", dbf::FieldType::Numeric, 12, 0},  {"CODE", dbf::FieldType::Character, 30, 0},
            {"DESC", dbf::FieldType::Character, 60, 0},  {"VENDOR", dbf::FieldType::Character, 30, 0},
            {"PRICE", dbf::FieldType::Numeric, 14, 4},   {"TYPE", dbf::FieldType::Numeric, 4, 0},
            {"DELETEDX", dbf::FieldType::Logical, 1, 0}, {"UPDATE", dbf::FieldType::Numeric, 20, 6}};
        // One tag, CODE, keyed on UPPER(CODE); BM_FilteredNext and BM_SortedViewRefresh order the
        // view by it.
        def.tags = {{"CODE", "UPPER(CODE)", false}};
        dbf::createTable(dir_.path(), "parts.DBF", def);
        dbf::Table table;
        table.open(dir_.path(), "parts.DBF", dbf::OpenMode::Exclusive);
        table.beginBatch();
        for (int id = 1; id <= partCount; ++id) {
            table.clearBuffer();
            table.setInteger(0, id);
            // Scatters the codes so that CODE order differs from PARTID order: id 1 gives
            // PART-7919 and id 2 gives PART-15838.
            table.setText(1, QStringLiteral("PART-%1").arg(id * 7919 % partCount));
            table.setText(2, QStringLiteral("Steel pipe %1 inch").arg(id % 40));
            table.setText(3, QStringLiteral("Vendor %1").arg(id % 50));
            table.setNumber(4, id * 0.25);
            table.setInteger(5, id % 15);
            // DELETEDX is an ordinary logical field, not the file's deletion mark, so filters
            // leave these rows out with NOT DELETEDX.
            table.setBoolean(6, id % 10 == 0);
            table.setNumber(7, 600000000.5 + id);
            table.append();
        }
        table.flush();
        table.close();
        database.setFolder(dir_.path());
    }
    // Removed together with the static singleton at program exit, which also removes parts.DBF.
    QTemporaryDir dir_;
};

// Builds an OR of PARTID equality tests, one per id, ANDed with NOT DELETEDX. Ids step by 37 from
// offset + 1: offset 0 gives 1, 38, 75 and so on, and offset 11 gives 12, 49, 86, so the two
// filters share no id. With 5000 ids the largest step is 4999 * 37 = 184,963, which is below
// partCount, so the modulo never wraps.
QString idFilter(int ids, int offset)
{
    QString text;
    // A rough size of one term, reserved up front.
    text.reserve(ids * 20);
    for (int i = 0; i < ids; ++i) {
        // The separator goes before every term except the first.
        if (i)
            text += QStringLiteral(" OR ");
        text += QStringLiteral("(PARTID = %1)").arg(offset + i * 37 % partCount + 1);
    }
    return QStringLiteral("(%1) AND (NOT DELETEDX)").arg(text);
}

void BM_IdFilterAndFirstRow(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    parts.setFiltered(true);
    parts.open();
    // Two filters with no id in common, so each setFilter replaces the filter text with a
    // different one.
    const QString filters[2] = {idFilter(5000, 0), idFilter(5000, 11)};
    int which = 0;
    for (auto _ : state) {
        // which ^= 1 flips between 0 and 1. The first pass therefore uses filters[1], and the
        // passes alternate from there.
        parts.setFilter(filters[which ^= 1]);
        // Reads PARTID of the current row after the filter change, so that read is part of every
        // timed step.
        benchmark::DoNotOptimize(parts.integer("PARTID"));
    }
    state.counters["rows"] = parts.recordCount();
}
BENCHMARK(BM_IdFilterAndFirstRow)->Unit(benchmark::kMillisecond);

void BM_LocateByKey(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable3");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    parts.open();
    std::mt19937 random(7);
    // Every drawn key is a PARTID that exists in the file, soft-deleted ones included.
    std::uniform_int_distribution<int> ids(1, partCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(parts.locate("PARTID", static_cast<std::int64_t>(ids(random))));
}
BENCHMARK(BM_LocateByKey)->Unit(benchmark::kMicrosecond);

void BM_KeyExistsInFile(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable3");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    // The filter leaves a single row in view, while the drawn keys range over the whole file.
    parts.setFilter("PARTID = 5");
    parts.setFiltered(true);
    parts.open();
    std::mt19937 random(7);
    // Keys go up to twice partCount, so about half of them name no record: 200,001 to 400,000 lie
    // past the last PARTID.
    std::uniform_int_distribution<int> ids(1, 2 * partCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(parts.keyExistsInFile("PARTID", static_cast<std::int64_t>(ids(random))));
}
BENCHMARK(BM_KeyExistsInFile)->Unit(benchmark::kMicrosecond);

// Next through the whole filtered view, in natural order (0) or code order (1); the time per step.
void BM_FilteredNext(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    if (state.range(0) == 1)
        parts.setIndexName("CODE");
    parts.setFilter("(NOT DELETEDX) AND (TYPE <> 3)");
    parts.setFiltered(true);
    // The after-scroll callback reads PARTID on every move, so each step includes that field read.
    parts.setAfterScroll([](dataset::TableComponent& t) { benchmark::DoNotOptimize(t.integer("PARTID")); });
    parts.open();
    std::int64_t steps = 0;
    for (auto _ : state) {
        parts.next();
        // At the end of the view the walk starts again from the first row, so any number of
        // iterations can run. The restart is counted as part of the step that hit the end.
        if (parts.eof())
            parts.first();
        ++steps;
    }
    // Counted by hand, one per iteration, and reported as items so the output shows the time per
    // step.
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_FilteredNext)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// A screenful of a 100,000-row grid with a calculated column, at random places.
void BM_GridModelPage(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    parts.setFilter("PARTID <= 100000");
    parts.setFiltered(true);
    // A calculated field 20 wide, which the OnCalcFields callback fills from PRICE with two
    // decimals. For example, PARTID 3 has PRICE 0.75 and shows "0.75 per item".
    parts.addCalculatedField("cBasis", 20);
    parts.setOnCalcFields([](dataset::TableComponent& t) {
        t.setText("cBasis", QStringLiteral("%1 per item").arg(t.number("PRICE"), 0, 'f', 2));
    });
    parts.open();
    dataset::DataSource source(&parts);
    widgets::DataGridModel model;
    model.setDataSource(&source);
    model.setColumns({{"CODE", "Code", 12},
                      {"DESC", "Description", 40},
                      {"VENDOR", "Vendor", 20},
                      {"PRICE", "Price", 10},
                      {"cBasis", "Cost basis", 20}});
    std::mt19937 random(7);
    // Top rows are drawn so that a 40-row screen always fits inside the model.
    std::uniform_int_distribution<int> tops(0, model.rowCount() - 40);
    for (auto _ : state) {
        int top = tops(random);
        // Reads all five columns of 40 rows through the model's data calls.
        for (int row = top; row < top + 40; ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        parts.refresh(); // nothing changed: the rows stay
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_GridModelPage)->Unit(benchmark::kMicrosecond);

void BM_GridModelReset(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    parts.setFilter("PARTID <= 100000");
    parts.setFiltered(true);
    parts.open();
    dataset::DataSource source(&parts);
    widgets::DataGridModel model;
    model.setDataSource(&source);
    // A single column keeps the cell reads down to one per iteration.
    model.setColumns({{"CODE", "Code", 12}});
    bool on = true;
    for (auto _ : state) {
        // Switches between the two halves of the file, so every iteration replaces the view's rows
        // before the first cell is read.
        parts.setFilter(on ? "PARTID <= 100000" : "PARTID > 100000");
        on = !on;
        benchmark::DoNotOptimize(model.data(model.index(0, 0)));
    }
}
BENCHMARK(BM_GridModelReset)->Unit(benchmark::kMillisecond);

// A view of the whole file in CODE order refreshed: with nothing changed (arg 0) the refresh costs a
// look at the header and at the file's stamp; after another program's write of one code in place
// (arg 1), which moves no change counter, the view's order and rows are built again.
void BM_SortedViewRefresh(benchmark::State& state)
{
    dataset::TableComponent parts("PartsTable");
    parts.setDatabase(&PartsFile::instance().database);
    parts.setTableName("parts.dbf");
    parts.setFilter("NOT DELETEDX");
    parts.setFiltered(true);
    parts.setIndexName("CODE");
    parts.open();
    parts.first();
    const bool written = state.range(0) != 0;
    QFile other(parts.engineTable().filePath());
    // With arg 1, a second handle on the same file writes into it directly, outside the
    // TableComponent.
    if (written && !other.open(QIODevice::ReadWrite))
        state.SkipWithError("the file cannot be written");
    // Byte offset of CODE in the record at zero-based index 100,000, counted from the end of the
    // header. It adds recordLength per earlier record, 1 for the record's deletion-flag byte and
    // 12 for the PARTID field that comes before CODE.
    const qint64 codeAt = parts.engineTable().recordLength() * qint64(partCount / 2) + 1 + 12;
    qint64 headerLength = 0;
    if (written) {
        const QByteArray head = other.read(12);
        // In a DBF header, bytes 8 and 9 hold the header length as a little-endian 16-bit value.
        headerLength = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
    }
    int round = 0;
    for (auto _ : state) {
        if (written) {
            // The write runs with timing paused, so only the refresh is measured.
            state.PauseTiming();
            other.seek(headerLength + codeAt);
            // Writes a new code each round, padded to CODE's width of 30: round 1 writes "A-1"
            // followed by 27 spaces.
            other.write(QStringLiteral("A-%1").arg(++round).toLatin1().leftJustified(30, ' '));
            other.flush();
            state.ResumeTiming();
        }
        parts.refresh();
        benchmark::DoNotOptimize(parts.physicalRecord());
    }
    state.counters["rows"] = static_cast<double>(parts.recordCount());
}
BENCHMARK(BM_SortedViewRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line flags end the program with exit status 2.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // Writes the 200,000-record file before the first benchmark starts.
    PartsFile::instance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
