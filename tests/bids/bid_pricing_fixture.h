/*
 * Extends the bid fixture with writers for estimate rows, labor and rate records and a bid's other
 * items, and with readers that collect the sum and rate rows the pricing code leaves behind. Every
 * id the fixture draws itself comes from lastId, which line, bidItem and the id source in stamps()
 * all advance, so those ids do not repeat within one test. The readers refresh the engine table
 * and walk its file record by record, skipping deleted ones. They see what was written to disk,
 * not what a component's view shows.
 */
#pragma once

// A bid database with estimate items, labor and rate records and the bid's other items, for the
// pricing rules.
#include "bid_fixture.h"
#include "bids/bid_sums.h"

#include <QString>

#include <tuple>
#include <vector>

namespace costrel::bids::test {

// A bid's other item as the bid's other-items table gives it, its description as stored.
inline BidOtherItem Other(int type, const QString& desc, double price, double qty = 1, int otaxi = 0,
                          int etaxi = 0)
{
    // The stored description is set to the same text as the description. Note that otaxi comes
    // before etaxi here, the reverse of bidItem's order.
    return {.type = type,
            .price = price,
            .quantity = qty,
            .desc = desc,
            .storedDesc = desc,
            .etaxi = etaxi,
            .otaxi = otaxi};
}

class PricingFixture : public BidFixture {
protected:
    PricingFixture()
    {
        // Both tables are opened so that laborRecord and rateRecord can append to them.
        data.LaborTable2.open();
        data.RatesTable2.open();
    }

