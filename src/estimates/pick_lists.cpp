#include "estimates/pick_lists.h"

#include "catalog/file_scan.h"
#include "estimates/estimate_item_index.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/stored_text.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace costrel::estimates {

namespace {

// The texts of a field, each once, in the order first met in the file; and the state of the file
// they were read from.
struct FieldTexts {
    dbf::FileStamp stamp;
    std::uint32_t counter = 0;
    QStringList texts;
};

// The distinct texts of a text field over the records of a file (deletion-flagged records left out;
// with skipSoftDeleted, also those whose DELETEDX is set). The stored bytes are looked at a block at
// a time and only a text not seen before is decoded: most values repeat (a catalog of 200,000 parts
// has a few hundred vendors).
QStringList readFieldTexts(dbf::Table& file, const char* field, bool skipSoftDeleted)
{
    const int value = file.field(field);
    const int valueAt = dbf::storedFieldOffset(file, value);
    const int width = file.fields()[static_cast<size_t>(value)].width;
    const int deletedAt = dbf::storedFieldOffset(file, file.field("DELETEDX"));
    const int length = file.recordLength();
    QSet<QByteArray> seen;
    QStringList texts;
    QString text;
    dbf::forEachStoredBlock(file, 1, file.recordCount(), [&](int first, int count, const char* bytes) {
        for (int i = 0; i < count; ++i) {
            const char* record = bytes + std::int64_t(i) * length;
            if (record[0] == '*' || (skipSoftDeleted && dbf::logicalIsTrue(record[deletedAt])))
                continue;
            const std::string_view stored = dbf::trimmedFieldRight(record + valueAt, width);
            const QByteArray key =
                QByteArray::fromRawData(stored.data(), static_cast<qsizetype>(stored.size()));
            if (seen.contains(key))
                continue;
            seen.insert(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
            dbf::loadStoredRecord(file, first + i, record);
            file.readText(value, text);
            texts.append(text);
        }
    });
    return texts;
}

// Adds a text field of every record of a file, as readFieldTexts() reads it. What was read is kept
// for as long as the file stays as it was (same stamp and change counter): the lists are filled again
// after every maintenance run and change of estimate, mostly from a catalog nobody changed.
void addFileField(PickListBuilder& list, const dataset::TableComponent& table, const char* field,
                  bool skipSoftDeleted)
{
    if (!table.isOpen())
        return;
    static QHash<QString, FieldTexts> kept;
    dbf::Table file = catalog::OpenFileOf(table);
    const QString key =
        file.filePath() + QLatin1Char('\n') + QLatin1String(field) + (skipSoftDeleted ? "\n1" : "\n0");
    const dbf::FileStamp stamp = dbf::fileStamp(file.filePath());
    FieldTexts& texts = kept[key];
    if (texts.stamp != stamp || texts.counter != file.changeCounter() || stamp.size < 0)
        texts = {stamp, file.changeCounter(), readFieldTexts(file, field, skipSoftDeleted)};
    for (const QString& text : texts.texts)
        list.add(text);
}

void addEstimateField(PickListBuilder& list, EstimateItemIndex& index, RecordId pid, const char* field)
{
    if (!index.walker() || !index.walker()->isOpen())
        return;
    const std::vector<int> records = index.recordsOf(pid);
    dbf::Table& file = index.walker()->engineTable();
    const int value = file.field(field);
    QString text;
    for (int recno : records) {
        file.read(recno);
        if (file.isDeleted())
            continue;
        file.readText(value, text);
        list.add(text);
    }
}

} // namespace

void PickListBuilder::add(const QString& value)
{
    // Most values repeat: look the untrimmed text up first, so that a repeat costs no copy.
    if (value.isEmpty() || seen_.contains(value))
        return;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    seen_.insert(value);
    if (trimmed.size() != value.size() && seen_.contains(trimmed))
        return;
    seen_.insert(trimmed);
    values_.append(trimmed);
}

QStringList EstimatorPickList(const dataset::TableComponent& estimators)
{
    PickListBuilder list;
    addFileField(list, estimators, "NAME", true);
    return list.values();
}

QStringList EstimateRowPickList(EstimateItemIndex& index, RecordId pid, const char* field)
{
    PickListBuilder list;
    addEstimateField(list, index, pid, field);
    return list.values();
}

QStringList VendorPickList(const dataset::TableComponent& parts, const dataset::TableComponent& labor,
                           EstimateItemIndex& index, RecordId pid)
{
    PickListBuilder list;
    addFileField(list, parts, "VENDOR", false);
    addFileField(list, labor, "SUBC", false);
    addEstimateField(list, index, pid, "VENDOR");
    return list.values();
}

} // namespace costrel::estimates
