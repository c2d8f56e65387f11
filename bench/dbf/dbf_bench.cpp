// The table engine on 1,000,000 records of the parts layout: append, scan with decoding (one call per
// field and one call per record), reads in random order, UPPER tags on C(60) and C(30) fields,
// pack with 10% deleted, in-place sort, and a raw read of the same file as the floor.
#include "platform/dbf/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace costrel::dbf;

namespace {

// Size of every generated table; the pack marking loop and the item counts of each benchmark rely
// on it.
constexpr int recordCount = 1'000'000;

// The parts layout: 26 fields and three tags, with DESC keyed on UPPER(DESC), CODE and PRICE.
// Field positions matter, because BM_SortInPlace names VENDOR as 9 and PRICE as 3.
TableDef partsLayout(int descWidth = 60)
{
    using T = FieldType;
    return TableDef{{{"DESC", T::Character, descWidth, 0},
                     {"CODE", T::Character, 20, 0},
                     {"TYPE", T::Numeric, 2, 0},
                     {"PRICE", T::Numeric, 12, 4},
                     {"WEIGHTPER", T::Numeric, 12, 4},
                     {"S1", T::Logical, 1, 0},
                     {"S2", T::Logical, 1, 0},
                     {"PARTID", T::Numeric, 10, 0},
                     {"S3", T::Logical, 1, 0},
                     {"VENDOR", T::Character, 60, 0},
                     {"ITEMLID", T::Character, 35, 0},
                     {"ORDER", T::Numeric, 10, 0},
                     {"RN", T::Numeric, 10, 0},
                     {"ACTIVE", T::Logical, 1, 0},
                     {"UPDATE", T::Numeric, 20, 4},
                     {"ORGID", T::Numeric, 10, 0},
                     {"CREATION", T::Numeric, 20, 4},
                     {"DELETEDX", T::Logical, 1, 0},
                     {"METRIC", T::Logical, 1, 0},
                     {"TTYPE", T::Numeric, 2, 0},
                     {"LENTYPE", T::Numeric, 2, 0},
                     {"VOLTYPE", T::Numeric, 2, 0},
                     {"WEITYPE", T::Numeric, 2, 0},
                     {"MARKUP", T::Logical, 1, 0},
                     {"TYPESTR", T::Character, 20, 0},
                     {"S4", T::Logical, 1, 0}},
                    {{"DESC", "UPPER(DESC)", false}, {"CODE", "CODE", false}, {"PRICE", "PRICE", false}}};
}

// One temporary folder holds every table of the program and is removed at exit along with its
// files.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Creates the table in the shared folder and appends recordCount records in one exclusive batch.
// Fields that are never set keep whatever clearBuffer leaves in them.
void fill(const QString& name, int descWidth = 60)
{
    createTable(folder().path(), name, partsLayout(descWidth));
    Table t;
    t.open(folder().path(), name, OpenMode::Exclusive);
    // Field indices are looked up by name once, so the append loop does no name look-ups.
    const int desc = t.field("DESC"), code = t.field("CODE"), type = t.field("TYPE"),
              price = t.field("PRICE"), weight = t.field("WEIGHTPER"), partId = t.field("PARTID"),
              vendor = t.field("VENDOR"), rn = t.field("RN"), update = t.field("UPDATE"),
              deletedx = t.field("DELETEDX"), typestr = t.field("TYPESTR"), markup = t.field("MARKUP");
    // Texts made beforehand, so the figures are the engine's and not the formatting's.
    constexpr int distinct = 4096;
    std::vector<QByteArray> descs, codes, vendors;
    char text[64];
    for (int i = 0; i < distinct; ++i) {
        // Unsigned arithmetic, so the product wraps modulo 2^32 rather than overflowing. The key
        // is below 1000003, so it fits the seven digits of %07u.
        const unsigned key = (i * 2654435761u) % 1000003u;
        // Odd slots describe a copper pipe and even slots a steel bracket, so the upper-cased DESC
        // tag sees mixed case.
        std::snprintf(text, sizeof text, "Part %07u %s", key, (i & 1) ? "copper pipe" : "Steel bracket");
        descs.emplace_back(text);
        std::snprintf(text, sizeof text, "C%07u", key);
        codes.emplace_back(text);
        // Only 500 distinct vendor names are spread across the 4096 slots.
        vendors.push_back(QByteArray("Vendor ") + QByteArray::number(i % 500));
    }
    const QByteArray cw("cw");
    t.beginBatch();
    for (int i = 0; i < recordCount; ++i) {
        t.clearBuffer();
        const unsigned key = (i * 2654435761u) % 1000003u;
        // DESC takes slot (i * 7919) mod 4096, while CODE takes slot i mod 4096. A record's
        // description and code therefore come from different slots: for example, i = 1 pairs
        // description slot 3823 with code slot 1.
        t.setBytes(desc, descs[(static_cast<unsigned>(i) * 7919u) % distinct]);
        t.setBytes(code, codes[i % distinct]);
        t.setInteger(type, i % 15);
        // The price comes from the key and ranges from 0.00 to 999.99.
        t.setNumber(price, (key % 100000) / 100.0);
        t.setNumber(weight, 0.25);
        t.setInteger(partId, 1000000 + i);
        t.setBytes(vendor, vendors[i % distinct]);
        t.setInteger(rn, i);
        t.setNumber(update, 757382400.125 + i);
        // No record is soft-deleted here; BM_Pack10PercentDeleted marks its own records with
        // markDeleted.
        t.setBoolean(deletedx, false);
        t.setBytes(typestr, cw);
        t.setBoolean(markup, true);
        t.append();
    }
    t.flush();
    t.close();
}

// The 1,000,000-record table, made once.
const QString& sample()
{
    // Static initialisation runs the lambda once, on the first call, so the million-record file is
    // written only once per run.
    static const QString name = [] {
        fill(QStringLiteral("parts.DBF"));
        return QStringLiteral("parts.DBF");
    }();
    return name;
}

// The same with DESC as C(30), for the tag on a 30-character field.
const QString& sample30()
{
    // Built on first use only, in the same way as sample().
    static const QString name = [] {
        fill(QStringLiteral("parts30.dbf"), 30);
        return QStringLiteral("parts30.dbf");
    }();
    return name;
}

void BM_Append(benchmark::State& state)
{
    for (auto _ : state)
        fill(QStringLiteral("append.dbf"));
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_RawRead(benchmark::State& state)
{
    const QString path = QDir(folder().path()).filePath(sample());
    // Reads in 1 MiB chunks and decodes nothing, which gives the floor for the scans.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        qint64 total = 0;
        // Stops when read returns 0 at end of file or -1 on error.
        for (qint64 n; (n = f.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
        // Bytes add up across iterations, so throughput is reported alongside records per second.
        state.SetBytesProcessed(state.bytes_processed() + total);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_ScanDecode(benchmark::State& state)
{
    Table t;
    t.open(folder().path(), sample());
    QString text;
    for (auto _ : state) {
        double sum = 0;
        qint64 chars = 0;
        // recordCount is asked for on every record; record numbers start at 1.
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            for (int f = 0; f < t.fieldCount(); ++f) {
                switch (t.fields()[f].type) {
                case FieldType::Character:
                    t.readText(f, text);
                    chars += text.size();
                    break;
                case FieldType::Numeric:
                    // Numeric fields with decimals are read as doubles, and those without decimals
                    // as integers.
                    sum += t.fields()[f].decimals ? t.number(f) : static_cast<double>(t.integer(f));
                    break;
                case FieldType::Logical:
                    sum += t.boolean(f);
                    break;
                default:
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// What a scan's consumer does with the values: every field used once.
struct Consumer {
    // Groups the field indices by type once, so use can touch each value without a type switch.
    // Any field that is neither Character nor Numeric goes to logicals, which in this layout means
    // only the Logical fields.
    explicit Consumer(const Table& t)
    {
        for (int f = 0; f < t.fieldCount(); ++f)
            (t.fields()[f].type == FieldType::Character ? texts
             : t.fields()[f].type == FieldType::Numeric ? numbers
                                                        : logicals)
                .push_back(f);
    }
    // Indexes values by field position f, the same positions the constructor collected.
    void use(const std::vector<FieldValue>& values)
    {
        for (int f : texts)
            chars += values[f].text.size();
        for (int f : numbers)
            sum += values[f].number;
        for (int f : logicals)
            sum += values[f].boolean;
    }
    std::vector<int> texts, numbers, logicals;
    double sum = 0;
    qint64 chars = 0;
};

// Every field of every record decoded once, one call per record.
void BM_ScanDecodeBatch(benchmark::State& state)
{
    Table t;
    t.open(folder().path(), sample());
    std::vector<FieldValue> values;
    Consumer consumer(t);
    for (auto _ : state) {
        // The count is read once here, unlike BM_ScanDecode, which asks for it on every record.
        const int count = t.recordCount();
        for (int r = 1; r <= count; ++r) {
            t.read(r);
            // Decodes every field of the current record into the same vector each time.
            t.readValues(values);
            consumer.use(values);
        }
    }
    benchmark::DoNotOptimize(consumer.sum);
    benchmark::DoNotOptimize(consumer.chars);
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// Records read in a random order, as a walk in index order does: the time per record.
void BM_ReadRandomRecord(benchmark::State& state)
{
    Table t;
    t.open(folder().path(), sample());
    // Every record number from 1 to recordCount appears once, shuffled with a fixed seed so each
    // run reads in the same order.
    std::vector<int> recnos(recordCount);
    for (int i = 0; i < recordCount; ++i)
        recnos[static_cast<size_t>(i)] = i + 1;
    std::shuffle(recnos.begin(), recnos.end(), std::mt19937(7));
    size_t next = 0;
    for (auto _ : state) {
        t.read(recnos[next]);
        benchmark::DoNotOptimize(t.isDeleted());
        // Wraps to the start after the millionth read, so the iteration count can exceed
        // recordCount.
        if (++next == recnos.size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Makes a fresh Table each iteration and opens it with timing paused, so only the order("DESC")
// call is timed.
void tagBuild(benchmark::State& state, const QString& table)
{
    for (auto _ : state) {
        state.PauseTiming();
        Table t;
        t.open(folder().path(), table);
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.order("DESC").data());
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_TagBuildUpper(benchmark::State& state)
{
    tagBuild(state, sample());
}

void BM_TagBuildUpperC30(benchmark::State& state)
{
    tagBuild(state, sample30());
}

void BM_Pack10PercentDeleted(benchmark::State& state)
{
    // Forces the one-time fill of the sample before the loop starts.
    sample();
    for (auto _ : state) {
        state.PauseTiming();
        // A new copy each iteration, because the previous pass has already packed pack.dbf.
        copyTable(folder().path(), sample(), folder().path(), "pack.dbf");
        {
            Table t;
            t.open(folder().path(), "pack.dbf", OpenMode::Exclusive);
            // Marks records 1, 11, 21 and so on as deleted, 100,000 of the 1,000,000. The Table is
            // destroyed at the end of the block, before packTable runs on the file.
            for (int r = 1; r <= recordCount; r += 10)
                t.markDeleted(r);
        }
        state.ResumeTiming();
        packTable(folder().path(), "pack.dbf");
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_SortInPlace(benchmark::State& state)
{
    sample();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass sorts a new copy, because the previous pass left sort.dbf already sorted.
        copyTable(folder().path(), sample(), folder().path(), "sort.dbf");
        state.ResumeTiming();
        // Field positions count from 0 in partsLayout.
        sortTable(folder().path(), "sort.dbf", {{9, false}, {3, true}}); // VENDOR up, PRICE down
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

} // namespace

// Fixed at 2 iterations because each one writes a million records. UseRealTime reports wall-clock
// time, which includes time spent waiting on the disk.
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanDecodeBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRandomRecord)->Unit(benchmark::kNanosecond)->UseRealTime();
BENCHMARK(BM_TagBuildUpper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TagBuildUpperC30)->Unit(benchmark::kMillisecond)->UseRealTime();
// Pack and sort run three iterations each, since every iteration also makes a full untimed copy of
// the file.
BENCHMARK(BM_Pack10PercentDeleted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SortInPlace)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
