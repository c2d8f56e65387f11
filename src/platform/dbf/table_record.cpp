// The record buffer of Table: reading and writing field values, append, delete, record locks.

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/number_fit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/write_journal.h"
#include "platform/money/cents.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace costrel::dbf {

namespace {

// Small enough that one block's write does not hold the window long when the disk is busy.
constexpr size_t appendFlushBytes = 1024 * 1024;
// Bytes of the map touched by reads in place after which its pages are given back: small beside a
// large file, so that a pass over it or a find's matches hold about the same whatever its size.
constexpr std::int64_t residentReadBytes = 8 * 1024 * 1024;
// A fault in a file's map maps the pages around it too (Linux maps 64 KB that lie in the page cache):
// the map is counted in pieces of this size.
constexpr std::int64_t mapPieceBytes = 64 * 1024;

// Reads by call found this many times in a row in or next to the piece before go back to the map.
constexpr int nearReadsBackToMap = 64;

// A pass over a large file would otherwise keep every page it read in place resident in this process.
// Pieces are counted, not records: reads scattered over the file (a find's matches put in tag order)
// make a piece resident each, while a pass in file order makes each piece resident once. Only the
// part of the file read since the last release is given back.
//
// Scattered reads found so (fewer than two to a piece) go by call from then on: a piece faulted in for
// one record and given back soon after costs far more than the call, and each giving back stops every
// thread of this process that runs on another processor (the window's too) to flush its mappings.
void CountReadInPlace(TableAccess::Impl& t, int recno)
{
    const std::int64_t at = t.recordOffset(recno);
    const std::int64_t first = at / mapPieceBytes, last = (at + t.header.recordLength - 1) / mapPieceBytes;
    t.mappedPieces += last - first + (first == t.lastMappedPiece ? 0 : 1);
    t.lastMappedPiece = last;
    t.mappedFrom = std::min(t.mappedFrom, first);
    t.mappedTo = std::max(t.mappedTo, last + 1);
    ++t.readsInPlace;
    if (t.mappedPieces >= residentReadBytes / mapPieceBytes) {
        t.view.releaseResident(t.mappedFrom * mapPieceBytes, t.mappedTo * mapPieceBytes);
        t.scattered = t.readsInPlace < 2 * t.mappedPieces;
        t.nearReadsInARow = 0;
        t.readsInPlace = 0;
        t.mappedPieces = 0;
        t.lastMappedPiece = -1;
        t.mappedFrom = std::numeric_limits<std::int64_t>::max();
        t.mappedTo = 0;
    }
}

// Whether record recno is read by a call: while reads are scattered, until enough of them in a row lie
// next to each other again. Such a read leaves the map's pages untouched.
bool ReadsByCall(TableAccess::Impl& t, int recno)
{
    if (!t.scattered || recno < 1 || recno > t.flushedCount)
        return false;
    const std::int64_t at = t.recordOffset(recno);
    const std::int64_t first = at / mapPieceBytes, last = (at + t.header.recordLength - 1) / mapPieceBytes;
    const bool near =
        t.lastMappedPiece >= 0 && first >= t.lastMappedPiece - 1 && first <= t.lastMappedPiece + 1;
    t.lastMappedPiece = last;
    t.nearReadsInARow = near ? t.nearReadsInARow + 1 : 0;
    if (t.nearReadsInARow < nearReadsBackToMap)
        return true;
    t.scattered = false;
    t.lastMappedPiece = -1;
    return false;
}

QString label(const FieldDef& f)
{
    return QString::fromStdString(f.name);
}

[[noreturn]] void wrongType(const FieldDef& f)
{
    throw DbfError(ErrorCode::ValueOutOfRange, QStringLiteral("%1: wrong type of value").arg(label(f)));
}

void putRightAligned(char* dest, int width, const char* text, int length)
{
    std::memset(dest, ' ', static_cast<size_t>(width - length));
    std::memcpy(dest + width - length, text, static_cast<size_t>(length));
}

// Touches a record's first and last bytes in the map, so that a part of the file another program cut
// off is noticed as the record is read: pages wholly past the new end fault, read as zeros and mark the
// map cut. The page the new end lies in faults not: its bytes past the end read as zeros in silence.
// No record starts with a zero byte (its deletion flag), and a cut inside a record zeroes its last
// byte, so either asks the file's size.
bool mayBeCutOff(const TableAccess::Impl& t, const char* bytes)
{
    const volatile char* p = bytes;
    const char first = p[0];
    const char last = p[t.header.recordLength - 1];
    return t.view.cut() || first == '\0' || last == '\0';
}

// The text of a number to the decimals given, rounded as its shortest text reads, half away from
// zero (money::RoundDecimals): 0.1234565 to six decimals is 0.123457 although the double is just
// below it. Returns the length written into buf (64 characters), or 64 when it does not fit.
int NumberText(double value, int decimals, char* buf)
{
    const double rounded = decimals <= 9 ? money::RoundDecimals(value, decimals) : value;
    const auto r = std::to_chars(buf, buf + 64, rounded, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? static_cast<int>(r.ptr - buf) : 64;
}

} // namespace

std::optional<Table::FileSpan> Table::recordOnDisk(int recno) const
{
    if (!d || recno < 1 || recno > d->flushedCount)
        return std::nullopt;
    const FileSpan span{d->recordOffset(recno), d->header.recordLength};
    if (!d->mappedRecord(recno)) {
        // Mapped as a read would map it, a remap moving the bytes the buffer may lie in.
        d->ownBuffer();
        if (!d->view.ensure(d->file, span.offset + span.length))
            return std::nullopt;
    }
    if (d->view.inMemory(span.offset, span.offset + span.length))
        return std::nullopt;
    return span;
}

void Table::read(int recno)
{
    d->requireOpen();
    if (recno > static_cast<int>(d->header.recordCount))
        refresh();
    Impl& t = *d;
    // A call that brings less than the record (a file cut short) leaves the telling to the map's read.
    if (ReadsByCall(t, recno)) {
        t.ownBuffer();
        if (t.file.readSomeAt(t.recordOffset(recno), t.record.data(), t.header.recordLength) ==
            t.header.recordLength) {
            t.recno = recno;
            t.clearPendingMemos();
            return;
        }
    }
    // In place when mapped: the buffer is copied only if it is changed.
    const char* bytes = t.mappedRecord(recno);
    if (!bytes) {
        bytes = t.recordBytesSlow(recno);
        if (t.mappedRecord(recno) != bytes) {
            std::memcpy(t.record.data(), bytes, t.record.size());
            bytes = nullptr;
        }
    }
    if (bytes && mayBeCutOff(t, bytes)) {
        // Another program cut the file short under the map: reported, or read again without the map
        // when it has grown back since.
        const bool faulted = t.view.cut();
        t.checkNotCut();
        if (faulted || t.mappedRecord(recno) != bytes) { // the map was given up
            read(recno);
            return;
        }
    }
    t.current = bytes ? bytes : t.record.data();
    t.inPlace = bytes != nullptr;
    t.recno = recno;
    if (bytes)
        CountReadInPlace(t, recno);
        // Scans read in file order: start loading a record a few ahead, so that decoding this one does
        // not wait on memory. (A prefetch never faults.)
#if defined(__GNUC__) || defined(__clang__)
    constexpr int ahead = 4;
    if (bytes && recno + ahead <= t.flushedCount) {
        const char* next = bytes + std::int64_t(ahead) * t.header.recordLength;
        for (int at = 0; at < t.header.recordLength; at += 64)
            __builtin_prefetch(next + at);
    }
#endif
    d->clearPendingMemos();
}

void Table::clearBuffer()
{
    d->requireOpen();
    d->current = d->record.data();
    d->inPlace = false;
    std::fill(d->record.begin(), d->record.end(), ' ');
    d->recno = 0;
    d->clearPendingMemos();
}

int Table::recno() const
{
    return d->recno;
}
bool Table::isDeleted() const
{
    return !d->record.empty() && d->bytes()[0] == '*';
}

bool Table::isBlank(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (isMemoType(f.type) && d->pendingMemo[field].set)
        return d->pendingMemo[field].blank;
    if (f.type == FieldType::Numeric) {
        double number = 0;
        std::int64_t integer = 0;
        return !decodeNumericIn(d->bytes(), d->header.offsets[field], f.width, f.decimals, number, integer);
    }
    if (f.type == FieldType::Date)
        return dateIsBlank(d->fieldBytes(field));
    const std::string_view s = trimmedField(d->fieldBytes(field), f.width);
    switch (f.type) {
    case FieldType::Logical:
        return s.empty() || s == "?";
    case FieldType::Memo:
    case FieldType::Binary:
        return s.empty() || s.find_first_not_of('0') == std::string_view::npos;
    default:
        return s.empty();
    }
}

void Table::readText(int field, QString& into) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type == FieldType::Character)
        d->codePage->decode(trimmedFieldRight(d->fieldBytes(field), f.width), into);
    else
        into = text(field);
}

