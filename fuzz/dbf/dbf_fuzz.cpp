// The input is split into a .dbf and a .dbt (first two bytes: length of the .dbf part); the table is
// opened, every record read with every field decoded, one tag order built and the table packed.
// Any outcome but a DbfError is a fault.
#include "command_line.h"
#include "platform/dbf/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace costrel::dbf;

namespace {

// Aborts when the file cannot be opened, so the run stops instead of going on to test files that
// were never written.
void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    costrel::fuzz::readCommandLine(*argc, *argv,
                                   "Feeds damaged .dbf/.dbt pairs (the first two bytes give the .dbf part's "
                                   "length) to the\ntable engine; any failure but a DbfError is a fault.");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder serves the whole fuzzing run; it is emptied before each input rather than made
    // anew.
    static QTemporaryDir dir;
    // Fewer than two bytes leave no length prefix, so the input is passed over.
    if (size < 2)
        return 0;
    // The length is little-endian and capped at what follows it: bytes 0x10 0x00 in a 10-byte
    // input ask for 16, get 8, and the .dbt part is empty.
    const size_t dbfSize = std::min<size_t>(size - 2, static_cast<size_t>(data[0] | (data[1] << 8)));
    const QString folder = dir.path();
    // Removes what the last input left, such as files written by addTag or packing, so no input
    // sees another's files.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(QDir(folder).filePath(name));
    writeFile(QDir(folder).filePath("f.dbf"), data + 2, dbfSize);
    writeFile(QDir(folder).filePath("f.dbt"), data + 2 + dbfSize, size - 2 - dbfSize);
    // A tag catalogue of its header alone; 15 is that text's length.
    writeFile(QDir(folder).filePath("f.ctg"), reinterpret_cast<const uint8_t*>("COSTREL TAGS 1\n"), 15);
    try {
        Table t;
        t.open(folder, "f");
        QString text;
        // At most 1000 records are read, which keeps one input's time bounded.
        for (int r = 1; r <= t.recordCount() && r <= 1000; ++r) {
            t.read(r);
            for (int f = 0; f < t.fieldCount(); ++f) {
                (void)t.isBlank(f);
                (void)t.value(f);
                t.readText(f, text);
            }
        }
        // The field list is kept before close, since the exclusive open below needs the first
        // table closed.
        const std::vector<FieldDef> fields = t.fields();
        t.close();
        // Only the first field that is neither memo nor binary gets a tag, hence the break.
        for (const FieldDef& field : fields)
            if (field.type != FieldType::Memo && field.type != FieldType::Binary) {
                Table e;
                e.open(folder, "f", OpenMode::Exclusive);
                const bool text = field.type == FieldType::Character;
                e.addTag(TagDef{"K", text ? "UPPER(" + field.name + ")" : field.name, !text});
                (void)e.order("K");
                (void)e.seek("K", QStringLiteral("A"));
                e.close();
                break;
            }
        if (dbfSize < 64 * 1024)
            packTable(folder, "f");
    } catch (const DbfError&) {
    }
    return 0;
}
