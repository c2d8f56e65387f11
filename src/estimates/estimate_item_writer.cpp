#include "estimates/estimate_item_writer.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "estimates/section_rule.h"
#include "platform/dataset/table_component.h"

namespace costrel::estimates {

void WriteEstimateItem(dataset::TableComponent& items, const EstimateItemValues& v,
                       const NewRowStamps& stamps)
{
    items.append();
    try {
        items.setBoolean(QStringLiteral("DELETEDX"), false);
        items.setInteger(QStringLiteral("ORGID"), stamps.organisation);
        items.setInteger(QStringLiteral("ASSYID"), v.assyId);
        items.setNumber(QStringLiteral("UPDATE"), stamps.update);
        items.setNumber(QStringLiteral("CREATION"), 0);
        items.setNumber(QStringLiteral("WEIGHTPER"), v.weightPer);
        items.setNumber(QStringLiteral("HOURS"), v.hours);
        items.setInteger(QStringLiteral("TYPE"), v.type);
        items.setText(QStringLiteral("TYPESTR"), v.typeStr);
        items.setInteger(QStringLiteral("LENTYPE"), v.lenType);
        items.setInteger(QStringLiteral("WEITYPE"), v.weiType);
        items.setInteger(QStringLiteral("VOLTYPE"), v.volType);
        items.setInteger(QStringLiteral("ORDER"), v.order);
        items.setText(QStringLiteral("CODE"), v.code);
        items.setText(QStringLiteral("ASSY"), v.assy);
        items.setText(QStringLiteral("VENDOR"), v.vendor);
        items.setText(QStringLiteral("SECTION"), v.section);
        items.setText(QStringLiteral("LOCATION"), v.location);
        items.setText(QStringLiteral("DESC"), v.desc);
        items.setInteger(QStringLiteral("PID"), v.pid);
        items.setNumber(QStringLiteral("QTY"), v.qty);
        items.setNumber(QStringLiteral("FEET"), v.feet);
        items.setNumber(QStringLiteral("INCHES"), v.inches);
        items.setNumber(QStringLiteral("METERS"), v.meters);
        items.setNumber(QStringLiteral("RATE"), v.rate);
        items.setNumber(QStringLiteral("PRICE"), v.price);
        items.setInteger(QStringLiteral("PARTID"), v.partId);
        items.setInteger(QStringLiteral("LABORID"), v.laborId);
        items.setBoolean(QStringLiteral("ISPART"), v.isPart);
        items.setInteger(QStringLiteral("ESTID"), stamps.estid);
        items.setBoolean(QStringLiteral("S1"), v.s1);
        items.setBoolean(QStringLiteral("S3"), v.s3);
        items.setBoolean(QStringLiteral("S4"), v.s4);
        items.setBoolean(QStringLiteral("S5"), v.s5);
        items.setBoolean(QStringLiteral("MARKUP"), v.markup);
        items.setBoolean(QStringLiteral("OUTOFDATE"), false);
        items.post();
    } catch (...) {
        // A value the file cannot hold leaves no half-written row behind.
        if (items.isEditing())
            items.cancel();
        throw;
    }
}

RecordId EstimateItemWriter::AppendEstimateItem(EstimateItemValues values)
{
    dataset::TableComponent& ids = data_.EstimateTable5.isOpen() ? data_.EstimateTable5 : data_.EstimateTable;
    NewRowStamps stamps;
    stamps.estid = state_.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](RecordId candidate) {
        return ids.keyExistsInFile(QStringLiteral("ESTID"), candidate);
    });
    stamps.update = data::CurrentUpdateStamp(state_.NoDaylightSaving);
    stamps.organisation = state_.OrganizationId;
    if (!values.keepSection) {
        SectionFillMode fill{state_.SectionFillMode.mode, state_.SectionFillMode.SectionCopyCount};
        values.section = DefaultSectionFor(fill, QString(), values.code);
        state_.SectionFillMode.SectionCopyCount = fill.SectionCopyCount;
    }
    state_.BusyGuard = true;
    state_.NewRowExpected[data::RecordKind::EstimateItems] = true;
    try {
        WriteEstimateItem(data_.EstimateTable, values, stamps);
    } catch (...) {
        state_.BusyGuard = false;
        throw;
    }
    state_.BusyGuard = false;
    index_.noteRecord(data_.EstimateTable.engineTable().recordCount(), values.pid);
    return stamps.estid;
}

} // namespace costrel::estimates