QString Table::text(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    switch (f.type) {
    case FieldType::Character:
        return d->codePage->decode(trimmedFieldRight(d->fieldBytes(field), f.width));
    case FieldType::Memo:
    case FieldType::Binary: {
        const QByteArray b = bytes(field);
        return d->codePage->decode(std::string_view(b.constData(), static_cast<size_t>(b.size())));
    }
    case FieldType::Date: {
        const QDate dt = date(field);
        return dt.isValid() ? dt.toString(Qt::ISODate) : QString();
    }
    case FieldType::Logical:
        return isBlank(field) ? QString() : (boolean(field) ? QStringLiteral("T") : QStringLiteral("F"));
    case FieldType::Numeric:
        if (isBlank(field)) // unreadable text too
            return QString();
        break;
    }
    return d->codePage->decode(trimmedField(d->fieldBytes(field), f.width));
}

double Table::number(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Numeric)
        wrongType(f);
    double v = 0;
    std::int64_t unused = 0;
    decodeNumericIn(d->bytes(), d->header.offsets[field], f.width, f.decimals, v, unused);
    return v;
}

std::int64_t Table::integer(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Numeric)
        wrongType(f);
    std::int64_t v = 0;
    double unused = 0;
    decodeNumericIn(d->bytes(), d->header.offsets[field], f.width, f.decimals, unused, v);
    return v;
}

