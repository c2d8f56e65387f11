// Archives built by hand to attack the reader: it must refuse them before writing anything, and a
// damaged entry must leave the target folder as it was.
#include "lha_fixtures.h"
#include "platform/lha/crc16.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_header.h"
#include "platform/lha/lha_reader.h"
#include "platform/lha/lha_writer.h"
#include "platform/os/published_file.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace costrel;
using namespace costrel::lha;

namespace {

// One stored entry with a level 2 header.
QByteArray StoredEntry(const QByteArray& name, const QByteArray& bytes, const QByteArray& method = "-lh0-")
{
    EntryHeader h;
    h.name = name;
    h.method = method;
    h.compressedSize = h.originalSize = static_cast<std::uint32_t>(bytes.size());
    h.crc = Crc16(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    return BuildLevel2Header(h) + bytes;
}

// One stored entry with a level 0 header, as old DOS archivers wrote them (folders with "\").
QByteArray Level0Entry(const QByteArray& name, const QByteArray& bytes)
{
    QByteArray h;
    auto put16 = [&h](unsigned v) { h += char(v & 0xFF), h += char(v >> 8); };
    h += "--";
    h += "-lh0-";
    put16(bytes.size()), put16(0);
    put16(bytes.size()), put16(0);
    put16(0), put16(0x5A21); // a DOS date and time
    h += char(0x20);
    h += char(0);
    h += char(name.size());
    h += name;
    put16(Crc16(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
    h[0] = char(h.size() - 2);
    unsigned sum = 0;
    for (int i = 2; i < h.size(); ++i)
        sum += static_cast<unsigned char>(h[i]);
    h[1] = char(sum & 0xFF);
    return h + bytes;
}

QStringList Contents(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(LhaHostile, UnsafeEntriesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        QByteArray archive;
        const char* reason;
    };
    const QByteArray good = StoredEntry("good.txt", "fine");
    const Case cases[] = {
        {"parent folders", good + StoredEntry("..\\..\\evil.txt", "x"), "folder"},
        {"parent folders, level 0", good + Level0Entry("..\\..\\evil.txt", "x"), "folder"},
        {"sub folder", good + StoredEntry("sub\\inner.txt", "x"), "folder"},
        {"forward slash", good + Level0Entry("sub/inner.txt", "x"), "folder"},
        {"absolute", good + StoredEntry("/abs", "x"), "folder"},
        {"drive prefix", good + StoredEntry("C:x", "x"), "drive"},
        {"empty name", good + StoredEntry("", "x"), "no name"},
        {"dot", good + StoredEntry(".", "x"), "folder"},
        {"dot dot", good + StoredEntry("..", "x"), "folder"},
        {"control byte", good + StoredEntry("bell\x07.txt", "x"), "control"},
        {"duplicate in other case", good + StoredEntry("GOOD.TXT", "x"), "more than once"},
        {"directory entry", good + StoredEntry("folder", "", "-lhd-"), "folder"},
        {"unknown method", good + StoredEntry("packed.bin", "x", "-lz5-"), "not supported"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        QFile f(folder.file("hostile.lzh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.archive + '\0');
        f.close();
        QDir().mkpath(folder.file("target"));
        try {
            LhaReader reader(folder.file("hostile.lzh"));
            reader.extractAll(folder.file("target"));
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const LhaError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.reason)))
                << c.what << ": " << e.text().toStdString();
        }
        EXPECT_TRUE(Contents(folder.file("target")).isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(folder.file("evil.txt"))) << c.what;
    }
}

TEST(LhaHostile, TheWriterRefusesNamesTheReaderWouldRefuse)
{
    test::TempFolder folder;
    LhaWriter writer(folder.file("a.lzh"));
    for (const char* name : {"", "sub/x", "..", "a\\b", "C:x"})
        EXPECT_THROW(writer.addData(QString::fromLatin1(name), "x", {}), LhaError) << name;
}

TEST(LhaHostile, DamagedOrTruncatedDataLeavesTheTargetAsItWas)
{
    test::TempFolder folder;
    const QByteArray first = test::MixedBytes(40000, 31), second = test::MixedBytes(90000, 32);
    {
        LhaWriter writer(folder.file("sound.lzh"));
        writer.addData("first.dbf", first, {});
        writer.addData("second.dbf", second, {});
        writer.finish();
    }
    QFile sound(folder.file("sound.lzh"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray bytes = sound.readAll();
    const int secondData = bytes.size() - 2000; // inside the second entry's data

    struct Case {
        const char* what;
        QByteArray archive;
    };
    QByteArray flipped = bytes;
    flipped[secondData] = char(flipped[secondData] ^ 0x10);
    QByteArray flippedFirst = bytes;
    flippedFirst[200] = char(flippedFirst[200] ^ 0x01);
    const Case cases[] = {
        {"flipped byte in the last entry", flipped},
        {"flipped byte in the first entry", flippedFirst},
        {"cut inside the last entry", bytes.left(secondData)},
        {"cut inside a header", bytes.left(10)},
        {"cut one byte short", bytes.left(bytes.size() - 2)},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString archive = folder.file("damaged.lzh");
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.archive);
        f.close();
        const QString target = folder.file("target");
        QDir(target).removeRecursively();
        folder.write("target/first.dbf", "the live table");
        bool threw = false;
        try {
            LhaReader reader(archive);
            reader.extractAll(target);
        } catch (const LhaError&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << c.what;
        EXPECT_EQ(Contents(target), QStringList{"first.dbf"}) << c.what;
        QFile kept(target + "/first.dbf");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the live table")) << c.what;
    }
}

// Another program cuts the archive short while it is being extracted (its pages past the new end
// are gone from the map): the extraction fails with that reason, no staging folder is left and the
// target keeps what it had. Cut inside the first entry, between the entries and inside the last one.
TEST(LhaHostile, AnArchiveCutWhileItIsReadFailsWithItsReason)
{
    test::TempFolder folder;
    const QByteArray first = test::MixedBytes(300000, 41), second = test::MixedBytes(900000, 42);
    const QString sound = folder.file("sound.lzh");
    {
        LhaWriter writer(sound);
        writer.addData("first.dbf", first, {});
        writer.addData("second.dbf", second, {});
        writer.finish();
    }
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // An entry read after the cut lies wholly in pages gone from the map.
    {
        const QString archive = folder.file("cut.lzh");
        ASSERT_TRUE(QFile::copy(sound, archive));
        LhaReader reader(archive);
        QFile::resize(archive, 100);
        try {
            reader.contents(reader.entries().back());
            ADD_FAILURE() << "read";
        } catch (const LhaError& e) {
            EXPECT_TRUE(e.text().contains("became shorter while it was read")) << e.text().toStdString();
        }
    }
    // Cut once the reader has read the directory (0), or after the first entry is decoded (1): when
    // the second file is made. The extraction runs aside, as a window's restore does.
    for (const int piece : {0, 1}) {
        for (const qint64 keep : {qint64(100), qint64(bytes.size() / 3), qint64(bytes.size() - 5000)}) {
            SCOPED_TRACE(testing::Message() << "cut to " << keep << " after piece " << piece);
            const QString archive = folder.file("cut.lzh");
            QFile::remove(archive);
            ASSERT_TRUE(QFile::copy(sound, archive));
            const QString target = folder.file("target");
            QDir(target).removeRecursively();
            folder.write("target/first.dbf", "the live table");
            int made = 0;
            os::PublishedFile::setStepHookForTests([&](os::PublishedFile::Step step) {
                if (step == os::PublishedFile::Step::Create && ++made == 2 && piece == 1)
                    QFile::resize(archive, keep);
            });
            QString reason;
            try {
                LhaReader reader(archive);
                if (piece == 0)
                    QFile::resize(archive, keep);
                reader.extractWanted(
                    target, [](const QString&) { return true; }, {}, [] {});
            } catch (const LhaError& e) {
                reason = e.text();
            }
            os::PublishedFile::setStepHookForTests({});
            EXPECT_TRUE(reason.contains("became shorter while it was read")) << reason.toStdString();
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"first.dbf"});
            QFile live(folder.file("target/first.dbf"));
            ASSERT_TRUE(live.open(QIODevice::ReadOnly));
            EXPECT_EQ(live.readAll(), "the live table");
        }
    }
}

// A named pipe, a device or a folder where an archive or a file to archive is expected is refused
// with a reason that names it; neither the reader nor the writer waits on the pipe.
TEST(LhaHostile, AnArchiveOrAFileToArchiveThatIsNoFileIsRefusedWithoutWaiting)
{
    test::TempFolder folder;
    test::PipeInPlace archivePipe(folder.file("backup.lzh"));
    test::PipeInPlace sourcePipe(folder.file("parts.DBF"));
    ASSERT_TRUE(archivePipe.made() && sourcePipe.made());
    QDir(folder.path()).mkdir("folder.lzh");
    for (const QString& path : {folder.file("backup.lzh"), folder.file("folder.lzh"), QString("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            LhaReader reader(path);
            ADD_FAILURE() << "opened";
        } catch (const LhaError& e) {
            const QString kind = path.endsWith("backup.lzh") ? "a named pipe"
                                 : path.endsWith(".lzh")     ? "a folder"
                                                             : "a device";
            EXPECT_EQ(e.text(), "Cannot open the archive " + path + ": " + kind + ", not a file");
        }
    }
    LhaWriter writer(folder.file("out.lzh"));
    try {
        writer.addFile(folder.file("parts.DBF"), "parts.DBF");
        ADD_FAILURE() << "archived";
    } catch (const LhaError& e) {
        EXPECT_EQ(e.text(), "Cannot read " + folder.file("parts.DBF") + ": a named pipe, not a file");
    }
    EXPECT_FALSE(archivePipe.waitedOn());
    EXPECT_FALSE(sourcePipe.waitedOn());
}
