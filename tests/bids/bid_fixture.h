/*
 * Opens the bid-related tables on top of the estimate fixture and gives one helper per kind of
 * record. Each helper appends a record through add and sets its fields. The bid, link and
 * other-item helpers write through one component and then refresh the paired component, so a test
 * reads the new record through the component it queries. Link and item records also get UPDATE set
 * to 1.
 */
#pragma once

// A data database with customers, estimates, bids, links, other items and sum rows, over the data
// module's components as the Bid contents tab uses them.
#include "estimates/estimate_fixture.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::bids::test {

using data::RecordId;
using dataset::TableComponent;

class BidFixture : public estimates::test::EstimateFixture {
protected:
    BidFixture()
    {
        for (TableComponent* t : {&data.CompanyTable, &data.ProjectsTable2, &data.BidTable, &data.BidTable2,
                                  &data.IProjectTable, &data.IProjectTable2, &data.IOtherTable,
                                  &data.IOtherTable2, &data.OtherTable, &data.OtherTable2, &data.MatssumTable,
                                  &data.HourssumTable, &data.LocssumTable, &data.BidFormatTable})
            t->open();
        // Only the two reading components are filtered, so soft-deleted links, such as
        // estimateLink with deleted true, drop out of them; the components written to get no
        // filter here.
        data.IProjectTable.setFilter("NOT DELETEDX");
        data.IProjectTable.setFiltered(true);
        data.IOtherTable.setFilter("NOT DELETEDX");
        data.IOtherTable.setFiltered(true);
    }

    void customer(RecordId cid, const QString& name)
    {
        add(data.CompanyTable, [&](TableComponent& t) {
            t.setInteger("CID", cid);
            t.setText("NAME", name);
            t.setBoolean("DELETEDX", false);
        });
    }
    void estimate(RecordId pid, RecordId cid, const QString& desc)
    {
        add(data.ProjectsTable, [&](TableComponent& t) {
            t.setInteger("PID", pid);
            t.setInteger("CID", cid);
            t.setText("DESC", desc);
            t.setBoolean("DELETEDX", false);
        });
    }
    void bid(RecordId bidId, RecordId cid, const QString& desc, double number = 0)
    {
        add(data.BidTable2, [&](TableComponent& t) {
            t.setInteger("BIDID", bidId);
            t.setInteger("CID", cid);
            t.setText("DESC", desc);
            t.setNumber("BIDNO", number);
            t.setBoolean("DELETEDX", false);
        });
        // Refreshed so BidTable picks up the record just written through BidTable2.
        data.BidTable.refresh();
    }
    void estimateLink(RecordId ipid, RecordId bidId, RecordId pid, bool deleted = false)
    {
        add(data.IProjectTable2, [&](TableComponent& t) {
            t.setInteger("IPID", ipid);
            t.setInteger("BIDID", bidId);
            t.setInteger("PID", pid);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
        data.IProjectTable.refresh();
    }
    void otherLink(RecordId iotherId, RecordId bidId, RecordId otherId, double qty = 1, bool deleted = false)
    {
        add(data.IOtherTable2, [&](TableComponent& t) {
            t.setInteger("IOTHERID", iotherId);
            t.setInteger("BIDID", bidId);
            t.setInteger("OTHERID", otherId);
            t.setNumber("QTY", qty);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
        data.IOtherTable.refresh();
    }
    void otherItem(RecordId otherId, int type, const QString& desc, double qty = 1, double price = 0)
    {
        add(data.OtherTable2, [&](TableComponent& t) {
            t.setInteger("OTHERID", otherId);
            t.setInteger("TYPE", type);
            t.setText("DESC", desc);
            t.setNumber("QTY", qty);
            t.setNumber("PRICE", price);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
        data.OtherTable.refresh();
    }
    // The key names the id field of the sum table passed in, so one helper serves any of the sum
    // tables.
    void sumRow(TableComponent& sums, const char* key, RecordId id, RecordId bidId)
    {
        add(sums, [&](TableComponent& t) {
            t.setInteger(key, id);
            t.setInteger("BIDID", bidId);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }

    // Counts through the engine table behind the component rather than through the component
    // itself, refreshing it first.
    int fileRecords(TableComponent& table)
    {
        table.engineTable().refresh();
        return table.engineTable().recordCount();
    }
};

} // namespace costrel::bids::test