bool Table::boolean(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Logical)
        wrongType(f);
    return logicalIsTrue(d->fieldBytes(field)[0]);
}

QDate Table::date(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Date)
        wrongType(f);
    return decodeDate(d->fieldBytes(field));
}

QByteArray Table::bytes(int field) const
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (isMemoType(f.type)) {
        const PendingMemo& m = d->pendingMemo[field];
        if (m.set)
            return m.blank ? QByteArray() : m.data;
        return d->readMemo(field);
    }
    const std::string_view s = trimmedFieldRight(d->fieldBytes(field), f.width);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QVariant Table::value(int field) const
{
    d->checkField(field);
    if (isBlank(field))
        return {};
    const FieldDef& f = d->header.fields[field];
    switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo:
        return text(field);
    case FieldType::Numeric:
        if (logicalTypeOf(f) == LogicalType::Float)
            return number(field);
        return QVariant::fromValue<qlonglong>(integer(field));
    case FieldType::Logical:
        return boolean(field);
    case FieldType::Date:
        return date(field);
    case FieldType::Binary:
        return bytes(field);
    }
    return {};
}

// ---- Setting values -----------------------------------------------------------------------

void Table::setBlank(int field)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (isMemoType(f.type)) {
        d->pendingMemo[field] = PendingMemo{true, true, {}};
        d->memoPending = true;
        return;
    }
    std::memset(d->writableField(field), ' ', static_cast<size_t>(f.width));
}

void Table::setText(int field, const QString& text)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    switch (f.type) {
    case FieldType::Character:
        setBytes(field, d->codePage->encode(text));
        return;
    case FieldType::Memo:
    case FieldType::Binary:
        setBytes(field, d->codePage->encode(text));
        return;
    case FieldType::Numeric: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return setBlank(field);
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok)
            throw DbfError(ErrorCode::ValueOutOfRange, QStringLiteral("%1: \"%2\"").arg(label(f), text));
        return setNumber(field, v);
    }
    case FieldType::Logical: {
        const QString t = text.trimmed().toUpper();
        if (t.isEmpty())
            return setBlank(field);
        return setBoolean(field,
                          t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("TRUE"));
    }
    case FieldType::Date: {
        if (text.trimmed().isEmpty())
            return setBlank(field);
        const QDate dt = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!dt.isValid())
            throw DbfError(ErrorCode::ValueOutOfRange, QStringLiteral("%1: \"%2\"").arg(label(f), text));
        return setDate(field, dt);
    }
    }
}

