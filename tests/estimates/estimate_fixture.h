#pragma once

// A data database with estimate rows and notes, and the item index over the data module's walker.
#include "data/store_fixture.h"
#include "estimates/estimate_item_index.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <map>

namespace costrel::estimates::test {

using data::RecordId;
using dataset::TableComponent;

class EstimateFixture : public data::test::StoreFixture {
protected:
    EstimateFixture()
    {
        for (TableComponent* t : {&data.EstimateTable2, &data.EstimateTable, &data.WorkOrder1Table,
                                  &data.WorkOrder2Table, &data.ProjectsTable, &data.EstimatorTable})
            t->open();
        index.attach(&data.EstimateTable2);
    }

    enum class Row { Free, Header, Member };

    // One row of estimate.dbf, appended through the item view as the program's writers do.
    void item(RecordId estid, RecordId pid, Row kind, RecordId assyId = 0, bool deleted = false)
    {
        add(data.EstimateTable, [&](TableComponent& t) {
            t.setInteger("ESTID", estid);
            t.setInteger("PID", pid);
            t.setInteger("ASSYID", assyId);
            t.setBoolean("S4", kind != Row::Member);
            t.setBoolean("S5", kind != Row::Header);
            t.setBoolean("ISPART", true);
            t.setNumber("TYPE", 4);
            t.setNumber("QTY", 2);
            t.setNumber("PRICE", 1.5);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
    }

    void note(TableComponent& notes, RecordId wid, RecordId pid)
    {
        add(notes, [&](TableComponent& t) {
            t.setInteger("WID", wid);
            t.setInteger("PID", pid);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }

    // (ESTID, DELETEDX, UPDATE) of every row, read straight from the file.
    struct Stored {
        bool deleted;
        double update;
    };
    std::map<RecordId, Stored> stored(TableComponent& table, const char* key)
    {
        std::map<RecordId, Stored> rows;
        dbf::Table& file = table.engineTable();
        file.refresh();
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            rows[file.integer(key)] = {file.boolean("DELETEDX"), file.number("UPDATE")};
        }
        return rows;
    }

    EstimateItemIndex index;
};

} // namespace costrel::estimates::test
