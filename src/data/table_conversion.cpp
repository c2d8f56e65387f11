#include "data/table_conversion.h"

#include "data/record_ids.h"
#include "platform/dbf/table.h"

#include <QLocale>

#include <cmath>
#include <numeric>
#include <vector>

namespace costrel::data {

namespace {

using dbf::FieldType;
using dbf::LogicalType;

const QDate dayZero(1899, 12, 30);

const dbf::FieldDef& defOf(const dbf::Table& table, int field)
{
    return table.fields().at(static_cast<size_t>(field));
}

QString fieldLabel(const dbf::Table& table, int field)
{
    return table.fileName() + QLatin1Char('.') + QString::fromStdString(defOf(table, field).name);
}

[[noreturn]] void cannotConvert(const dbf::Table& table, int field, const QString& what)
{
    throw dbf::DbfError(dbf::ErrorCode::ValueOutOfRange,
                        QStringLiteral("%1: cannot take %2").arg(fieldLabel(table, field), what));
}

void putText(dbf::Table& to, int field, const QString& text)
{
    const dbf::FieldDef& f = defOf(to, field);
    if (f.type == FieldType::Character && text.size() > f.width)
        to.setText(field, text.left(f.width));
    else
        to.setText(field, text);
}

void putNumber(dbf::Table& to, int field, double value, bool integral)
{
    switch (defOf(to, field).type) {
    case FieldType::Numeric:
        return integral ? to.setInteger(field, static_cast<std::int64_t>(value)) : to.setNumber(field, value);
    case FieldType::Character:
    case FieldType::Memo:
        return putText(to, field,
                       integral ? QString::number(static_cast<std::int64_t>(value))
                                : QString::number(value, 'g', 15));
    case FieldType::Logical:
        return to.setBoolean(field, value != 0);
    case FieldType::Date:
        return to.setDate(field, DateOfDayNumber(value));
    case FieldType::Binary:
        break;
    }
    cannotConvert(to, field, QStringLiteral("a number"));
}

void putBoolean(dbf::Table& to, int field, bool value)
{
    switch (defOf(to, field).type) {
    case FieldType::Logical:
        return to.setBoolean(field, value);
    case FieldType::Numeric:
        return to.setInteger(field, value ? 1 : 0);
    case FieldType::Character:
    case FieldType::Memo:
        return putText(to, field, value ? QStringLiteral("True") : QStringLiteral("False"));
    default:
        break;
    }
    cannotConvert(to, field, QStringLiteral("a logical value"));
}

void putDate(dbf::Table& to, int field, const QDate& date)
{
    switch (defOf(to, field).type) {
    case FieldType::Date:
        return to.setDate(field, date);
    case FieldType::Numeric:
        return to.setNumber(field, DayNumber(date));
    case FieldType::Character:
    case FieldType::Memo:
        return putText(to, field, DateText(date));
    default:
        break;
    }
    cannotConvert(to, field, QStringLiteral("a date"));
}

// Sets the given fields of a new record to the empty value of their type; memo and binary stay as
// they are.
void setEmptyValues(dbf::Table& to, const std::vector<int>& fields)
{
    for (int i : fields) {
        switch (defOf(to, i).type) {
        case FieldType::Logical:
            to.setBoolean(i, false);
            break;
        case FieldType::Numeric:
            to.setInteger(i, 0);
            break;
        default:
            break;
        }
    }
}

void setEmptyValues(dbf::Table& to)
{
    std::vector<int> all(static_cast<size_t>(to.fieldCount()));
    std::iota(all.begin(), all.end(), 0);
    setEmptyValues(to, all);
}

bool isOneRecordTable(const QString& upperName)
{
    return upperName == QLatin1String("FIELDS.DBF") || upperName == QLatin1String("CFIELDS.DBF") ||
           upperName == QLatin1String("MYCOMP.DBF");
}

// Calls done() with each live record of `from` copied by name into the buffer of `to` (every field
// of `to` first at the empty value of its type).
template <typename Done> void forEachCopiedRecord(dbf::Table& from, dbf::Table& to, Done done)
{
    struct Pair {
        int from, to;
        bool stored; // same type and size: the stored bytes carry the value as they are
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < from.fieldCount(); ++i) {
        const int j = to.fieldIndex(defOf(from, i).name);
        if (j < 0)
            continue;
        const dbf::FieldDef &a = defOf(from, i), &b = defOf(to, j);
        const bool plain =
            a.type == FieldType::Character || a.type == FieldType::Numeric || a.type == FieldType::Logical;
        pairs.push_back({i, j, plain && a.type == b.type && a.width == b.width && a.decimals == b.decimals});
    }
    // The empty values go only where no copy always writes: a date or memo copy may leave its field.
    std::vector<char> written(static_cast<size_t>(to.fieldCount()), 0);
    for (const Pair& p : pairs) {
        const LogicalType kind = dbf::logicalTypeOf(defOf(from, p.from));
        written[static_cast<size_t>(p.to)] =
            kind != LogicalType::Date && kind != LogicalType::Memo && kind != LogicalType::Binary;
    }
    std::vector<int> empty;
    for (int k = 0; k < to.fieldCount(); ++k)
        if (!written[static_cast<size_t>(k)])
            empty.push_back(k);
    // Fields stored alike are copied as byte ranges planned once (blank numbers and logicals still
    // arrive as 0 and false); only the others are converted one by one.
    std::vector<std::pair<int, int>> storedPairs;
    std::vector<Pair> converted;
    for (const Pair& p : pairs) {
        if (p.stored)
            storedPairs.emplace_back(p.to, p.from);
        else
            converted.push_back(p);
    }
    const dbf::Table::StoredCopyPlan plan = to.planStoredCopy(from, storedPairs);
    to.beginBatch();
    // In blocks: read in place from the map, a large file costs a page fault every few records.
    from.forEachRecord(1, from.recordCount(), [&] {
        if (from.isDeleted())
            return;
        to.clearBuffer();
        setEmptyValues(to, empty);
        to.copyStored(from, plan);
        for (const Pair& p : converted)
            CopyFieldValue(from, p.from, to, p.to);
        done();
    });
}

// Writes the starting values of one record; each field is resolved before any record is touched,
// so a table without one of them fails before anything is written.
class RecordWriter {
public:
    RecordWriter(dbf::Table& table, const ConversionContext& context) : table_(table)
    {
        // Decided once per field, not once per field of every record.
        for (const dbf::FieldDef& f : table.fields())
            newField_.push_back(!context.oldFields.contains(QString::fromStdString(f.name)));
    }

