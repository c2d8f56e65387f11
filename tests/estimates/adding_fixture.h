/*
 * A test fixture built on EstimateFixture that opens the catalog, assembly-line and estimate
 * tables and offers small helpers that each append one record through the inherited add. Tests
 * seed parts, labor items, rates and assembly lines with these helpers. They then drive the writer
 * member and read the estimate file back with rowsOf, which walks the underlying dbf table record
 * by record. The constructor puts an organization id and a section fill mode on the shared state,
 * which the writer is built over.
 */
#pragma once

// A data database with a small catalog (parts, labor items, rates, assemblies and their lines) and
// the estimate writer over the data module.
#include "estimate_fixture.h"
#include "estimates/estimate_item_writer.h"
#include "estimates/estimate_items_view.h"

#include <vector>

namespace costrel::estimates::test {

class AddingFixture : public EstimateFixture {
protected:
    AddingFixture()
    {
        // Opened once here, so every test starts with these tables open and the helpers below can
        // append to them directly.
        for (TableComponent* t :
             {&data.EstimateTable5, &data.PartsTable, &data.PartsTable2, &data.LaborTable, &data.LaborTable2,
              &data.RatesTable2, &data.IPartsTable2, &data.ILaborTable2, &data.EstimatorTable2})
            t->open();
        // The adding tests expect this id in the ORGID field of rows the writer appends.
        state.OrganizationId = 9;
        // Held on the shared state rather than passed per call, so it applies to every row the
        // writer adds in a test.
        state.SectionFillMode = {1, 4};
    }

    // The defaults describe a live, non-metric part in slot 2 from vendor Acme. Tests fill it
    // positionally, e.g. {2, "ROD", 0, 0.3f, 0.2f, 2} gives id 2, slot 0, price 0.3, weightPer 0.2
    // and lenType 2.
    struct Part {
        RecordId id;
        const char* code;
        int slot = 2;        // cost-basis slot
        float price = 0;     // PRICE
        float weightPer = 0; // WEIGHTPER
        int lenType = 0;
        int tType = 0;
        bool deleted = false;
        const char* vendor = "Acme";
    };
    // Some fields follow from the slot: WEITYPE is 1 only for slot 1, and METRIC is true only for
    // slots 3 and 4. ORDER is id * 10, so part 2 gets ORDER 20, which the adding tests check.
    void part(const Part& p)
    {
        add(data.PartsTable2, [&](TableComponent& t) {
            t.setInteger("PARTID", p.id);
            t.setText("CODE", p.code);
            t.setText("DESC", QStringLiteral("Part ") + p.code);
            t.setText("VENDOR", p.vendor);
            t.setInteger("TYPE", p.slot);
            t.setNumber("PRICE", p.price);
            t.setNumber("WEIGHTPER", p.weightPer);
            t.setInteger("LENTYPE", p.lenType);
            t.setInteger("TTYPE", p.tType);
            t.setInteger("WEITYPE", p.slot == 1 ? 1 : 0);
            t.setText("TYPESTR", "Catalog text");
            t.setInteger("ORDER", p.id * 10);
            t.setBoolean("S3", true);
            t.setBoolean("METRIC", p.slot == 3 || p.slot == 4);
            t.setBoolean("MARKUP", false);
            t.setBoolean("DELETEDX", p.deleted);
            t.setNumber("UPDATE", 1);
        });
    }
    // The rate itself is a separate record added with rate(). A labor item whose rateId has no
    // live rate is how the tests build the missing-rate cases.
    void labor(RecordId id, const char* code, RecordId rateId, float hours, const char* subc = "Crew")
    {
        add(data.LaborTable2, [&](TableComponent& t) {
            t.setInteger("LABORID", id);
            t.setText("CODE", code);
            t.setText("DESC", QStringLiteral("Labor ") + code);
            t.setText("SUBC", subc);
            t.setInteger("RATEID", rateId);
            t.setNumber("HOURS", hours);
            t.setInteger("ORDER", id);
            t.setBoolean("S3", false);
            t.setBoolean("MARKUP", true);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }
    void rate(RecordId id, float rate, bool deleted = false)
    {
        add(data.RatesTable2, [&](TableComponent& t) {
            t.setInteger("RATEID", id);
            t.setNumber("RATE", rate);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
    }
    void partLine(RecordId assyId, RecordId partId, float qty, float feet = 0, bool deleted = false)
    {
        add(data.IPartsTable2, [&](TableComponent& t) {
            t.setInteger("ASSYID", assyId);
            t.setInteger("PARTID", partId);
            // The line key is made from both ids, e.g. assembly 77 and part 2 give 77002; keys
            // stay distinct while part ids are below 1000.
            t.setInteger("IPARTID", assyId * 1000 + partId);
            t.setNumber("QTY", qty);
            t.setNumber("FEET", feet);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
    }
    void laborLine(RecordId assyId, RecordId laborId, float hours)
    {
        add(data.ILaborTable2, [&](TableComponent& t) {
            t.setInteger("ASSYID", assyId);
            t.setInteger("LABORID", laborId);
            // Built the same way as the part-line key, e.g. assembly 77 and labor 5 give 77005.
            t.setInteger("ILABORID", assyId * 1000 + laborId);
            t.setNumber("HOURS", hours);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }

    // Every row of the estimate as stored, in file order (deletion-flagged records left out).
    struct StoredRow {
        RecordId estid, assyId, partId, laborId;
        QString code, assy, typeStr, section, vendor;
        double qty, feet, meters, price, weightPer, hours, rate, order;
        int type;
        bool isPart, s3, s4, s5, markup, deleted;
    };
    // Reads the engine table directly, not a view, and skips other estimates' rows. The vector
    // therefore keeps file order within one estimate, which the tests index by position.
    std::vector<StoredRow> rowsOf(RecordId pid)
    {
        std::vector<StoredRow> rows;
        dbf::Table& f = data.EstimateTable2.engineTable();
        // Refreshed first so the count and contents include records the writer appended since the
        // table was last read.
        f.refresh();
        // Record numbers run from 1 through recordCount inclusive.
        for (int r = 1; r <= f.recordCount(); ++r) {
            f.read(r);
            if (f.isDeleted() || f.integer("PID") != pid)
                continue;
            rows.push_back({f.integer("ESTID"),   f.integer("ASSYID"),   f.integer("PARTID"),
                            f.integer("LABORID"), f.text("CODE"),        f.text("ASSY"),
                            f.text("TYPESTR"),    f.text("SECTION"),     f.text("VENDOR"),
                            f.number("QTY"),      f.number("FEET"),      f.number("METERS"),
                            f.number("PRICE"),    f.number("WEIGHTPER"), f.number("HOURS"),
                            f.number("RATE"),     f.number("ORDER"),     static_cast<int>(f.integer("TYPE")),
                            f.boolean("ISPART"),  f.boolean("S3"),       f.boolean("S4"),
                            f.boolean("S5"),      f.boolean("MARKUP"),   f.boolean("DELETEDX")});
        }
        return rows;
    }

    // Shares the fixture's state, data and index, so settings made on state by the constructor or
    // a test apply to what it writes.
    EstimateItemWriter writer{state, data, index};
};

} // namespace costrel::estimates::test