namespace {

// The text of a whole number in a numeric field, its decimals zero; its length.
int integerText(const FieldDef& f, std::int64_t value, char* buf)
{
    char* end = std::to_chars(buf, buf + 24, value).ptr;
    if (f.decimals > 0) {
        *end++ = '.';
        std::memset(end, '0', static_cast<size_t>(f.decimals));
        end += f.decimals;
    }
    return static_cast<int>(end - buf);
}

template <typename Value> QString doesNotFit(const FieldDef& f, Value value)
{
    return QStringLiteral("%1: %2 does not fit N(%3,%4)")
        .arg(label(f))
        .arg(value)
        .arg(f.width)
        .arg(f.decimals);
}

} // namespace

QString numberFault(const FieldDef& f, double value)
{
    if (f.type != FieldType::Numeric)
        return QStringLiteral("%1: wrong type of value").arg(label(f));
    if (!std::isfinite(value))
        return QStringLiteral("%1: not a number").arg(label(f));
    if (f.decimals == 0 && std::fabs(value) < 9.0e18)
        return integerFault(f, std::llround(value));
    char buf[64];
    return NumberText(value, f.decimals, buf) > f.width ? doesNotFit(f, value) : QString();
}

QString integerFault(const FieldDef& f, std::int64_t value)
{
    if (f.type != FieldType::Numeric)
        return QStringLiteral("%1: wrong type of value").arg(label(f));
    char buf[48];
    return integerText(f, value, buf) > f.width ? doesNotFit(f, value) : QString();
}

void Table::setNumber(int field, double value)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Numeric)
        wrongType(f);
    if (!std::isfinite(value))
        throw DbfError(ErrorCode::ValueOutOfRange, QStringLiteral("%1: not a number").arg(label(f)));
    if (f.decimals == 0 && std::fabs(value) < 9.0e18)
        return setInteger(field, std::llround(value));
    char buf[64];
    const int n = NumberText(value, f.decimals, buf);
    if (n > f.width)
        throw DbfError(ErrorCode::ValueOutOfRange, doesNotFit(f, value));
    putRightAligned(d->writableField(field), f.width, buf, n);
}

void Table::setInteger(int field, std::int64_t value)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Numeric)
        wrongType(f);
    char buf[48];
    const int n = integerText(f, value, buf);
    if (n > f.width)
        throw DbfError(ErrorCode::ValueOutOfRange, doesNotFit(f, value));
    putRightAligned(d->writableField(field), f.width, buf, n);
}

void Table::setBoolean(int field, bool value)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Logical)
        wrongType(f);
    d->writableField(field)[0] = value ? 'T' : 'F';
}

void Table::setDate(int field, const QDate& date)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (f.type != FieldType::Date)
        wrongType(f);
    if (!date.isValid())
        return setBlank(field);
    if (date.year() < 1 || date.year() > 9999)
        throw DbfError(ErrorCode::ValueOutOfRange,
                       QStringLiteral("%1: year %2").arg(label(f)).arg(date.year()));
    char* p = d->writableField(field);
    int y = date.year(), m = date.month(), dd = date.day();
    const int v[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, dd / 10, dd % 10};
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>('0' + v[i]);
}

void Table::copyStoredValue(int field, const Table& from, int fromField)
{
    d->checkField(field);
    from.d->checkField(fromField);
    const FieldDef& f = d->header.fields[field];
    const FieldDef& g = from.d->header.fields[fromField];
    if (isMemoType(f.type) || f.type != g.type || f.width != g.width || f.decimals != g.decimals)
        throw DbfError(ErrorCode::InvalidDefinition,
                       QStringLiteral("%1 cannot take the stored value of %2").arg(label(f), label(g)));
    std::memcpy(d->writableField(field), from.d->fieldBytes(fromField), static_cast<size_t>(f.width));
}

void Table::setBytes(int field, const QByteArray& bytes)
{
    d->checkField(field);
    const FieldDef& f = d->header.fields[field];
    if (isMemoType(f.type)) {
        d->pendingMemo[field] = PendingMemo{true, false, bytes};
        d->memoPending = true;
        return;
    }
    if (f.type != FieldType::Character)
        wrongType(f);
    qsizetype n = bytes.size();
    while (n > f.width && bytes[n - 1] == ' ')
        --n;
    if (n > f.width)
        throw DbfError(
            ErrorCode::ValueOutOfRange,
            QStringLiteral("%1: %2 characters do not fit C(%3)").arg(label(f)).arg(n).arg(f.width));
    char* p = d->writableField(field);
    std::memcpy(p, bytes.constData(), static_cast<size_t>(n));
    std::memset(p + n, ' ', static_cast<size_t>(f.width - n));
}

