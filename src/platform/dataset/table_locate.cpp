#include "platform/dataset/dataset_error.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/same_file_aside.h"
#include "platform/dataset/table_caches.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/stored_text.h"

#include <algorithm>
#include <cmath>

namespace costrel::dataset {

namespace {

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

bool isFractional(const QVariant& key)
{
    if (key.typeId() != QMetaType::Double && key.typeId() != QMetaType::Float)
        return false;
    double value = key.toDouble();
    return value != std::floor(value);
}

} // namespace

void TableComponent::dropCaches()
{
    locateCache_.reset();
}

// The record to compare must be in the engine's buffer.
bool TableComponent::keyMatches(int field, const QVariant& key, LocateOptions options) const
{
    const FieldInfo& info = fields_.at(field);
    bool blank = table_.isBlank(field);
    switch (info.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        QString stored = blank ? QString() : table_.text(field);
        QString wanted = key.isNull() ? QString() : withoutTrailingBlanks(key.toString());
        Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.partialKey)
            return stored.startsWith(wanted, cs);
        return stored.compare(wanted, cs) == 0;
    }
    case FieldKind::Integer:
        if (key.isNull())
            return blank;
        if (blank)
            return false;
        if (isFractional(key))
            return table_.number(field) == key.toDouble();
        {
            bool ok = false;
            std::int64_t wanted = key.typeId() == QMetaType::Double || key.typeId() == QMetaType::Float
                                      ? std::llround(key.toDouble())
                                      : key.toLongLong(&ok);
            if (key.typeId() == QMetaType::Double || key.typeId() == QMetaType::Float)
                ok = true;
            return ok && table_.integer(field) == wanted;
        }
    case FieldKind::Float: {
        if (key.isNull())
            return blank;
        if (blank)
            return false;
        // Compare as stored: a key that would be written as the field's value matches it, so an
        // amount finds the record it was stored in.
        double scale = std::pow(10.0, info.decimals);
        return std::llround(table_.number(field) * scale) == std::llround(key.toDouble() * scale);
    }
    case FieldKind::Logical:
        return (!blank && table_.boolean(field)) == (!key.isNull() && key.toBool());
    case FieldKind::Date:
        if (key.isNull() || !key.toDate().isValid())
            return blank;
        return !blank && table_.date(field) == key.toDate();
    case FieldKind::Binary:
        return (blank ? QByteArray() : table_.bytes(field)) == key.toByteArray();
    }
    return false;
}

// Visits the visible rows with their records loaded: in row order for the natural order (stopping when the
// visitor returns false), in file order for a tag order, where reading in row order would jump about the
// file.
template <typename Visit> void TableComponent::visitRows(Visit visit)
{
    if (indexName_.isEmpty()) {
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
            table_.read(rows_[static_cast<size_t>(row)]);
            if (!visit(row))
                return;
        }
        return;
    }
    std::vector<std::pair<int, int>> byRecord; // record, row
    byRecord.reserve(rows_.size());
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        byRecord.emplace_back(rows_[static_cast<size_t>(row)], row);
    std::sort(byRecord.begin(), byRecord.end());
    for (const auto& [recno, row] : byRecord) {
        table_.read(recno);
        visit(row);
    }
}

namespace {

// The keys of a whole-number field in records 1 to `records` of a file, read in blocks of stored records
// (a few bytes of each looked at), handed with the row that shows each record (rowOf, by record).
template <typename Keep>
void keysByRow(dbf::Table& file, int field, int records, const std::vector<int>& rowOf, Keep keep)
{
    const dbf::FieldDef& def = file.fields()[static_cast<size_t>(field)];
    const int offset = dbf::storedFieldOffset(file, field);
    const int length = file.recordLength();
    dbf::forEachStoredBlock(file, 1, records, [&](int first, int count, const char* bytes) {
        for (int i = 0; i < count; ++i) {
            const int row = rowOf[static_cast<size_t>(first + i)];
            double unused = 0;
            std::int64_t key = 0;
            if (row >= 0 && dbf::decodeNumericIn(bytes + std::ptrdiff_t(i) * length, offset, def.width,
                                                 def.decimals, unused, key))
                keep(key, row);
        }
    });
}

// Every whole-number key of records first..last, deleted records included, a few bytes of each
// looked at in blocks of stored records.
void integerKeysOf(dbf::Table& file, int field, int first, int last, std::unordered_set<std::int64_t>& into)
{
    if (first > last)
        return;
    const dbf::FieldDef& def = file.fields()[static_cast<size_t>(field)];
    const int offset = dbf::storedFieldOffset(file, field);
    const int length = file.recordLength();
    into.reserve(into.size() + static_cast<size_t>(last - first + 1));
    dbf::forEachStoredBlock(file, first, last, [&](int, int blockCount, const char* bytes) {
        for (int i = 0; i < blockCount; ++i) {
            double unused = 0;
            std::int64_t key = 0;
            if (dbf::decodeNumericIn(bytes + std::ptrdiff_t(i) * length, offset, def.width, def.decimals,
                                     unused, key))
                into.insert(key);
        }
    });
}

} // namespace

