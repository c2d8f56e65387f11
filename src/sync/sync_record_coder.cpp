/*
 * Turns one dbf record into the sync's JSON object text, and stores received JSON objects back
 * into a record. The encoder decides once per table which fields travel, under which key and as
 * what kind, so encode() only walks that list. The decoder resolves each received key to its
 * target lazily and caches it by key, so fault() and store() share the same look-ups. The
 * Received* helpers read JSON values leniently.
 */
#include "sync/sync_record_coder.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/number_fit.h"
#include "platform/dbf/table.h"
#include "sync/json_text.h"
#include "sync/sync_text.h"

#include <QDate>

#include <jansson.h>

#include <cmath>
#include <cstring>

namespace costrel::sync {

namespace {

// Julian day of day number 0, so 31 December 1899 is day 1 and 1 January 1900 is day 2.
const qint64 DayZero = QDate(1899, 12, 30).toJulianDay();

QByteArray withoutTrailingBlanks(QByteArray bytes)
{
    qsizetype end = bytes.size();
    // Drops trailing spaces and NUL bytes only, so "AB  " becomes "AB"; leading blanks stay.
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace

double DayNumberOf(const QDate& date)
{
    // An invalid (empty) date travels as 0, the same value that DateOfDayNumber reads back as an
    // empty date.
    return date.isValid() ? static_cast<double>(date.toJulianDay() - DayZero) : 0.0;
}

QDate DateOfDayNumber(double dayNumber)
{
    // Day 0 and non-finite values give an empty date, so 30 December 1899 itself cannot come back.
    // Fractions are floored: 2.75 gives 1 January 1900 and -0.5 gives 29 December 1899.
    if (dayNumber == 0 || !std::isfinite(dayNumber))
        return {};
    return QDate::fromJulianDay(DayZero + static_cast<qint64>(std::floor(dayNumber)));
}

SyncRecordEncoder::SyncRecordEncoder(const dbf::Table& table, const SyncFieldLists& lists)
{
    const auto& fields = table.fields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const QString name = QString::fromStdString(fields[i].name);
        // An excluded field gets no entry at all, neither in sent_ nor in untravelled_.
        if (lists.IsExcludedOnSend(name))
            continue;
        Kind kind;
        switch (dbf::logicalTypeOf(fields[i])) {
        case dbf::LogicalType::String:
            kind = Kind::Text;
            break;
        case dbf::LogicalType::Memo:
            kind = Kind::Memo;
            break;
        case dbf::LogicalType::SmallInt:
        case dbf::LogicalType::Integer:
            kind = Kind::Integer;
            break;
        case dbf::LogicalType::Boolean:
            kind = Kind::Boolean;
            break;
        case dbf::LogicalType::Float:
            kind = Kind::Real;
            break;
        case dbf::LogicalType::Date:
            kind = Kind::Date;
            break;
        default:
            untravelled_.append(name);
            continue;
        }
        QByteArray key;
        // The key text, quoted and followed by ":", is built once here from the lower-case mapped
        // name, so encode() only copies it.
        AppendJsonString(key, lists.MapSyncFieldName(name, SyncDirection::ToServer).toLatin1());
        key.append(':');
        sent_.push_back({i, key, kind, lists.InvertedBooleans.contains(name, Qt::CaseInsensitive)});
    }
}

bool SyncRecordEncoder::encode(const dbf::Table& table, QByteArray& out, QString& error) const
{
    // Remembered so that a failure can cut out this record's partial text and leave what out held
    // before.
    const qsizetype start = out.size();
    out.append('{');
    bool firstPair = true;
    for (const SentField& sent : sent_) {
        if (!firstPair)
            out.append(',');
        firstPair = false;
        out.append(sent.key);
        switch (sent.kind) {
        case Kind::Text:
            // Fixed-width texts lose their blank padding before escaping; memos below are sent
            // whole.
            AppendJsonString(out, EscapeSyncText(withoutTrailingBlanks(table.bytes(sent.field))));
            break;
        case Kind::Memo:
            AppendJsonString(out, EscapeSyncText(table.bytes(sent.field)));
            break;
        case Kind::Integer:
            AppendJsonInteger(out, table.integer(sent.field));
            break;
        case Kind::Boolean:
            // Comparing with inverted flips the stored value of a listed field, so true stored in
            // a listed field is sent as 0.
            out.append(table.boolean(sent.field) != sent.inverted ? '1' : '0');
            break;
        case Kind::Real:
        case Kind::Date: {
            const double value =
                sent.kind == Kind::Real ? table.number(sent.field) : DayNumberOf(table.date(sent.field));
            // When the value cannot be written, the record's text is removed again and the field
            // is named in error.
            if (!AppendJsonReal(out, value)) {
                out.truncate(start);
                error = QStringLiteral("Invalid real value in field %1")
                            .arg(QString::fromStdString(table.fields()[sent.field].name));
                return false;
            }
            break;
        }
        }
    }
    out.append('}');
    return true;
}

SyncRecordDecoder::SyncRecordDecoder(const dbf::Table& table, const SyncFieldLists& lists)
    : table_(table), lists_(lists)
{
}

ReceivedFieldKind SyncRecordDecoder::kindOf(const QString& localName) const
{
    // A listed integer field reads as an integer whatever its stored type. targetOf later turns it
    // back into text for character and memo fields.
    if (lists_.IsIntegerField(localName))
        return ReceivedFieldKind::Integer;
    const int field = table_.fieldIndex(localName.toStdString());
    if (field < 0)
        return ReceivedFieldKind::Text;
    switch (dbf::logicalTypeOf(table_.fields()[field])) {
    case dbf::LogicalType::SmallInt:
    case dbf::LogicalType::Integer:
        return ReceivedFieldKind::Integer;
    case dbf::LogicalType::Boolean:
        return ReceivedFieldKind::Boolean;
    case dbf::LogicalType::Float:
    case dbf::LogicalType::Date:
        return ReceivedFieldKind::Float;
    default:
        return ReceivedFieldKind::Text;
    }
}

const SyncRecordDecoder::Target& SyncRecordDecoder::targetOf(const char* key) const
{
    // Looks the key up without copying it. A miss builds the target once and caches it, so later
    // records with the same key skip the list and field searches.
    auto found = targets_.constFind(QByteArray::fromRawData(key, static_cast<qsizetype>(std::strlen(key))));
    if (found != targets_.cend())
        return *found;
    const QByteArray raw(key);
    Target target;
    const QString serverKey = QString::fromUtf8(raw);
    // A key on the no-receive list keeps field -1 and unknown false, so store() and fault() pass
    // it over without refusing the object.
    if (!lists_.IsSkippedOnReceive(serverKey)) {
        const QString local = lists_.MapSyncFieldName(serverKey, SyncDirection::FromServer);
        const int field = table_.fieldIndex(local.toStdString());
        if (field < 0) {
            target.unknown = true;
        } else {
            const dbf::FieldDef& def = table_.fields()[field];
            const dbf::LogicalType type = dbf::logicalTypeOf(def);
            // Binary fields do not travel, so a key naming one counts as unknown, just like a key
            // with no field.
            if (type == dbf::LogicalType::Binary) {
                target.unknown = true;
            } else {
                target.field = field;
                target.kind = kindOf(local);
                target.inverted = lists_.InvertedBooleans.contains(local, Qt::CaseInsensitive);
                target.date = type == dbf::LogicalType::Date;
                target.memo = type == dbf::LogicalType::Memo;
                target.width = def.width;
                // A listed integer field stored in a character field stays a text.
                if (type == dbf::LogicalType::String || target.memo)
                    target.kind = ReceivedFieldKind::Text;
                if (type == dbf::LogicalType::Boolean)
                    target.kind = ReceivedFieldKind::Boolean;
            }
        }
    }
    // Skipped and unknown keys are cached too, so each key is resolved at most once per decoder.
    return *targets_.insert(raw, target);
}

void SyncRecordDecoder::store(json_t* object, dbf::Table& table) const
{
    const char* key;
    json_t* value;
    // The first pass only resolves keys, so an object with an unknown key throws before any field
    // of the buffer changes.
    json_object_foreach(object, key, value)
    {
        if (targetOf(key).unknown)
            throw UnmatchedReceivedField(QString::fromUtf8(key));
    }
    json_object_foreach(object, key, value)
    {
        const Target& target = targetOf(key);
        if (target.field < 0)
            continue;
        // A JSON null blanks the field whatever its kind.
        if (json_is_null(value)) {
            table.setBlank(target.field);
            continue;
        }
        switch (target.kind) {
        case ReceivedFieldKind::Text: {
            QByteArray bytes = UnescapeSyncText(ReceivedText(value));
            // Only non-memo texts are cut to the field width, counted in bytes after unescaping
            // and before the code page conversion.
            if (!target.memo && bytes.size() > target.width)
                bytes.truncate(target.width);
            table.setText(target.field, dbf::fromCp1252(std::string_view(bytes.constData(), bytes.size())));
            break;
        }
        case ReceivedFieldKind::Integer:
            table.setInteger(target.field, ReceivedWholeNumber(value));
            break;
        case ReceivedFieldKind::Boolean:
            // Any nonzero number counts as true, and then a listed field is flipped, so 1 received
            // for a listed field stores false.
            table.setBoolean(target.field, (ReceivedWholeNumber(value) != 0) != target.inverted);
            break;
        case ReceivedFieldKind::Float:
            if (target.date)
                table.setDate(target.field, DateOfDayNumber(ReceivedRealNumber(value)));
            else
                table.setNumber(target.field, ReceivedRealNumber(value));
            break;
        }
    }
}

QString SyncRecordDecoder::fault(json_t* object) const
{
    const char* key;
    json_t* value;
    json_object_foreach(object, key, value)
    {
        const Target& target = targetOf(key);
        // Only values that store() would write are checked: nulls, skipped keys and unknown keys
        // are passed over, and the first fault found is returned.
        if (target.field < 0 || target.unknown || json_is_null(value))
            continue;
        QString why;
        if (target.kind == ReceivedFieldKind::Integer)
            why = dbf::integerFault(table_.fields()[size_t(target.field)], ReceivedWholeNumber(value));
        else if (target.kind == ReceivedFieldKind::Float && !target.date)
            why = dbf::numberFault(table_.fields()[size_t(target.field)], ReceivedRealNumber(value));
        else if (target.kind == ReceivedFieldKind::Float) {
            const QDate date = DateOfDayNumber(ReceivedRealNumber(value));
            // An empty date (day 0) is no fault; only a valid date outside the years 1 to 9999 is.
            if (date.isValid() && (date.year() < 1 || date.year() > 9999))
                why = QStringLiteral("%1: day %2 falls outside the years 1 to 9999")
                          .arg(QString::fromUtf8(key))
                          .arg(ReceivedRealNumber(value));
        }
        if (!why.isEmpty())
            return why;
    }
    return {};
}

std::int64_t ReceivedWholeNumber(json_t* value)
{
    // A string is tried as a whole number first, then as a real rounded half away from zero: "12"
    // gives 12, " 12.5 " gives 13 and "abc" gives 0.
    if (json_is_string(value)) {
        bool ok = false;
        const QByteArray text = QByteArray(json_string_value(value)).trimmed();
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        return ok && std::isfinite(real) ? static_cast<std::int64_t>(std::llround(real)) : 0;
    }
    if (json_is_integer(value))
        return json_integer_value(value);
    // Reals also round half away from zero, so -2.5 gives -3; null, arrays and objects fall
    // through to 0.
    if (json_is_real(value))
        return static_cast<std::int64_t>(std::llround(json_real_value(value)));
    if (json_is_boolean(value))
        return json_is_true(value) ? 1 : 0;
    return 0;
}

double ReceivedRealNumber(json_t* value)
{
    if (json_is_string(value)) {
        bool ok = false;
        const double real = QByteArray(json_string_value(value)).trimmed().toDouble(&ok);
        return ok && std::isfinite(real) ? real : 0.0;
    }
    if (json_is_number(value))
        return json_number_value(value);
    if (json_is_boolean(value))
        return json_is_true(value) ? 1.0 : 0.0;
    return 0.0;
}

QByteArray ReceivedText(json_t* value)
{
    if (json_is_string(value))
        return QByteArray(json_string_value(value), static_cast<qsizetype>(json_string_length(value)));
    if (json_is_integer(value)) {
        QByteArray out;
        AppendJsonInteger(out, json_integer_value(value));
        return out;
    }
    if (json_is_real(value)) {
        QByteArray out;
        AppendJsonReal(out, json_real_value(value));
        return out;
    }
    // Booleans, null, arrays and objects give an empty text.
    return {};
}

} // namespace costrel::sync
