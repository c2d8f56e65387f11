#include "lha_fixtures.h"
#include "platform/lha/crc16.h"
#include "platform/lha/lh5_decoder.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_reader.h"
#include "platform/lha/lha_writer.h"
#include "platform/os/published_file.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace costrel;
using namespace costrel::lha;

namespace {

std::uint16_t SlowCrc(const QByteArray& bytes)
{
    unsigned c = 0;
    for (const char ch : bytes) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    }
    return static_cast<std::uint16_t>(c);
}

std::uint16_t Crc(const QByteArray& bytes)
{
    return Crc16(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
}

QByteArray Decode(const std::vector<std::uint8_t>& packed, int size)
{
    QByteArray out(size, Qt::Uninitialized);
    DecodeLzh(packed.data(), packed.size(), 13, reinterpret_cast<std::uint8_t*>(out.data()), size);
    return out;
}

std::vector<std::uint8_t> Encode(const QByteArray& bytes, const Lh5Effort& effort = {})
{
    return CompressLh5(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size(), effort);
}

} // namespace

TEST(Crc16, MatchesTheCheckValueAndTheBitwiseDefinition)
{
    EXPECT_EQ(Crc(QByteArray("123456789")), 0xBB3D);
    const QByteArray noise = test::RandomBytes(1000, 7);
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 999})
        EXPECT_EQ(Crc(noise.left(n)), SlowCrc(noise.left(n))) << n;
    // Continuing from an earlier value is the same as one pass.
    const auto first = Crc16(reinterpret_cast<const std::uint8_t*>(noise.constData()), 333);
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(noise.constData()) + 333, 667, first), Crc(noise));
}

TEST(Lh5Codec, RoundTripsEveryKindOfInput)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray rising;
    for (int i = 0; i < 70000; ++i)
        rising += char(i * 7 + i / 256);
    const Case cases[] = {
        {"one byte", QByteArray("x")},
        {"three bytes", QByteArray("abc")},
        {"random 1 MiB", test::RandomBytes(1 << 20, 1)},
        {"run of one byte 1 MiB", QByteArray(1 << 20, 'A')},
        {"mixed 300 KiB", test::MixedBytes(300 * 1024, 2)},
        {"repeat at the window's edge",
         QByteArray(8192, 'q') + test::RandomBytes(5000, 3) + QByteArray(8192, 'q')},
        {"periodic", QByteArray("0123456789abcdef").repeated(20000)},
        {"rising", rising},
    };
    for (const Case& c : cases) {
        const auto packed = Encode(c.bytes);
        EXPECT_EQ(Decode(packed, c.bytes.size()), c.bytes) << c.what;
    }
    // The single-symbol and two-symbol table forms, and every effort setting.
    for (const Lh5Effort effort : {Lh5Effort{1, 3, 3}, Lh5Effort{}, Lh5Effort{4096, 256, 256}}) {
        const QByteArray bytes = test::MixedBytes(100000, 5);
        EXPECT_EQ(Decode(Encode(bytes, effort), bytes.size()), bytes);
    }
}

TEST(Lh5Codec, CompressesRepetitiveDataWell)
{
    EXPECT_LT(Encode(QByteArray(1 << 20, 'A')).size(), 2000u);
    const QByteArray mixed = test::MixedBytes(1 << 20, 9);
    EXPECT_LT(Encode(mixed).size(), std::size_t(mixed.size() / 2));
}

TEST(Lh5Codec, DamagedOrShortStreamsThrow)
{
    const QByteArray bytes = test::MixedBytes(200000, 4);
    auto packed = Encode(bytes);
    // Cut short: an error, never a read past the end.
    for (std::size_t keep :
         {std::size_t(0), std::size_t(1), std::size_t(5), packed.size() / 2, packed.size() - 40}) {
        std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + keep);
        EXPECT_THROW(Decode(cut, bytes.size()), LhaError) << keep;
    }
}

