/*
 * Helpers for the rows that link an assembly to its part or labor items. The kind picks the item
 * and key field names. A line is found only while DELETEDX is false. New lines get a fresh unique
 * key, the organisation and the current update stamp. Removal is soft: it sets DELETEDX and
 * restamps UPDATE instead of deleting the record.
 */
#include "catalog/assembly_line.h"

#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"

namespace costrel::catalog {

namespace {

const QString Update = QStringLiteral("UPDATE");
const QString DeletedX = QStringLiteral("DELETEDX");
const QString AssyId = QStringLiteral("ASSYID");

} // namespace

// Part picks the part field, and every other kind picks the labor field.
QString ItemField(LineKind kind)
{
    return kind == LineKind::Part ? QStringLiteral("PARTID") : QStringLiteral("LABORID");
}

QString LineKeyField(LineKind kind)
{
    return kind == LineKind::Part ? QStringLiteral("IPARTID") : QStringLiteral("ILABORID");
}

bool LocateLiveLine(dataset::TableComponent& lines, LineKind kind, RecordId assemblyId, RecordId itemId)
{
    if (!lines.isOpen())
        return false;
    // The three field names are joined with ';' and matched against the values in the same order.
    // The false for DELETEDX keeps soft-deleted lines from being found.
    return lines.locate(
        AssyId + u';' + ItemField(kind) + u';' + DeletedX,
        {QVariant::fromValue<qint64>(assemblyId), QVariant::fromValue<qint64>(itemId), false});
}

RecordId AppendLine(data::MainState& state, dataset::TableComponent& lines, LineKind kind,
                    RecordId assemblyId, RecordId itemId, const LineValues& values)
{
    const RecordId id = data::NewUniqueId(state, lines, LineKeyField(kind));
    lines.append();
    lines.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    lines.setNumber(Update, data::CurrentUpdateStamp(state.NoDaylightSaving));
    lines.setNumber(QStringLiteral("CREATION"), 0);
    lines.setBoolean(DeletedX, false);
    lines.setInteger(LineKeyField(kind), id);
    lines.setInteger(ItemField(kind), itemId);
    lines.setInteger(AssyId, assemblyId);
    if (kind == LineKind::Part) {
        lines.setNumber(QStringLiteral("QTY"), values.qty);
        lines.setNumber(QStringLiteral("FEET"), values.feet);
        lines.setNumber(QStringLiteral("INCHES"), values.inches);
        lines.setNumber(QStringLiteral("METERS"), values.meters);
    } else {
        // A labor line keeps values.qty as its hours, and the feet, inches and meters values are
        // ignored.
        lines.setNumber(QStringLiteral("HOURS"), values.qty);
    }
    lines.post();
    return id;
}

// Acts on whatever row the cursor of lines is on, so the caller must have moved to that row first.
void SoftDeleteCurrent(data::MainState& state, dataset::TableComponent& lines)
{
    lines.edit();
    lines.setNumber(Update, data::CurrentUpdateStamp(state.NoDaylightSaving));
    lines.setBoolean(DeletedX, true);
    lines.post();
}

int SoftDeleteLinesOf(data::MainState& state, dataset::TableComponent& lines, RecordId assemblyId)
{
    if (!lines.isOpen())
        return 0;
    int removed = 0;
    // Each pass finds the first live line of the assembly and flags it, so it no longer matches.
    // For example, three live lines take three passes and the function returns 3.
    while (lines.locate(DeletedX + u';' + AssyId, {false, QVariant::fromValue<qint64>(assemblyId)})) {
        SoftDeleteCurrent(state, lines);
        lines.refresh();
        ++removed;
    }
    return removed;
}

std::vector<RecordId> LiveItemIds(dataset::TableComponent& view, LineKind kind)
{
    std::vector<RecordId> ids;
    if (!view.isOpen())
        return ids;
    const int item = view.fieldIndex(ItemField(kind));
    const int deleted = view.fieldIndex(DeletedX);
    const int rows = view.recordCount();
    for (int row = 0; row < rows; ++row) {
        const std::vector<QVariant> values = view.rowValues(row);
        // Soft-deleted rows are skipped, and an item on two live lines appears twice.
        if (!values[static_cast<size_t>(deleted)].toBool())
            ids.push_back(values[static_cast<size_t>(item)].toLongLong());
    }
    return ids;
}

} // namespace costrel::catalog