void Table::setValue(int field, const QVariant& value)
{
    d->checkField(field);
    if (value.isNull() || !value.isValid())
        return setBlank(field);
    const FieldDef& f = d->header.fields[field];
    switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo:
        return value.typeId() == QMetaType::QByteArray ? setBytes(field, value.toByteArray())
                                                       : setText(field, value.toString());
    case FieldType::Binary:
        return setBytes(field, value.toByteArray());
    case FieldType::Numeric: {
        const int id = value.typeId();
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
            id == QMetaType::Short || id == QMetaType::ULongLong)
            return setInteger(field, value.toLongLong());
        if (id == QMetaType::QString)
            return setText(field, value.toString());
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            wrongType(f);
        return setNumber(field, v);
    }
    case FieldType::Logical:
        return value.typeId() == QMetaType::QString ? setText(field, value.toString())
                                                    : setBoolean(field, value.toBool());
    case FieldType::Date:
        if (value.typeId() == QMetaType::QString)
            return setText(field, value.toString());
        return setDate(field, value.toDate());
    }
}

// ---- Writing records ----------------------------------------------------------------------

void Table::write()
{
    d->requireOpen();
    if (d->recno < 1)
        throw DbfError(ErrorCode::RecordOutOfRange, QStringLiteral("no record to write in %1").arg(d->path));
    if (!d->file.writable())
        throw DbfError(ErrorCode::WriteFailed, d->path + QStringLiteral(": read only"));
    const int r = d->recno;
    const bool takeLock = d->mode == OpenMode::Shared && !d->lockedRecords.count(r);
    if (takeLock && !d->file.lock(locks::record(r), 1, true, false))
        throw DbfError(ErrorCode::RecordLocked, QStringLiteral("record %1 of %2").arg(r).arg(d->path));
    try {
        if (d->memoPending)
            d->checkNotCut(); // before the memo values: a cut table gets nothing written
        d->writeMemos();
        d->writeRecordBytes(r, d->writable(), static_cast<std::int64_t>(d->record.size()), 0);
    } catch (...) {
        if (takeLock)
            d->file.unlock(locks::record(r), 1);
        throw;
    }
    if (takeLock)
        d->file.unlock(locks::record(r), 1);
}

int Table::append()
{
    d->requireOpen();
    if (!d->file.writable())
        throw DbfError(ErrorCode::WriteFailed, d->path + QStringLiteral(": read only"));
    Impl& t = *d;
    t.writable()[0] = ' ';
    // Before the memo values: a cut table gets nothing written. (The records themselves are checked
    // as they are written; a batch's thousands of appends cost no look at the file each.)
    if (t.memoPending)
        t.checkNotCut();
    t.writeMemos();
    if (t.mode == OpenMode::Exclusive) {
        if (t.header.recordCount >= 0x7FFFFFFEu)
            throw DbfError(ErrorCode::ValueOutOfRange, t.path + QStringLiteral(": too many records"));
        const std::uint32_t counter = t.header.changeCounter, own = t.ownCounter;
        t.pendingAppends.append(t.record);
        ++t.header.recordCount;
        t.ownCounter = ++t.header.changeCounter;
        t.headerDirty = true;
        if (!t.batch || t.pendingAppends.size() >= appendFlushBytes) {
            try {
                t.header.lastUpdate = os::currentDateTime().date();
                t.flushAppends();
            } catch (...) {
                // This record was not added; earlier ones of a batch wait for its flush().
                if (!t.pendingAppends.empty()) {
                    t.pendingAppends.resize(t.pendingAppends.size() - t.record.size());
                    --t.header.recordCount;
                    t.header.changeCounter = counter;
                    t.ownCounter = own;
                }
                throw;
            }
        }
        t.recno = static_cast<int>(t.header.recordCount);
        t.invalidateOrders();
        WriteJournal::note(t.path, t.ownCounter, t.recno);
        return t.recno;
    }
    t.lockHeader();
    try {
        t.readCountAndCounter();
        t.checkCount();
        const std::uint32_t r = t.header.recordCount + 1;
        std::string bytes = t.record;
        bytes.push_back(static_cast<char>(header::endOfFile));
        t.writeAppended(t.recordOffset(static_cast<int>(r)), bytes.data(),
                        static_cast<std::int64_t>(bytes.size()));
        t.header.recordCount = r;
        t.ownCounter = ++t.header.changeCounter;
        t.header.lastUpdate = os::currentDateTime().date();
        writeHeaderCounts(t.file, t.header.recordCount, t.header.lastUpdate, t.header.changeCounter);
    } catch (...) {
        t.unlockHeader();
        throw;
    }
    t.unlockHeader();
    t.flushedCount = static_cast<int>(t.header.recordCount);
    t.invalidateOrders();
    t.recno = static_cast<int>(t.header.recordCount);
    WriteJournal::note(t.path, t.ownCounter, t.recno);
    return t.recno;
}

