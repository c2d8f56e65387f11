/*
 * Renames a vendor across one table file. It walks every record in record-number order through a
 * cursor opened for the table and compares the given field with the old name. A match is locked,
 * read again and, if it still matches, written with the new name and the update stamp, then
 * unlocked. A record changed meanwhile is unlocked untouched and not counted.
 */
#include "catalog/vendor_rename.h"

#include "catalog/file_scan.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"

namespace costrel::catalog {

int RenameVendor(data::MainState& state, dataset::TableComponent& table, const QString& field,
                 const QString& oldName, const QString& newName)
{
    if (!table.isOpen() || oldName == newName)
        return 0;
    dbf::Table file = OpenFileOf(table);
    const int column = file.field(field.toStdString());
    const int update = file.field("UPDATE");
    const data::UpdateStamp now = data::CurrentUpdateStamp(state.NoDaylightSaving);
    QString vendor;
    int changed = 0;
    const int records = file.recordCount();
    for (int record = 1; record <= records; ++record) {
        file.read(record);
        if (file.isDeleted())
            continue;
        file.readText(column, vendor);
        if (vendor != oldName)
            continue;
        // Locked and read again, so a change another workstation made meanwhile is not lost.
        file.lockRecord(record);
        file.read(record);
        file.readText(column, vendor);
        if (vendor == oldName) {
            file.setText(column, newName);
            // The stamp is taken once before the loop, so one rename gives every record it changes
            // the same UPDATE.
            file.setNumber(update, now);
            file.write();
            ++changed;
        }
        file.unlockRecord(record);
    }
    file.close();
    return changed;
}

} // namespace costrel::catalog
