/*
 * Scans the assembly view row by row and collects the ids of rows not flagged deleted whose
 * description or code matches the trimmed phrase through data::FreeTextFind.
 */
#include "catalog/assembly_find.h"

#include "data/free_text_find.h"
#include "platform/dataset/table_component.h"

namespace costrel::catalog {

std::vector<data::RecordId> FindAssemblies(dataset::TableComponent& assemblies, const QString& phrase)
{
    std::vector<data::RecordId> found;
    const QString words = phrase.trimmed();
    // For example, " a " trims to "a", one character, so the search returns an empty list without
    // reading any row.
    if (words.size() < 2 || !assemblies.isOpen())
        return found;
    const data::FreeTextFind find(words);
    // The field positions are looked up once and then index each row's value vector in the loop.
    const auto id = static_cast<size_t>(assemblies.field(QStringLiteral("ASSYID")));
    const auto code = static_cast<size_t>(assemblies.field(QStringLiteral("CODE")));
    const auto description = static_cast<size_t>(assemblies.field(QStringLiteral("DESC")));
    const auto deleted = static_cast<size_t>(assemblies.field(QStringLiteral("DELETEDX")));
    const int rows = assemblies.recordCount();
    for (int row = 0; row < rows; ++row) {
        const std::vector<QVariant> values = assemblies.rowValues(row);
        if (values[deleted].toBool())
            continue;
        // The description is tried first, and || skips the code when it already matched, so each
        // row adds its id at most once.
        if (find.matches(values[description].toString()) || find.matches(values[code].toString()))
            found.push_back(values[id].toLongLong());
    }
    return found;
}

} // namespace costrel::catalog