// Every visible row's key of a whole-number field, the first row of each key kept. A view of most of
// a large file is read in blocks of stored records, a few bytes of each looked at; a view of a few of
// its records reads just those. Where the rows are read aside (RowReadsAside), a large file is read by
// an open of its own on another thread while the window paints, as a read in place would read it.
void TableComponent::cacheIntegerKeys(int field)
{
    auto cache = std::make_unique<LocateCache>();
    cache->field = field;
    auto keep = [&cache](std::int64_t key, int row) { cache->keepInteger(key, row); };
    const int records = table_.recordCount();
    if (rows_.size() * 8 < static_cast<size_t>(records)) {
        visitRows([&](int row) {
            if (!table_.isBlank(field))
                keep(table_.integer(field), row);
            return true;
        });
        cache->sealIntegers();
        locateCache_ = std::move(cache);
        return;
    }
    std::vector<int> rowOf(static_cast<size_t>(records) + 1, -1);
    for (size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row] >= 1 && rows_[row] <= records)
            rowOf[static_cast<size_t>(rows_[row])] = static_cast<int>(row);
    cache->integers.reserve(rows_.size());
    const std::function<void()>& between = RowReadsAside::between();
    if (between && largeFile() && table_.mode() != dbf::OpenMode::Exclusive) {
        const int builds = rowBuilds_;
        const size_t rows = rows_.size();
        bool taken = false;
        try {
            taken = readSameFileAside(
                table_, records,
                [&](dbf::Table& file) {
                    keysByRow(file, field, records, rowOf, keep);
                    cache->sealIntegers();
                },
                between);
        } catch (const dbf::DbfError&) {
            taken = false; // read in place below, which tells what is wrong
        }
        if (builds != rowBuilds_ || rows != rows_.size())
            return cacheIntegerKeys(field); // the rows were built again while the window painted
        if (taken) {
            locateCache_ = std::move(cache);
            return;
        }
        cache->integers.clear();
    }
    keysByRow(table_, field, records, rowOf, keep);
    cache->sealIntegers();
    locateCache_ = std::move(cache);
}

bool TableComponent::locatesWithoutPass(const QString& fieldName) const
{
    if (!isOpen() || !largeFile())
        return true;
    if (rowsDeferred_)
        return false;
    if (rows_.size() * 8 < static_cast<size_t>(table_.recordCount()))
        return true; // the few records shown are read one by one
    const int index = fieldIndex(fieldName);
    return locateCache_ && locateCache_->field == index;
}

int TableComponent::findRow(const std::vector<int>& fieldNumbers, const QVariantList& values,
                            LocateOptions options)
{
    int field = fieldNumbers.front();
    FieldKind kind = fields_.at(field).kind;
    const bool oneKey = fieldNumbers.size() == 1 && !values.front().isNull();
    // A part of a key and its case matter only to text: a whole number is found among the kept keys
    // whatever the options say.
    bool cacheable = oneKey && (kind != FieldKind::Text || (!options.partialKey && !options.caseInsensitive));
    if (cacheable && kind == FieldKind::Integer && !isFractional(values.front())) {
        if (!locateCache_ || locateCache_->field != field)
            cacheIntegerKeys(field);
        const QVariant& key = values.front();
        bool ok = true;
        std::int64_t wanted = key.typeId() == QMetaType::Double || key.typeId() == QMetaType::Float
                                  ? std::llround(key.toDouble())
                                  : key.toLongLong(&ok);
        if (!ok) // a key that is no number finds nothing, not the records holding 0
            return -1;
        return locateCache_->rowOfInteger(wanted);
    }
    if (cacheable && kind == FieldKind::Text) {
        if (!locateCache_ || locateCache_->field != field) {
            locateCache_ = std::make_unique<LocateCache>();
            locateCache_->field = field;
            visitRows([&](int row) {
                QString key = table_.isBlank(field) ? QString() : table_.text(field);
                auto it = locateCache_->texts.find(key);
                if (it == locateCache_->texts.end())
                    locateCache_->texts.insert(key, row);
                else if (row < it.value())
                    it.value() = row;
                return true;
            });
        }
        auto it = locateCache_->texts.constFind(withoutTrailingBlanks(values.front().toString()));
        return it == locateCache_->texts.constEnd() ? -1 : it.value();
    }
    int found = -1;
    visitRows([&](int row) {
        if (found >= 0 && row > found)
            return true;
        bool all = true;
        for (size_t i = 0; i < fieldNumbers.size() && all; ++i)
            all = keyMatches(fieldNumbers[i], values[static_cast<qsizetype>(i)], options);
        if (all)
            found = found < 0 ? row : std::min(found, row);
        return found < 0;
    });
    return found;
}