    // The defaults give a free part row of type 4, quantity 1, with no price.
    struct Line {
        RecordId pid = 0;
        Row kind = Row::Free;
        bool part = true;
        QString section{}, location{};
        double qty = 1, price = 0;
        int type = 4;
        RecordId assyId = 0;
        bool taxable = false;
        double hours = 0, rate = 0;
        RecordId laborId = 0;
        int lenType = 0;
        double feet = 0, inches = 0;
        double meters = 0, weightPer = 0;
        QString desc{};
    };
    void line(const Line& l)
    {
        add(data.EstimateTable, [&](TableComponent& t) {
            // The first line of a test gets ESTID 5001.
            t.setInteger("ESTID", ++lastId);
            t.setInteger("PID", l.pid);
            t.setInteger("ASSYID", l.assyId);
            // S4 is false only for a Member row and S5 only for a Header row, so a Free row sets
            // both true.
            t.setBoolean("S4", l.kind != Row::Member);
            t.setBoolean("S5", l.kind != Row::Header);
            t.setBoolean("ISPART", l.part);
            // A row that is not a part is always stored with TYPE 1, whatever type the caller
            // gave.
            t.setNumber("TYPE", l.part ? l.type : 1);
            t.setNumber("QTY", l.qty);
            t.setNumber("PRICE", l.price);
            t.setNumber("HOURS", l.hours);
            t.setNumber("RATE", l.rate);
            t.setInteger("LABORID", l.laborId);
            t.setNumber("LENTYPE", l.lenType);
            t.setNumber("FEET", l.feet);
            t.setNumber("INCHES", l.inches);
            t.setNumber("METERS", l.meters);
            t.setNumber("WEIGHTPER", l.weightPer);
            t.setBoolean("S3", l.taxable);
            t.setText("SECTION", l.section);
            t.setText("LOCATION", l.location);
            t.setText("DESC", l.desc);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }
    void laborRecord(RecordId laborId, RecordId rateId)
    {
        add(data.LaborTable2, [&](TableComponent& t) {
            t.setInteger("LABORID", laborId);
            t.setInteger("RATEID", rateId);
            t.setBoolean("DELETEDX", false);
        });
    }
    void rateRecord(RecordId rateId, const QString& desc, double rate)
    {
        add(data.RatesTable2, [&](TableComponent& t) {
            t.setInteger("RATEID", rateId);
            t.setText("DESC", desc);
            t.setNumber("RATE", rate);
            t.setBoolean("DELETEDX", false);
        });
    }
    // An other item of the bid with its details.
    void bidItem(RecordId bidId, int type, const QString& desc, double price, double qty = 1, int etaxi = 0,
                 int otaxi = 0, bool epiggy = false, bool opiggy = false, bool labor = false,
                 bool untax = false)
    {
        // The item takes the next id and is written with quantity 1; the wanted quantity goes on
        // the link instead.
        const RecordId otherId = ++lastId;
        otherItem(otherId, type, desc, 1, price);
        // This assumes otherItem left the new item as the last record, so the tax and flag fields
        // are edited onto it.
        data.OtherTable2.last();
        data.OtherTable2.edit();
        data.OtherTable2.setInteger("ETAXI", etaxi);
        data.OtherTable2.setInteger("OTAXI", otaxi);
        data.OtherTable2.setBoolean("EPIGGY", epiggy);
        data.OtherTable2.setBoolean("OPIGGY", opiggy);
        data.OtherTable2.setBoolean("LABOR", labor);
        data.OtherTable2.setBoolean("UNTAX", untax);
        data.OtherTable2.post();
        // The link id is drawn after the item id: on a fresh fixture the item is 5001 and the link
        // 5002.
        otherLink(++lastId, bidId, otherId, qty);
    }

    SumStamps stamps()
    {
        // Every update stamp is 777, and new ids continue the same count as the fixture's own
        // rows.
        return {[] { return UpdateStamp(777); }, [this](const QString&) { return ++lastId; }, 42};
    }

    // (desc, material, labor, hours, taxable material, taxable labor) of a bid's live rows.
    using SumRow = std::tuple<QString, double, double, double, double, double>;
    std::vector<SumRow> sumRows(TableComponent& table, RecordId bidId)
    {
        std::vector<SumRow> rows;
        dbf::Table& file = table.engineTable();
        file.refresh();
        // Sum tables without an MTAXAMT field report zero for both taxable amounts.
        const bool taxes = file.fieldIndex("MTAXAMT") >= 0;
        // Record numbers start at 1 and run up to recordCount inclusive.
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (file.isDeleted() || file.integer("BIDID") != bidId)
                continue;
            rows.emplace_back(file.text("MATSDESC"), file.number("MATSSUM"), file.number("LABORSUM"),
                              file.number("HOURS"), taxes ? file.number("MTAXAMT") : 0.0,
                              taxes ? file.number("LTAXAMT") : 0.0);
        }
        return rows;
    }
    // (rate, cost, description) of a bid's live rate rows.
    using RateRow = std::tuple<double, double, QString>;
    std::vector<RateRow> rateRows(RecordId bidId)
    {
        std::vector<RateRow> rows;
        dbf::Table& file = data.HourssumTable.engineTable();
        file.refresh();
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (!file.isDeleted() && file.integer("BIDID") == bidId)
                rows.emplace_back(file.number("RATE"), file.number("HOURSSUM"), file.text("RATEDESC"));
        }
        return rows;
    }
    // A field of the record with key == id, straight from the file.
    double numberOf(TableComponent& table, const char* key, RecordId id, const char* field)
    {
        dbf::Table& file = table.engineTable();
        file.refresh();
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (!file.isDeleted() && file.integer(key) == id)
                return file.number(field);
        }
        // When no live record has the key, the result is -1, which a test can tell apart from a
        // stored zero.
        return -1;
    }
    QString textOf(TableComponent& table, const char* key, RecordId id, const char* field)
    {
        dbf::Table& file = table.engineTable();
        file.refresh();
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (!file.isDeleted() && file.integer(key) == id)
                return file.text(field);
        }
        // When no live record has the key, the result is empty text.
        return {};
    }

    // Starting at 5000 means the first id the fixture draws is 5001.
    RecordId lastId = 5000;
};

} // namespace costrel::bids::test
