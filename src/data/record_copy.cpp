/*
 * Copies the current record of one table component into another by walking the source's field list
 * up to the smaller of the two stored-field counts. For each field it reads through the source
 * accessor for that field's kind and writes the same kind into the target under the same name, so
 * the target's fields are matched by name rather than by position.
 */
#include "data/record_copy.h"

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <algorithm>

namespace costrel::data {

void copy_record(dataset::TableComponent& source, dataset::TableComponent& target)
{
    // Stored fields only: calculated fields are the views' own.
    const int count = std::min(source.engineStructure().fieldCount(), target.engineStructure().fieldCount());
    for (int i = 0; i < count; ++i) {
        const dataset::FieldInfo& field = source.fields().at(i);
        const QString& name = field.name;
        // Looks the name up in the target before writing; per the header, a name the target lacks
        // throws FieldNotFound, and the fields before it stay already written.
        target.field(name);
        switch (field.kind) {
        case dataset::FieldKind::Text:
            target.setText(name, source.text(name));
            break;
        case dataset::FieldKind::Memo:
        case dataset::FieldKind::Binary:
            // The bytes as they are: a logo image is not text.
            target.setBytes(name, source.bytes(name));
            break;
        case dataset::FieldKind::Integer:
            target.setInteger(name, source.integer(name));
            break;
        case dataset::FieldKind::Float:
            target.setNumber(name, source.number(name));
            break;
        case dataset::FieldKind::Logical:
            target.setBoolean(name, source.boolean(name));
            break;
        case dataset::FieldKind::Date:
            target.setDate(name, source.date(name));
            break;
        }
    }
}

} // namespace costrel::data
