/*
 * Sets up a fresh data database with a catalog store over it, for the catalog record tests. The
 * constructor sets the organization id and opens the part, labor, rate, estimate and line tables.
 * Each add helper puts one row into a chosen table through add, with a lambda that sets the
 * fields. After seeding directly into tables, refreshAll makes the views show the new rows.
 */
#pragma once

// A fresh data database with the catalog's store over it.
#include "../data/store_fixture.h"

#include "catalog/catalog_store.h"
#include "support/test_clock.h"

namespace costrel::catalog::test {

using dataset::TableComponent;

class CatalogFixture : public data::test::StoreFixture {
protected:
    CatalogFixture()
    {
        // New records are expected to carry this organization id in ORGID.
        state.OrganizationId = 4242;
        for (TableComponent* t :
             {&data.PartsTable, &data.PartsTable3, &data.LaborTable, &data.LaborTable3, &data.RatesTable,
              &data.RatesTable2, &data.EstimateTable2, &data.IPartsTable2, &data.ILaborTable2})
            t->open();
    }

    void addPart(std::int64_t id, int rn, bool softDeleted = false, const QString& code = {})
    {
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", id);
            t.setInteger("RN", rn);
            t.setBoolean("DELETEDX", softDeleted);
            t.setText("CODE", code);
        });
    }
    // A labor item's RN equals its id.
    void addLabor(std::int64_t id, std::int64_t rate, bool softDeleted = false)
    {
        add(data.LaborTable3, [&](TableComponent& t) {
            t.setInteger("LABORID", id);
            t.setInteger("RN", id);
            t.setInteger("RATEID", rate);
            t.setBoolean("DELETEDX", softDeleted);
        });
    }
    // ISPART decides whether the id goes into PARTID or LABORID.
    void addEstimateItem(bool isPart, std::int64_t id, bool softDeleted = false)
    {
        add(data.EstimateTable2, [&](TableComponent& t) {
            t.setBoolean("ISPART", isPart);
            t.setInteger(isPart ? "PARTID" : "LABORID", id);
            t.setBoolean("DELETEDX", softDeleted);
        });
    }
    // key names the id column of the given line table.
    void addLine(TableComponent& lines, const char* key, std::int64_t id, bool softDeleted = false)
    {
        add(lines, [&](TableComponent& t) {
            t.setInteger(key, id);
            t.setBoolean("DELETEDX", softDeleted);
        });
    }
    void refreshAll()
    {
        for (TableComponent* t :
             {&data.PartsTable, &data.PartsTable3, &data.LaborTable, &data.LaborTable3, &data.RatesTable})
            t->refresh();
    }

    costrel::test::TestClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
    // Members are initialised in declaration order, so the clock exists before the store is built
    // from the data and state.
    CatalogStore store{data, state};
};

} // namespace costrel::catalog::test
