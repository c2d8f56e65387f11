/*
 * Provides the base for catalog tests over StoreFixture. Its constructor sets organization 77 and
 * the Materials page, opens the catalog and estimate components, and keeps every text sent to
 * status panel 1. Each writer adds a record through the second component of a table pair, then
 * refreshes the first so both components see the record. goTo positions a browse component and
 * updates the matching current id, fileRows reads a whole file for assertions, and views and
 * operations work on the same state and data.
 */
#pragma once

// A fresh data database with the catalog's components open, the views and the assembly operations
// over it, and small writers for parts, labor items, assemblies and their lines.
#include "catalog/assembly_operations.h"
#include "catalog/catalog_views.h"
#include "data/store_fixture.h"
#include "support/test_clock.h"

#include <QStringList>
#include <QTimeZone>

#include <ostream>

namespace costrel::catalog::test {

using dataset::TableComponent;

class AssemblyFixture : public data::test::StoreFixture {
protected:
    AssemblyFixture()
    {
        // Records written by the operations take their ORGID from here, which is why the duplicate
        // and new-line tests expect 77.
        state.OrganizationId = 77;
        // Only panel 1 texts are kept, and those are what lastStatus and the status assertions
        // read.
        state.ShowStatusText = [this](int panel, const QString& text) {
            if (panel == 1)
                statusTexts.append(text);
        };
        for (TableComponent* table :
             {&data.PartsTable, &data.PartsTable2, &data.LaborTable, &data.LaborTable2, &data.AssyTable,
              &data.AssyTable2, &data.IPartsTable, &data.IPartsTable2, &data.ILaborTable, &data.ILaborTable2,
              &data.EstimateTable, &data.RatesTable})
            table->open();
        // EstimateItemToAssemblyTest switches this to the Estimate page.
        state.ActivePage = data::MainPage::Materials;
    }

    void addPart(RecordId id, const QString& code, const QString& vendor = {}, bool deleted = false)
    {
        add(data.PartsTable2, [&](TableComponent& t) {
            t.setInteger("PARTID", id);
            t.setText("CODE", code);
            t.setText("VENDOR", vendor);
            t.setBoolean("DELETEDX", deleted);
        });
        // The part is written through PartsTable2, so PartsTable is refreshed to see the new row.
        data.PartsTable.refresh();
    }

    void addLabor(RecordId id, const QString& code, const QString& subcontractor = {})
    {
        add(data.LaborTable2, [&](TableComponent& t) {
            t.setInteger("LABORID", id);
            t.setText("CODE", code);
            t.setText("SUBC", subcontractor);
            t.setBoolean("DELETEDX", false);
        });
        data.LaborTable.refresh();
    }

    void addAssembly(RecordId id, const QString& code, const QString& description = {}, bool deleted = false)
    {
        add(data.AssyTable2, [&](TableComponent& t) {
            t.setInteger("ASSYID", id);
            t.setText("CODE", code);
            t.setText("DESC", description);
            t.setNumber("COUNT", 1);
            t.setBoolean("S1", true);
            t.setBoolean("DELETEDX", deleted);
        });
        data.AssyTable.refresh();
    }

    void addPartLine(RecordId lineId, RecordId assembly, RecordId part, double qty = 1, bool deleted = false,
                     double feet = 0, double inches = 0, double meters = 0)
    {
        add(data.IPartsTable2, [&](TableComponent& t) {
            t.setInteger("IPARTID", lineId);
            t.setInteger("ASSYID", assembly);
            t.setInteger("PARTID", part);
            t.setNumber("QTY", qty);
            t.setNumber("FEET", feet);
            t.setNumber("INCHES", inches);
            t.setNumber("METERS", meters);
            // UPDATE 1 gives every fixture line an old stamp, so the remove tests can tell freshly
            // stamped lines from untouched ones.
            t.setNumber("UPDATE", 1);
            t.setBoolean("DELETEDX", deleted);
        });
        data.IPartsTable.refresh();
    }

    void addLaborLine(RecordId lineId, RecordId assembly, RecordId labor, double hours = 1,
                      bool deleted = false)
    {
        add(data.ILaborTable2, [&](TableComponent& t) {
            t.setInteger("ILABORID", lineId);
            t.setInteger("ASSYID", assembly);
            t.setInteger("LABORID", labor);
            t.setNumber("HOURS", hours);
            t.setNumber("UPDATE", 1);
            t.setBoolean("DELETEDX", deleted);
        });
        data.ILaborTable.refresh();
    }

    // Makes an assembly, part or labor item current as the scroll handlers would.
    void goTo(TableComponent& table, const char* key, RecordId id)
    {
        ASSERT_TRUE(table.locate(QString::fromLatin1(key), id));
        // Only the three browse components update CurrentIds; any other table is just positioned.
        if (&table == &data.PartsTable)
            state.CurrentIds[data::RecordKind::Parts] = id;
        if (&table == &data.LaborTable)
            state.CurrentIds[data::RecordKind::LaborItems] = id;
        if (&table == &data.AssyTable)
            state.CurrentIds[data::RecordKind::Assemblies] = id;
    }

    // Every record of a file, whatever the views show: one list of field values per record.
    struct Row {
        QVariantMap values;
        QVariant operator[](const char* field) const { return values.value(QString::fromLatin1(field)); }
    };
    std::vector<Row> fileRows(const QString& file, const QStringList& fields)
    {
        // A separate component opened by file name reads through the database rather than through
        // a view, so the rows include records the views leave out.
        TableComponent all;
        all.setDatabase(&data.CostrelDatabase);
        all.setTableName(file);
        all.open();
        std::vector<Row> rows;
        for (all.first(); !all.eof(); all.next()) {
            Row row;
            for (const QString& field : fields)
                row.values[field] = all.value(field);
            rows.push_back(row);
        }
        return rows;
    }

    // Returns an empty string when nothing was reported.
    QString lastStatus() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }

    // Gives each test one set instant. The operations tests compare stored UPDATE values with
    // CurrentUpdateStamp exactly.
    costrel::test::TestClock clock{QDateTime(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC)};
    QStringList statusTexts;
    // views and operations hold the base's state and data, which are built first as part of the
    // base. operations is declared after views because its initializer takes views, and both exist
    // before the constructor body opens the tables.
    CatalogViews views{state, data};
    AssemblyOperations operations{state, data, views};
};

} // namespace costrel::catalog::test