bool TableComponent::locate(const QString& fieldNames, const QVariantList& values, LocateOptions options)
{
    requireOpen();
    ensureRows();
    std::vector<int> fieldNumbers;
    for (const QString& name : fieldNames.split(u';', Qt::SkipEmptyParts)) {
        int index = field(name.trimmed());
        if (index >= tableFieldCount_)
            throw DataSetError(DataSetErrorCode::FieldNotFound,
                               QStringLiteral("%1 is calculated and cannot be searched").arg(name));
        fieldNumbers.push_back(index);
    }
    if (fieldNumbers.empty() || static_cast<qsizetype>(fieldNumbers.size()) != values.size())
        throw DataSetError(DataSetErrorCode::WrongType,
                           QStringLiteral("Locate on %1 needs one value per field").arg(fieldNames));
    checkBrowseMode();
    int row = findRow(fieldNumbers, values, options);
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

bool TableComponent::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    return locate(fieldName, QVariantList{value}, options);
}

bool TableComponent::moveToRecord(int recno)
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    const int row = positionOf(recno, pos_);
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

bool TableComponent::keyExistsInFile(const QString& name, const QVariant& value)
{
    int index = field(name);
    if (index >= tableFieldCount_)
        throw DataSetError(DataSetErrorCode::FieldNotFound, name);
    FieldKind kind = fields_.at(index).kind;
    if (kind != FieldKind::Integer && kind != FieldKind::Text)
        throw DataSetError(
            DataSetErrorCode::WrongType,
            QStringLiteral("%1 is not a key field (number without decimals or text)").arg(name));
    table_.refresh();
    std::uint32_t counter = table_.changeCounter();
    int count = table_.recordCount();
    // Every change moves the counter by one. When it moved by exactly the number of new records,
    // nothing but appends happened and only those need reading; any other change may have written
    // a key into a stored record, so the whole file is read again.
    bool onlyAppends = fileKeys_ && count >= fileKeys_->scanned &&
                       counter - fileKeys_->counter == static_cast<std::uint32_t>(count - fileKeys_->scanned);
    if (!fileKeys_ || fileKeys_->field != index || !onlyAppends) {
        fileKeys_ = std::make_unique<FileKeyCache>();
        fileKeys_->field = index;
        fileKeys_->counter = counter + 1; // forces the first scan
    }
    if (fileKeys_->counter != counter || fileKeys_->scanned < count) {
        const FileKeyCache* reading = fileKeys_.get();
        readFileKeys(index, kind, count);
        if (fileKeys_.get() != reading) {
            // Closed, or its keys dropped, while the window painted during a read aside: looked for
            // afresh in the file as it is now.
            requireOpen();
            return keyExistsInFile(name, value);
        }
        fileKeys_->scanned = count;
        fileKeys_->counter = counter;
    }
    if (value.isNull())
        return false;
    if (kind == FieldKind::Integer)
        return fileKeys_->integers.count(value.toLongLong()) != 0;
    return fileKeys_->texts.contains(withoutTrailingBlanks(value.toString()));
}

// The keys of the records after those already kept, up to `count`, into the kept keys; nothing when
// the kept keys were dropped meanwhile.
void TableComponent::readFileKeys(int field, FieldKind kind, int count)
{
    const FileKeyCache* reading = fileKeys_.get();
    if (kind == FieldKind::Integer && readFileKeysAside(field, count))
        return;
    if (fileKeys_.get() != reading)
        return; // the caller looks for the key afresh
    FileKeyCache& keys = *fileKeys_;
    if (kind == FieldKind::Integer) {
        integerKeysOf(table_, field, keys.scanned + 1, count, keys.integers);
        return;
    }
    for (int recno = keys.scanned + 1; recno <= count; ++recno) {
        table_.read(recno);
        if (!table_.isBlank(field))
            keys.texts.insert(table_.text(field));
    }
}

// The whole-number keys read by another open of the file on another thread, so that the window
// paints meanwhile; false when they are to be read in place: no reads aside here, a file too small
// to be worth a thread, or a file replaced or cut short since this table opened it (the read in place
// tells what is wrong with the file).
bool TableComponent::readFileKeysAside(int field, int count)
{
    const std::function<void()>& between = RowReadsAside::between();
    const int from = fileKeys_->scanned + 1;
    constexpr std::int64_t smallest = std::int64_t(64) << 10;
    if (!between || table_.mode() == dbf::OpenMode::Exclusive ||
        std::int64_t(count - from + 1) * table_.recordLength() < smallest)
        return false;
    const FileKeyCache* reading = fileKeys_.get();
    std::unordered_set<std::int64_t> read;
    bool taken = false;
    try {
        taken = readSameFileAside(
            table_, count, [&](dbf::Table& file) { integerKeysOf(file, field, from, count, read); }, between);
    } catch (const dbf::DbfError&) {
        return false;
    }
    // Closed, or its keys dropped, while the window painted: the caller's keys are no longer these.
    if (!taken || fileKeys_.get() != reading || fileKeys_->scanned != from - 1)
        return false;
    if (from == 1)
        fileKeys_->integers.swap(read);
    else
        fileKeys_->integers.insert(read.begin(), read.end());
    return true;
}

} // namespace costrel::dataset