TEST(LhaArchive, RoundTripsThroughOurWriterAndReader)
{
    test::TempFolder folder;
    struct Case {
        QString name;
        QByteArray bytes;
        QByteArray method;
    };
    const Case cases[] = {
        // Compressed even when that does not pay: each file is read once, as it streams by.
        {"random.bin", test::RandomBytes(1 << 20, 11), "-lh5-"},
        {"run.bin", QByteArray(1 << 20, '\x55'), "-lh5-"},
        {"empty.dbf", QByteArray(), "-lh0-"},
        {"Mixed.DBF", test::MixedBytes(70000, 12), "-lh5-"},
        // Several segments, each compressed on its own thread, joined in one entry.
        {"large.dbf", test::MixedBytes(3300000, 13) + QByteArray(300000, ' '), "-lh5-"},
    };
    const QString archive = folder.file("backup.zip");
    {
        LhaWriter writer(archive);
        for (const Case& c : cases)
            writer.addFile(folder.write("in/" + c.name, c.bytes), c.name);
        writer.finish();
    }
    LhaReader reader(archive);
    ASSERT_EQ(reader.entries().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const LhaEntry& e = reader.entries()[i];
        EXPECT_EQ(e.name, cases[i].name);
        EXPECT_EQ(e.method, cases[i].method) << e.name.toStdString();
        EXPECT_EQ(e.crc, Crc(cases[i].bytes));
        EXPECT_EQ(reader.contents(e), cases[i].bytes);
    }
    QDir().mkpath(folder.file("out"));
    QStringList processed;
    reader.extractAll(folder.file("out"), [&](const QString& name) { processed << name; });
    EXPECT_EQ(processed, (QStringList{"random.bin", "run.bin", "empty.dbf", "Mixed.DBF", "large.dbf"}));
    for (const Case& c : cases) {
        QFile f(folder.file("out/" + c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
    }
    // Only the files: the private folder used while extracting is gone.
    EXPECT_EQ(
        QDir(folder.file("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

// With a caller that paints, the disk's waits are not the caller's: while a file is held before its
// rename (a disk that takes its time), the caller's thread goes on and is called between; it hears
// of each file put in place on its own thread, in order, and a failure reaches it as the reason.
TEST(LhaArchive, AnExtractionWithACallerThatPaintsWaitsForTheDiskOnAThreadOfItsOwn)
{
    test::TempFolder folder;
    const QString archive = folder.file("backup.zip");
    {
        LhaWriter writer(archive);
        writer.addData("first.dbf", test::MixedBytes(200000, 21), {});
        writer.addData("second.dbf", test::MixedBytes(50000, 22), {});
        writer.finish();
    }
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> betweens{0};
    std::atomic<bool> heldWhileCallerRan{false};
    os::PublishedFile::setStepHookForTests([&](os::PublishedFile::Step step) {
        if (step != os::PublishedFile::Step::Close || heldWhileCallerRan)
            return;
        // The first rename waits until the caller has been called several times more.
        const int seen = betweens;
        for (int i = 0; i < 2000 && betweens < seen + 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldWhileCallerRan = betweens >= seen + 5;
    });
    QDir().mkpath(folder.file("out"));
    QStringList told;
    bool toldOnCaller = true;
    LhaReader(archive).extractWanted(
        folder.file("out"), [](const QString&) { return true; },
        [&](const QString& name) {
            told << name;
            toldOnCaller = toldOnCaller && std::this_thread::get_id() == caller;
        },
        [&] { ++betweens; });
    os::PublishedFile::setStepHookForTests({});
    EXPECT_TRUE(heldWhileCallerRan);
    EXPECT_EQ(told, (QStringList{"first.dbf", "second.dbf"}));
    EXPECT_TRUE(toldOnCaller);
    QFile f(folder.file("out/second.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), test::MixedBytes(50000, 22));

    // A rename that fails: the reason comes to the caller, and nothing new is left.
    QDir(folder.file("again")).removeRecursively();
    QDir().mkpath(folder.file("again"));
    os::PublishedFile::setFailureHookForTests(
        [](os::PublishedFile::Step step) { return step == os::PublishedFile::Step::Rename; });
    QString reason;
    try {
        LhaReader(archive).extractWanted(
            folder.file("again"), [](const QString&) { return true; }, {}, [] {});
    } catch (const LhaError& e) {
        reason = e.text();
    }
    os::PublishedFile::setFailureHookForTests({});
    EXPECT_TRUE(reason.startsWith("Cannot put first.dbf into")) << reason.toStdString();
    EXPECT_TRUE(QDir(folder.file("again")).isEmpty());
}

// The stream of a large file is the same whatever the number of threads and the size of the pieces
// it is fed in; a file within one segment gives the same stream as compressing it whole.
TEST(Lh5Stream, SameStreamWhateverTheThreadsAndPieces)
{
    auto run = [](const QByteArray& bytes, int threads, int piece) {
        std::vector<std::uint8_t> out;
        Lh5Stream stream([&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); },
                         {}, threads);
        for (int at = 0; at < bytes.size(); at += piece) {
            const int n = std::min<int>(piece, static_cast<int>(bytes.size()) - at);
            stream.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at,
                        static_cast<std::size_t>(n));
        }
        stream.finish();
        EXPECT_EQ(stream.written(), out.size());
        return out;
    };
    const QByteArray large = test::MixedBytes(3000000, 31) + QByteArray(200000, '\0');
    const std::vector<std::uint8_t> one = run(large, 1, 1 << 20);
    EXPECT_EQ(run(large, 4, 4096), one);
    EXPECT_EQ(run(large, 0, 777777), one);
    EXPECT_EQ(Decode(one, static_cast<int>(large.size())), large);

    const QByteArray small = test::MixedBytes(500000, 32);
    EXPECT_EQ(run(small, 3, 1000), Encode(small));
}
