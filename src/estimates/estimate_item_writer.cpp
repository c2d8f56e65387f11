/*
 * Builds and appends one new estimate item row. WriteEstimateItem fills the items table's record
 * buffer field by field from the values and the stamps, then appends and returns the record
 * number. AppendEstimateItem prepares the stamps: an ESTID checked against the whole file, the
 * current update stamp and the organisation. Unless keepSection is set, it also picks the default
 * section from the code. It then appends under the busy guard and notes the new row in the item
 * index under its PID.
 */
#include "estimates/estimate_item_writer.h"

#include "costing/section_rule.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <QScopedValueRollback>

namespace costrel::estimates {

int WriteEstimateItem(dbf::Table& items, const EstimateItemValues& v, const NewRowStamps& stamps)
{
    // Clearing first means every field not set below starts empty rather than holding the
    // previously read record's value.
    items.clearBuffer();
    items.setBoolean("DELETEDX", false);
    items.setInteger("ORGID", stamps.organisation);
    items.setInteger("ASSYID", v.assyId);
    items.setNumber("UPDATE", stamps.update);
    // CREATION, DELETEDX and OUTOFDATE take fixed values for every new row, whatever the values
    // hold.
    items.setNumber("CREATION", 0);
    items.setNumber("WEIGHTPER", v.weightPer);
    items.setNumber("HOURS", v.hours);
    items.setInteger("TYPE", v.type);
    items.setText("TYPESTR", v.typeStr);
    items.setInteger("LENTYPE", v.lenType);
    items.setInteger("WEITYPE", v.weiType);
    items.setInteger("VOLTYPE", v.volType);
    items.setInteger("ORDER", v.order);
    items.setText("CODE", v.code);
    items.setText("ASSY", v.assy);
    items.setText("VENDOR", v.vendor);
    items.setText("SECTION", v.section);
    items.setText("LOCATION", v.location);
    items.setText("DESC", v.desc);
    items.setInteger("PID", v.pid);
    items.setNumber("QTY", v.qty);
    items.setNumber("FEET", v.feet);
    items.setNumber("INCHES", v.inches);
    items.setNumber("METERS", v.meters);
    items.setNumber("RATE", v.rate);
    items.setNumber("PRICE", v.price);
    items.setInteger("PARTID", v.partId);
    items.setInteger("LABORID", v.laborId);
    items.setBoolean("ISPART", v.isPart);
    // ESTID, ORGID and UPDATE come from the stamps, not from the values: AppendEstimateItem makes
    // the ESTID unique before this runs.
    items.setInteger("ESTID", stamps.estid);
    items.setBoolean("S1", v.s1);
    items.setBoolean("S3", v.s3);
    items.setBoolean("S4", v.s4);
    items.setBoolean("S5", v.s5);
    items.setBoolean("MARKUP", v.markup);
    items.setBoolean("OUTOFDATE", false);
    // A value the file cannot hold throws before anything is appended.
    return items.append();
}

RecordId EstimateItemWriter::AppendEstimateItem(EstimateItemValues values)
{
    // The uniqueness check runs on EstimateTable5 while it is open, otherwise on the item view's
    // own component. NewUniqueId gets that file's record count and a callback that says whether a
    // candidate ESTID already exists in the file.
    dataset::TableComponent& ids = data_.EstimateTable5.isOpen() ? data_.EstimateTable5 : data_.EstimateTable;
    NewRowStamps stamps;
    stamps.estid = state_.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](RecordId candidate) {
        return ids.keyExistsInFile(QStringLiteral("ESTID"), candidate);
    });
    stamps.update = data::CurrentUpdateStamp(state_.NoDaylightSaving);
    stamps.organisation = state_.OrganizationId;
    // DefaultSectionFor may advance the copy count, and the count is written back to the state so
    // that the next row continues from it.
    if (!values.keepSection) {
        SectionFillMode fill{state_.SectionFillMode.mode, state_.SectionFillMode.SectionCopyCount};
        values.section = DefaultSectionFor(fill, QString(), values.code);
        state_.SectionFillMode.SectionCopyCount = fill.SectionCopyCount;
    }
    // The row never passes through the item view, so the view holds no new row of its own that its
    // scroll handling must be told about.
    // Straight into the file: the callers bring the item view up to date once, after all their rows.
    dbf::Table& file = index_.walker() && index_.walker()->isOpen() ? index_.walker()->engineTable()
                                                                    : data_.EstimateTable.engineTable();
    int recno = 0;
    {
        // The rollback restores BusyGuard when the block ends, even when the append throws, so the
        // guard is set only around the write.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        recno = WriteEstimateItem(file, values, stamps);
    }
    // Not reached when the append throws. Noting the row under the PID just written lets the next
    // recordsOf(pid) list it at once.
    index_.noteRecord(recno, values.pid);
    return stamps.estid;
}

} // namespace costrel::estimates