void Table::Impl::writeDeletionFlag(int r, char flag)
{
    requireOpen();
    recordBytes(r);
    const bool takeLock = mode == OpenMode::Shared && !lockedRecords.count(r);
    if (takeLock && !file.lock(locks::record(r), 1, true, false))
        throw DbfError(ErrorCode::RecordLocked, QStringLiteral("record %1 of %2").arg(r).arg(path));
    try {
        writeRecordBytes(r, &flag, 1, 0);
    } catch (...) {
        if (takeLock)
            file.unlock(locks::record(r), 1);
        throw;
    }
    if (takeLock)
        file.unlock(locks::record(r), 1);
    if (recno == r)
        writable()[0] = flag;
}

void Table::markDeleted(int recno)
{
    d->writeDeletionFlag(recno, '*');
}

void Table::markDeleted(const std::vector<int>& recnos,
                        const std::function<void(std::int64_t done, std::int64_t total)>& told)
{
    d->requireOpen();
    if (recnos.empty())
        return;
    std::vector<int> sorted(recnos);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    d->recordBytes(sorted.front());
    d->recordBytes(sorted.back());
    const auto total = static_cast<std::int64_t>(sorted.size());
    std::int64_t done = 0;
    auto tell = [&] {
        constexpr std::int64_t every = 8192;
        if (told && ++done % every == 0)
            told(done, total);
    };
    // One lock over the whole range and the flags written in blocks, instead of a lock and a write
    // for each record; where another holds a record in the range, record by record as before.
    try {
        d->rewriteRange(
            sorted.front(), sorted.back(),
            [&tell](int, char* bytes) {
                tell();
                if (bytes[0] == '*')
                    return false;
                bytes[0] = '*';
                return true;
            },
            &sorted);
    } catch (const DbfError& e) {
        if (e.code() != ErrorCode::RecordLocked)
            throw;
        done = 0;
        for (int r : sorted) {
            markDeleted(r);
            tell();
        }
        return;
    }
    if (std::binary_search(sorted.begin(), sorted.end(), d->recno))
        d->writable()[0] = '*';
}

void Table::undelete(int recno)
{
    d->writeDeletionFlag(recno, ' ');
}

bool Table::isDeleted(int recno) const
{
    d->requireOpen();
    if (char flag = 0; ReadsByCall(*d, recno) && d->file.readSomeAt(d->recordOffset(recno), &flag, 1) == 1)
        return flag == '*';
    const char* bytes = d->mappedRecord(recno);
    if (!bytes)
        return d->recordBytesSlow(recno)[0] == '*';
    CountReadInPlace(*d, recno);
    return bytes[0] == '*';
}

void Table::lockRecord(int recno)
{
    d->requireOpen();
    if (recno > static_cast<int>(d->header.recordCount))
        refresh();
    d->recordBytes(recno);
    if (d->mode == OpenMode::Shared && !d->file.lock(locks::record(recno), 1, true, false))
        throw DbfError(ErrorCode::RecordLocked, QStringLiteral("record %1 of %2").arg(recno).arg(d->path));
    d->lockedRecords.insert(recno);
    // The next read must see what the last holder of the lock wrote.
    d->dropCache();
}

void Table::unlockRecord(int recno)
{
    d->requireOpen();
    if (d->lockedRecords.erase(recno) && d->mode == OpenMode::Shared)
        d->file.unlock(locks::record(recno), 1);
}

bool Table::isRecordLockedByMe(int recno) const
{
    return d->lockedRecords.count(recno) > 0;
}

} // namespace costrel::dbf
