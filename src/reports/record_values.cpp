/*
 * Copies one record's fields into a hash keyed by upper-case field name, either from a table
 * component's current record or from the first undeleted record of a dbf file whose key field
 * holds the id. The getters then read only that copy, so a missing field comes back blank, zero or
 * false. Each take clears the earlier copy first.
 */
#include "reports/record_values.h"

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <cmath>

namespace costrel::reports {

void RecordValues::takeCurrent(const dataset::TableComponent& table)
{
    values_.clear();
    if (!table.isOpen() || table.isEmpty())
        return;
    for (const dataset::FieldInfo& field : table.fields().all())
        values_.insert(field.name.toUpper(), table.value(field.name));
}

void RecordValues::takeFromFile(const QString& folder, const QString& file, const char* keyField,
                                std::int64_t id)
{
    values_.clear();
    dbf::Table table;
    table.open(folder, file);
    const int key = table.field(keyField);
    // Records are numbered from 1, and every record is scanned until one matches.
    for (int r = 1; r <= table.recordCount(); ++r) {
        table.read(r);
        if (table.isDeleted() || table.integer(key) != id)
            continue;
        const std::vector<dbf::FieldDef>& fields = table.fields();
        for (int i = 0; i < int(fields.size()); ++i) {
            // Names are upper-cased here and in each getter, so field lookups ignore case.
            const QString name = QString::fromStdString(fields[size_t(i)].name).toUpper();
            switch (fields[size_t(i)].type) {
            case dbf::FieldType::Numeric:
                values_.insert(name, table.number(i));
                break;
            case dbf::FieldType::Logical:
                values_.insert(name, table.boolean(i));
                break;
            case dbf::FieldType::Character:
            case dbf::FieldType::Memo:
                values_.insert(name, table.text(i));
                break;
            // Fields of other types are left out and read as blank.
            default:
                break;
            }
        }
        // Stops at the first match, so later records with the same id are ignored.
        return;
    }
}

QString RecordValues::text(const QString& field) const
{
    return values_.value(field.toUpper()).toString();
}

double RecordValues::number(const QString& field) const
{
    return values_.value(field.toUpper()).toDouble();
}

std::int64_t RecordValues::integer(const QString& field) const
{
    // Rounds halves away from zero: 2.5 gives 3, and -2.5 gives -3.
    return std::llround(number(field));
}

bool RecordValues::boolean(const QString& field) const
{
    return values_.value(field.toUpper()).toBool();
}

} // namespace costrel::reports
