// Feeds damaged .dbt files to the table engine behind a sound .dbf: the first bytes of the input pick
// the blocks the records point to (and the memo kind), the rest is the .dbt. Every value is read, one is
// written and the table is packed. Any outcome but a DbfError is a fault.
#include "command_line.h"
#include "platform/dbf/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace costrel::dbf;

namespace {

constexpr int recordCount = 4;

void writeFile(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(data, static_cast<qint64>(size));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

// A table with a memo and a binary field and four records, made once; its bytes are the template.
struct Template {
    QTemporaryDir dir;
    QByteArray dbf;
    int headerLength = 0;
    int recordLength = 0;
    int memoOffset = 0;
    int binaryOffset = 0;
    Template()
    {
        createTable(dir.path(), "t",
                    TableDef{{{"ID", FieldType::Numeric, 4, 0},
                              {"NOTE", FieldType::Memo, 10, 0},
                              {"LOGO", FieldType::Binary, 10, 0}},
                             {}});
        Table t;
        t.open(dir.path(), "t");
        for (int i = 0; i < recordCount; ++i) {
            t.clearBuffer();
            t.setInteger("ID", i);
            t.append();
        }
        headerLength = 32 + 3 * 32 + 1;
        recordLength = t.recordLength();
        memoOffset = 1 + 4;
        binaryOffset = memoOffset + 10;
        t.close();
        dbf = readFile(QDir(dir.path()).filePath("t.dbf"));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    costrel::fuzz::readCommandLine(*argc, *argv,
                                   "Feeds damaged .dbt files behind a sound .dbf to the table engine; any "
                                   "failure but a DbfError\nis a fault.");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Template base;
    static QTemporaryDir work;
    constexpr size_t pointerBytes = 2 * recordCount;
    if (size < pointerBytes)
        return 0;
    QByteArray dbf = base.dbf;
    // The lowest bit of the first byte makes the table dBASE III, whose memos are text ended by 1A.
    if (data[0] & 1)
        dbf[0] = static_cast<char>(0x83);
    for (int r = 0; r < recordCount; ++r) {
        for (int k = 0; k < 2; ++k) {
            // 0 leaves the field blank; other values point to blocks, a few far beyond any file.
            const unsigned v = data[2 * r + k];
            const std::string digits = v == 0 ? std::string() : std::to_string(v < 250 ? v : v * 1000003u);
            char* p = dbf.data() + base.headerLength + r * base.recordLength +
                      (k == 0 ? base.memoOffset : base.binaryOffset);
            std::memset(p, ' ', 10);
            std::memcpy(p + 10 - digits.size(), digits.data(), digits.size());
        }
    }
    const QString folder = work.path();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(QDir(folder).filePath(name));
    writeFile(QDir(folder).filePath("t.dbf"), dbf.constData(), static_cast<size_t>(dbf.size()));
    writeFile(QDir(folder).filePath("t.dbt"), reinterpret_cast<const char*>(data + pointerBytes),
              size - pointerBytes);
    try {
        Table t;
        t.open(folder, "t");
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            for (const char* f : {"NOTE", "LOGO"}) {
                (void)t.isBlank(f);
                (void)t.bytes(f);
                (void)t.text(f);
            }
        }
        t.read(1);
        t.setBytes("NOTE", QByteArray("new value\0with nul", 18));
        t.write();
        t.read(1);
        if (t.bytes("NOTE") != QByteArray("new value\0with nul", 18))
            std::abort();
        t.markDeleted(2);
        t.close();
        packTable(folder, "t");
    } catch (const DbfError&) {
    }
    return 0;
}
