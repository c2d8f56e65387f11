/*
 * Imports customer rows into the company table through an ImportTarget keyed on NAME.
 * ImportCustomers first runs checkCustomerWidths over every row, so an over-long name stops the
 * import before anything is written, and only then calls writeRows. Both read each row through
 * readCustomerRow, which maps the source columns to the nine slots and builds the postal code. The
 * target lives in an inner block, so it lets go of the file before the added count is checked
 * against the records on disk after a write error.
 */
#include "exchange/customer_import.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "exchange/import_checks.h"
#include "exchange/import_target.h"
#include "platform/dbf/dbf_error.h"

#include <algorithm>
#include <array>

namespace costrel::exchange {

namespace {

// Pairs the CustomerMapping member that names the source columns of a value with the company field
// that value is written to.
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

// What one source row says about a customer, and the columns it came from.
struct CustomerRow {
    // Indexed like customerSlots, so index 0 always holds the customer name, the key each row is
    // found or appended by.
    std::array<QString, customerSlots.size()> values, columns;
    QString postal, postalColumn;
    QString stop; // a value that cannot be stored
};

// A later column mapped to the same slot overwrites an earlier one, and one column may fill
// several slots. Row numbers passed to the message helpers are one-based.
CustomerRow readCustomerRow(const SourceRows& rows, int row, const CustomerMapping& mapping)
{
    // With two postal parts, both are read only when both lists name a column.
    const bool readZip5 = !mapping.CombineZip || (!IsUnmapped(mapping.Zip5) && !IsUnmapped(mapping.Zip4));
    const bool readZip4 = mapping.CombineZip && readZip5;
    CustomerRow out;
    QString zip5, zip4, zip5Column, zip4Column;
    // The scan ends at the first mapped value that UnstorableText reports, so stop holds at most
    // one message and the remaining columns go unread.
    for (int column = 0; column < rows.columnCount() && out.stop.isEmpty(); ++column) {
        const QString name = rows.ColumnNames.at(column).trimmed();
        if (name.isEmpty())
            continue;
        const QString value = rows.value(row, column).trimmed();
        bool mapped = false;
        for (size_t i = 0; i < customerSlots.size(); ++i)
            if (MapsColumn(mapping.*customerSlots[i].list, name)) {
                out.values[i] = value;
                out.columns[i] = name;
                mapped = true;
            }
        if (readZip5 && MapsColumn(mapping.Zip5, name)) {
            zip5 = value;
            zip5Column = name;
            mapped = true;
        }
        if (readZip4 && MapsColumn(mapping.Zip4, name)) {
            zip4 = value;
            zip4Column = name;
            mapped = true;
        }
        // Only mapped values are checked, so the text of an unmapped column never stops the
        // import.
        if (mapped)
            out.stop = UnstorableText(value, row + 1, name);
    }
    out.postal = zip5;
    out.postalColumn = zip5Column;
    if (mapping.CombineZip) {
        // For example, "12345" and "6789" give "12345-6789"; when either part is empty the postal
        // code is left empty rather than half-written.
        out.postal = zip5.isEmpty() || zip4.isEmpty() ? QString() : zip5 + u'-' + zip4;
        // Names both source columns in one string for the cut-value note made in
        // checkCustomerWidths.
        out.postalColumn = zip5Column + QStringLiteral("\" and \"") + zip4Column;
    }
    return out;
}

// Every value checked against its field before anything is written: a name that does not fit
// stops the import (cut, it would find or overwrite another customer); other texts are noted as cut.
QString checkCustomerWidths(const SourceRows& rows, const CustomerMapping& mapping,
                            const ImportTarget& target, ImportOutcome& outcome)
{
    // Field widths are looked up once, before the rows are read.
    std::array<int, customerSlots.size()> widths{};
    for (size_t i = 0; i < customerSlots.size(); ++i)
        widths[i] = target.fieldWidth(customerSlots[i].field);
    const int postalWidth = target.fieldWidth("POSTAL");
    for (int row = 0; row < rows.rowCount(); ++row) {
        const CustomerRow r = readCustomerRow(rows, row, mapping);
        // The first row whose name is too wide ends the check with its message; rows after it are
        // not checked.
        if (r.values[0].size() > widths[0])
            return KeyTooLongText(r.values[0], row + 1, r.columns[0], widths[0]);
        for (size_t i = 1; i < customerSlots.size(); ++i)
            if (r.values[i].size() > widths[i])
                NoteCutValue(outcome, row + 1, r.columns[i]);
        if (r.postal.size() > postalWidth)
            NoteCutValue(outcome, row + 1, r.postalColumn);
    }
    return {};
}

// Writes the rows; false with the outcome's error set when a row stops the import.
bool writeRows(ImportTarget& target, const SourceRows& rows, const CustomerMapping& mapping,
               ImportOutcome& outcome, const std::function<bool(qint64 done, qint64 total)>& progress)
{
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (progress)
            progress(row, rows.rowCount());
        const CustomerRow r = readCustomerRow(rows, row, mapping);
        // A row that stops the import is found only here, so the rows before it are already
        // written and the rows after it are not.
        if (!r.stop.isEmpty()) {
            StopAtRow(outcome, r.stop, false);
            target.finish(HoldingProgress(progress, row, rows.rowCount()));
            return false;
        }
        bool open = false;
        // A row is opened only for its first non-empty value, so a row with every value empty
        // writes nothing and is not counted in RowsStored.
        auto write = [&](const char* field, const QString& value) {
            if (value.isEmpty())
                return;
            // openRow runs once per row, keyed on the name; when it returns true, the row counts
            // as an added customer and its S1, S3 and USEALT flags are cleared.
            if (!open && target.openRow(r.values[0])) {
                for (const char* flag : {"S1", "S3", "USEALT"})
                    target.row().setBoolean(flag, false);
                ++outcome.CustomersAdded;
            }
            open = true;
            target.setText(field, value);
        };
        for (size_t i = 0; i < customerSlots.size(); ++i)
            write(customerSlots[i].field, r.values[i]);
        write("POSTAL", r.postal);
        if (open) {
            target.postRow();
            ++outcome.RowsStored;
        }
    }
    target.finish(HoldingProgress(progress, rows.rowCount(), rows.rowCount()));
    return true;
}

} // namespace

