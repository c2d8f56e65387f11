#include "exchange/customer_import.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "exchange/import_checks.h"
#include "exchange/import_target.h"

#include <array>

namespace costrel::exchange {

namespace {

struct CustomerSlot {
    const QString CustomerMapping::*list;
    const char* field;
};

// In the order the fields are written.
const std::array<CustomerSlot, 9> customerSlots{{
    {&CustomerMapping::CustomerName, "NAME"},
    {&CustomerMapping::ContactName, "CONTACT1"},
    {&CustomerMapping::ContactPhone, "PHONE1"},
    {&CustomerMapping::ContactEmail, "EMAIL1"},
    {&CustomerMapping::Addr1, "ADDR1"},
    {&CustomerMapping::Addr2, "ADDR2"},
    {&CustomerMapping::City, "CITY"},
    {&CustomerMapping::State, "STATE"},
    {&CustomerMapping::Country, "COUNTRY"},
}};

} // namespace

ImportOutcome ImportCustomers(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                              const CustomerMapping& mapping,
                              const std::function<bool(qint64 done, qint64 total)>& progress)
{
    ImportOutcome outcome;
    ImportTarget target(state, data.CompanyTable2, "NAME", "CID",
                        HoldingProgress(progress, 0, rows.rowCount()));
    // With two postal parts, both are read only when both lists name a column.
    const bool readZip5 = !mapping.CombineZip || (!IsUnmapped(mapping.Zip5) && !IsUnmapped(mapping.Zip4));
    const bool readZip4 = mapping.CombineZip && readZip5;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (progress)
            progress(row, rows.rowCount());
        std::array<QString, customerSlots.size()> values;
        QString zip5, zip4;
        QString stop;
        for (int column = 0; column < rows.columnCount() && stop.isEmpty(); ++column) {
            const QString name = rows.ColumnNames.at(column).trimmed();
            if (name.isEmpty())
                continue;
            const QString value = rows.value(row, column).trimmed();
            bool mapped = false;
            for (size_t i = 0; i < customerSlots.size(); ++i)
                if (MapsColumn(mapping.*customerSlots[i].list, name)) {
                    values[i] = value;
                    mapped = true;
                }
            if (readZip5 && MapsColumn(mapping.Zip5, name)) {
                zip5 = value;
                mapped = true;
            }
            if (readZip4 && MapsColumn(mapping.Zip4, name)) {
                zip4 = value;
                mapped = true;
            }
            if (mapped)
                stop = UnstorableText(value, row + 1, name);
        }
        if (!stop.isEmpty()) {
            StopAtRow(outcome, stop, false);
            target.finish(HoldingProgress(progress, row, rows.rowCount()));
            return outcome;
        }
        QString postal = zip5;
        if (mapping.CombineZip)
            postal = zip5.isEmpty() || zip4.isEmpty() ? QString() : zip5 + u'-' + zip4;

        bool open = false;
        auto write = [&](const char* field, const QString& value) {
            if (value.isEmpty())
                return;
            if (!open && target.openRow(values[0])) {
                for (const char* flag : {"S1", "S3", "USEALT"})
                    target.row().setBoolean(flag, false);
                ++outcome.CustomersAdded;
            }
            open = true;
            target.setText(field, value);
        };
        for (size_t i = 0; i < customerSlots.size(); ++i)
            write(customerSlots[i].field, values[i]);
        write("POSTAL", postal);
        if (open)
            target.postRow();
    }
    target.finish(HoldingProgress(progress, rows.rowCount(), rows.rowCount()));
    return outcome;
}

} // namespace costrel::exchange
