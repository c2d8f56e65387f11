/*
 * Changes existing estimate item records and collects a row's values for a copy of it.
 * FindEstimateRecord looks for a row by ESTID among its estimate's records in the item index.
 * WritePriceOverride writes into that record through WriteRecordLocked and then refreshes the
 * walker. CanDuplicate decides whether the item view's current row may be copied, and
 * DuplicateItemValues reads that row's fields into values for a new row.
 */
#include "estimates/item_edits.h"

#include "estimates/estimate_item_index.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::estimates {

void WriteRecordLocked(dbf::Table& file, int recno, const std::function<void(dbf::Table&)>& change)
{
    file.lockRecord(recno);
    // If the read, the change or the write throws, the catch releases the lock and rethrows; on
    // success the lock is released after the write.
    try {
        file.read(recno);
        change(file);
        file.write();
    } catch (...) {
        file.unlockRecord(recno);
        throw;
    }
    file.unlockRecord(recno);
}

int FindEstimateRecord(EstimateItemIndex& index, RecordId pid, RecordId estid)
{
    // 0 means no record, and it is also the answer for a closed walker or an ESTID of 0.
    if (!index.walker() || !index.walker()->isOpen() || estid == 0)
        return 0;
    dbf::Table& file = index.walker()->engineTable();
    // The field's position is looked up once, before the loop.
    const int key = file.field("ESTID");
    for (int recno : index.recordsOf(pid)) {
        file.read(recno);
        // Deleted records are skipped, so the first live record with this ESTID, in the index's
        // order, is returned.
        if (!file.isDeleted() && file.integer(key) == estid)
            return recno;
    }
    return 0;
}

bool WritePriceOverride(EstimateItemIndex& index, RecordId pid, RecordId estid, bool isPart, double value,
                        data::UpdateStamp stamp)
{
    const int recno = FindEstimateRecord(index, pid, estid);
    if (recno == 0)
        return false;
    WriteRecordLocked(index.walker()->engineTable(), recno, [&](dbf::Table& file) {
        file.setNumber(isPart ? "PRICE" : "RATE", value);
        // UPDATE gets the stamp in the same locked write as the price.
        file.setNumber("UPDATE", stamp);
    });
    // The walker is refreshed so the views read the new value.
    index.walker()->refresh();
    return true;
}

DuplicateRefusal CanDuplicate(const dataset::TableComponent& items)
{
    // A missing row is reported before the flags are read.
    if (!items.isOpen() || items.isEmpty() || items.currentRow() < 0)
        return DuplicateRefusal::NoRow;
    // S4 true with S5 false is the assembly header, as RowKindOf classifies it.
    if (items.boolean(QStringLiteral("S4")) && !items.boolean(QStringLiteral("S5")))
        return DuplicateRefusal::AssemblyHeader;
    return DuplicateRefusal::None;
}

EstimateItemValues DuplicateItemValues(const dataset::TableComponent& t, RecordId pid)
{
    auto number = [&t](const char* field) { return t.number(QString::fromLatin1(field)); };
    auto whole = [&t](const char* field) { return static_cast<int>(t.integer(QString::fromLatin1(field))); };
    EstimateItemValues v;
    v.pid = pid;
    v.assyId = t.integer(QStringLiteral("ASSYID"));
    v.code = t.text(QStringLiteral("CODE"));
    v.typeStr = t.text(QStringLiteral("TYPESTR"));
    v.order = t.integer(QStringLiteral("ORDER"));
    v.vendor = t.text(QStringLiteral("VENDOR"));
    v.section = t.text(QStringLiteral("SECTION"));
    v.location = t.text(QStringLiteral("LOCATION"));
    v.desc = t.text(QStringLiteral("DESC"));
    v.weightPer = number("WEIGHTPER");
    v.type = whole("TYPE");
    v.lenType = whole("LENTYPE");
    v.weiType = whole("WEITYPE");
    v.volType = whole("VOLTYPE");
    v.feet = number("FEET");
    v.inches = number("INCHES");
    v.partId = t.integer(QStringLiteral("PARTID"));
    v.laborId = t.integer(QStringLiteral("LABORID"));
    v.rate = number("RATE");
    v.price = number("PRICE");
    v.hours = number("HOURS");
    v.qty = number("QTY");
    v.meters = number("METERS");
    v.isPart = t.boolean(QStringLiteral("ISPART"));
    v.s1 = t.boolean(QStringLiteral("S1"));
    v.s3 = t.boolean(QStringLiteral("S3"));
    v.s4 = t.boolean(QStringLiteral("S4"));
    v.s5 = t.boolean(QStringLiteral("S5"));
    v.markup = t.boolean(QStringLiteral("MARKUP"));
    // keepSection is set so the copy keeps the original row's section.
    v.keepSection = true;
    return v;
}

} // namespace costrel::estimates