    // The field's number; throws FieldNotFound when the rebuilt table lacks it.
    int need(const char* name) { return table_.field(name); }

    // Whether the field gets its starting value in the current record.
    bool fresh(int field) const { return newRecord_ || newField_[static_cast<size_t>(field)]; }
    void setNewRecord(bool isNew) { newRecord_ = isNew; }

    // Copy mode: each() appends every live record of `from`, copied by name and converted on the way,
    // so the rebuilt table is written once.
    void copyFrom(dbf::Table& from) { source_ = &from; }

    // Runs convert on every live record with the record in the buffer: in place, each record written
    // back; in copy mode, each copied record before it is appended.
    template <typename Convert> void each(Convert convert)
    {
        if (!source_) {
            for (int r = 1; r <= table_.recordCount(); ++r) {
                table_.read(r);
                if (table_.isDeleted())
                    continue;
                convert();
                table_.write();
            }
            return;
        }
        forEachCopiedRecord(*source_, table_, [&] {
            convert();
            table_.append();
        });
    }

    void integer(int field, std::int64_t value)
    {
        if (fresh(field))
            table_.setInteger(field, value);
    }
    void number(int field, double value)
    {
        if (fresh(field))
            table_.setNumber(field, value);
    }
    void boolean(int field, bool value)
    {
        if (fresh(field))
            table_.setBoolean(field, value);
    }
    void text(int field, const QString& value)
    {
        if (fresh(field))
            table_.setText(field, value);
    }

private:
    dbf::Table& table_;
    dbf::Table* source_ = nullptr;
    std::vector<char> newField_; // by field number: not among the old structure's fields
    bool newRecord_ = false;
};

void convertEstimateItems(dbf::Table& t, RecordWriter& w, UpdateStamp s)
{
    const int type = w.need("TYPE"), assyId = w.need("ASSYID"), tType = w.need("TTYPE"),
              lenType = w.need("LENTYPE"), weiType = w.need("WEITYPE"), volType = w.need("VOLTYPE"),
              typeStr = w.need("TYPESTR"), markup = w.need("MARKUP"), update = w.need("UPDATE"),
              creation = w.need("CREATION"), deletedX = w.need("DELETEDX"), s1 = w.need("S1"),
              s3 = w.need("S3"), s4 = w.need("S4"), s5 = w.need("S5");
    w.each([&] {
        const std::int64_t kind = t.integer(type);
        w.integer(assyId, 0);
        w.integer(tType, 0);
        w.integer(lenType, kind == 2 || kind == 3 ? 2 : kind == 5 || kind == 6 ? 1 : 0);
        w.integer(weiType, kind == 3 || kind == 6 ? 1 : 0);
        w.integer(volType, 0);
        w.text(typeStr, QStringLiteral("cw"));
        w.boolean(markup, true);
        w.number(update, s);
        // 1 rather than 0 is what the earlier structure's items always got; UPDATE above it sends them.
        w.number(creation, 1);
        w.boolean(deletedX, false);
        w.boolean(s1, kind == 5 || kind == 6);
        w.boolean(s3, true);
        w.boolean(s4, true);
        w.boolean(s5, true);
    });
}

void convertDatedTable(dbf::Table& t, RecordWriter& w, UpdateStamp s)
{
    const int date = w.need("DATE"), aDate = w.need("ADATE"), sDate = w.need("SDATE"),
              update = w.need("UPDATE"), creation = w.need("CREATION"), deletedX = w.need("DELETEDX");
    w.each([&] {
        const QDate day = t.date(date);
        w.number(aDate, day.isValid() ? DayNumber(day) : 0);
        w.text(sDate, day.isValid() ? DateText(day) : QString());
        w.number(update, s);
        w.number(creation, 0);
        w.boolean(deletedX, false);
    });
}

void convertParts(dbf::Table& t, RecordWriter& w, const ConversionContext& c)
{
    const int active = w.need("ACTIVE"), type = w.need("TYPE"), typeStr = w.need("TYPESTR"),
              deletedX = w.need("DELETEDX"), lenType = w.need("LENTYPE"), weiType = w.need("WEITYPE"),
              metric = w.need("METRIC"), volType = w.need("VOLTYPE"), markup = w.need("MARKUP"),
              s3 = w.need("S3"), s4 = w.need("S4"), update = w.need("UPDATE"), creation = w.need("CREATION");
    // A table that never had ACTIVE has no inactive parts; its blank flag must not delete them all.
    const bool hadActive = c.oldFields.contains(QStringLiteral("ACTIVE"));
    w.each([&] {
        const std::int64_t kind = t.integer(type);
        w.text(typeStr, QStringLiteral("cw"));
        w.boolean(deletedX, hadActive && !t.boolean(active));
        struct Units {
            int len, wei;
            bool metric;
        };
        const Units u = kind == 0   ? Units{2, 0, false}
                        : kind == 1 ? Units{2, 1, false}
                        : kind == 3 ? Units{1, 0, true}
                        : kind == 4 ? Units{1, 1, true}
                                    : Units{0, 0, false};
        w.integer(lenType, u.len);
        w.integer(weiType, u.wei);
        w.boolean(metric, u.metric);
        w.integer(volType, 0);
        w.boolean(markup, true);
        w.boolean(s3, true);
        w.boolean(s4, false);
        w.number(update, c.stamp);
        w.number(creation, 0);
    });
}

void convertLabor(dbf::Table& t, RecordWriter& w, const ConversionContext& c)
{
    const int active = w.need("ACTIVE"), deletedX = w.need("DELETEDX"), markup = w.need("MARKUP"),
              s3 = w.need("S3"), s4 = w.need("S4"), s5 = w.need("S5"), update = w.need("UPDATE"),
              creation = w.need("CREATION");
    const bool hadActive = c.oldFields.contains(QStringLiteral("ACTIVE"));
    w.each([&] {
        w.boolean(deletedX, hadActive && !t.boolean(active));
        w.boolean(markup, true);
        w.boolean(s3, true);
        w.boolean(s4, false);
        w.boolean(s5, false);
        w.number(update, c.stamp);
        w.number(creation, 0);
    });
}

// fields.dbf, cfields.DBF and mycomp.dbf: one record, with an id of its own.
void convertOneRecordTable(dbf::Table& t, RecordWriter& w, ConversionContext& c, const QString& upperName)
{
    const bool fieldsTable = upperName == QLatin1String("FIELDS.DBF");
    const char* keyName = fieldsTable                                 ? "FLDSID"
                          : upperName == QLatin1String("CFIELDS.DBF") ? "COSTID"
                                                                      : "CID";
    const int key = w.need(keyName), update = w.need("UPDATE"), creation = w.need("CREATION"),
              deletedX = w.need("DELETEDX");
    const int windows = fieldsTable ? w.need("WINDOWS") : -1;
    const int kept = ReduceToNewestRecord(t);
    const bool appended = kept == 0;
    if (appended) {
        t.clearBuffer();
        setEmptyValues(t);
    } else {
        t.read(kept);
    }
    w.setNewRecord(appended);
    // A live id stays: the sync knows the record by it.
    if (w.fresh(key) || t.integer(key) == 0)
        t.setInteger(key, c.ids->NextIdCandidate());
    if (windows >= 0)
        w.boolean(windows, true);
    w.number(update, c.stamp);
    w.number(creation, 0);
    w.boolean(deletedX, false);
    if (fieldsTable) {
        // The setup's default names go in only where the names were not carried over.
        bool namesMissing = appended || !c.oldFields.contains(QStringLiteral("UPDATE"));
        for (int n = 1; n <= 15 && !namesMissing; ++n)
            namesMissing = !c.oldFields.contains(QStringLiteral("F%1NAME").arg(n));
        c.fieldNamesReset = namesMissing;
    }
    if (appended)
        t.append();
    else
        t.write();
    w.setNewRecord(false);
}

void convertOther(dbf::Table&, RecordWriter& w, UpdateStamp s)
{
    const int update = w.need("UPDATE"), creation = w.need("CREATION"), deletedX = w.need("DELETEDX");
    w.each([&] {
        w.number(update, s);
        w.number(creation, 0);
        w.boolean(deletedX, false);
    });
}

} // namespace

QSet<QString> FieldNamesOf(const dbf::Table& table)
{
    QSet<QString> names;
    for (const dbf::FieldDef& f : table.fields())
        names.insert(QString::fromStdString(f.name).toUpper());
    return names;
}

void CopyFieldValue(const dbf::Table& from, int fromField, dbf::Table& to, int toField)
{
    const dbf::FieldDef& source = defOf(from, fromField);
    const FieldType targetType = defOf(to, toField).type;
    switch (dbf::logicalTypeOf(source)) {
    case LogicalType::String:
        return putText(to, toField, from.text(fromField));
    case LogicalType::Memo:
    case LogicalType::Binary:
        if (from.isBlank(fromField))
            return;
        if (targetType == FieldType::Memo || targetType == FieldType::Binary)
            return to.setBytes(toField, from.bytes(fromField));
        return putText(to, toField, from.text(fromField));
    case LogicalType::SmallInt:
    case LogicalType::Integer:
        return putNumber(to, toField, static_cast<double>(from.integer(fromField)), true);
    case LogicalType::Float:
        return putNumber(to, toField, from.number(fromField), false);
    case LogicalType::Boolean:
        return putBoolean(to, toField, from.boolean(fromField));
    case LogicalType::Date: {
        const QDate day = from.date(fromField);
        if (day.isValid() && DayNumber(day) != 0)
            putDate(to, toField, day);
        return;
    }
    }
}

void CopyRecordsByName(dbf::Table& from, dbf::Table& to)
{
    forEachCopiedRecord(from, to, [&] { to.append(); });
    to.flush();
}

int ReduceToNewestRecord(dbf::Table& table)
{
    const int update = table.field("UPDATE");
    int kept = 0;
    double newest = 0;
    for (int r = 1; r <= table.recordCount(); ++r) {
        table.read(r);
        if (table.isDeleted())
            continue;
        const double stamp = table.number(update);
        if (kept == 0 || stamp >= newest) {
            if (kept != 0)
                table.markDeleted(kept);
            kept = r;
            newest = stamp;
        } else {
            table.markDeleted(r);
        }
    }
    return kept;
}

namespace {

QString upperTableName(const QString& fileName)
{
    QString upperName = fileName.toUpper();
    if (!upperName.contains(QLatin1Char('.')))
        upperName += QStringLiteral(".DBF");
    return upperName;
}

void convertByName(dbf::Table& table, RecordWriter& writer, ConversionContext& context,
                   const QString& upperName)
{
    if (upperName == QLatin1String("ESTIMATE.DBF"))
        convertEstimateItems(table, writer, context.stamp);
    else if (upperName == QLatin1String("PROJECTS.DBF") || upperName == QLatin1String("BID.DBF"))
        convertDatedTable(table, writer, context.stamp);
    else if (upperName == QLatin1String("PARTS.DBF"))
        convertParts(table, writer, context);
    else if (upperName == QLatin1String("LABOR.DBF"))
        convertLabor(table, writer, context);
    else if (isOneRecordTable(upperName))
        convertOneRecordTable(table, writer, context, upperName);
    else
        convertOther(table, writer, context.stamp);
}

} // namespace

void ConvertRebuiltTable(dbf::Table& table, const QString& fileName, ConversionContext& context)
{
    RecordWriter writer(table, context);
    convertByName(table, writer, context, upperTableName(fileName));
    table.flush();
}

void CopyAndConvertRecords(dbf::Table& from, dbf::Table& to, const QString& fileName,
                           ConversionContext& context)
{
    const QString upperName = upperTableName(fileName);
    if (isOneRecordTable(upperName)) {
        // Reduced to one record as a whole table; they hold a handful of records.
        CopyRecordsByName(from, to);
        ConvertRebuiltTable(to, fileName, context);
        return;
    }
    RecordWriter writer(to, context);
    writer.copyFrom(from);
    convertByName(to, writer, context, upperName);
    to.flush();
}

QString DateText(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM dd, yyyy"));
}

double DayNumber(const QDate& date)
{
    return date.isValid() ? static_cast<double>(dayZero.daysTo(date)) : 0.0;
}

QDate DateOfDayNumber(double dayNumber)
{
    return dayZero.addDays(static_cast<qint64>(std::floor(dayNumber)));
}

} // namespace costrel::data
