#include "catalog/catalog_find.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"

#include <vector>

namespace costrel::catalog {

FindResult FindByWords(dataset::TableComponent& all, const QString& field, const QString& keyField,
                       const QString& phrase)
{
    const QString trimmed = phrase.trimmed();
    FindResult result;
    if (trimmed.size() < 2)
        return result;
    if (!all.isOpen())
        all.open();
    const data::FreeTextFind find(trimmed);
    data::OrFilter filter;
    filter.Reset();
    // A scan of the file itself: the component's cursor and filter stay as they are.
    dbf::Table& table = all.engineTable();
    table.refresh();
    const std::vector<int> fields{table.field(field.toStdString()), table.field(keyField.toStdString()),
                                  table.field("DELETEDX")};
    std::vector<dbf::FieldValue> values;
    const int records = table.recordCount();
    for (int r = 1; r <= records; ++r) {
        table.read(r);
        if (table.isDeleted())
            continue;
        table.readValues(fields, values);
        if (values[2].boolean || !find.matches(values[0].text))
            continue;
        ++result.matches;
        filter.AppendOrClause(data::IdTerm(keyField, values[1].integer));
    }
    if (result.matches > 0)
        result.filter = data::LiveRecordsWhere(filter.OrFilterText());
    return result;
}

QString FindField(int item, const QString& vendorField)
{
    switch (item) {
    case 1:
        return QStringLiteral("DESC");
    case 2:
        return vendorField;
    default:
        return QStringLiteral("CODE");
    }
}

} // namespace costrel::catalog