ImportOutcome ImportCustomers(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                              const CustomerMapping& mapping,
                              const std::function<bool(qint64 done, qint64 total)>& progress)
{
    ImportOutcome outcome;
    QString tablePath, writeError;
    int recordsBefore = 0;
    {
        // Progress is held at 0 while the target opens the table.
        ImportTarget target(state, data.CompanyTable2, "NAME", "CID",
                            HoldingProgress(progress, 0, rows.rowCount()));
        tablePath = target.row().filePath();
        recordsBefore = target.fileRecordCount();
        const QString tooLong = checkCustomerWidths(rows, mapping, target, outcome);
        if (!tooLong.isEmpty()) {
            // The reset also drops the cut-value notes made for rows checked before the one that
            // failed.
            outcome = {}; // nothing was written, nothing cut
            outcome.error = tooLong;
            return outcome;
        }
        try {
            // The result is not needed here: a row that stops the import has already set the
            // outcome's error through StopAtRow.
            writeRows(target, rows, mapping, outcome, progress);
        } catch (const dbf::DbfError& error) {
            writeError = error.text();
        }
    }
    // The target has let go of the file: what it holds now is what was written.
    if (!writeError.isEmpty()) {
        // The count is kept between 0 and what writeRows counted. For example, with 5 counted and
        // the file grown by 3 records, 3 are reported; a file grown by 7 still reports 5.
        outcome.CustomersAdded =
            std::clamp(RecordsOnDisk(tablePath) - recordsBefore, 0, outcome.CustomersAdded);
        StopOnWriteError(outcome, writeError, false);
    }
    return outcome;
}

} // namespace costrel::exchange
