/*
 * Imports catalog rows from a source table into the parts, labor and hourly-rate tables.
 * ImportCatalogItems opens the three targets in one scope and checks every code and description
 * width before anything is written. writeItems then walks the rows: a heading row sets the vendor,
 * readItemRow gathers the values by the column mapping, and the row goes to parts when it has a
 * price and to labor when it has hours. The labor rate is looked up or added through RateBook. A
 * code that is too long returns with nothing written. A DbfError while writing ends the scope, and
 * the added counts are then cut to what the files hold on disk.
 */
#include "exchange/catalog_import.h"

#include "catalog/cost_basis.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "exchange/import_checks.h"
#include "exchange/import_target.h"
#include "exchange/unit_keywords.h"
#include "platform/dbf/dbf_error.h"
#include "platform/money/cents.h"

#include <QHash>

#include <algorithm>
#include <cstdio>

namespace costrel::exchange {

namespace {

// What one source row says about a part and a labor item.
struct ItemRow {
    QString code, description, suffix;
    // Cost-basis type used when no unit keyword matches the row's cost-basis cell.
    int type = 2;
    double weightPer = 0;
    double materialPrice = 0, otherPrice = 0, laborCost = 0, laborHours = 0;
};

// The hourly rates of rates.DBF by description and rate, and the new ones this import makes.
class RateBook {
public:
    RateBook(data::MainState& state, data::TEstimateData& data, const ImportTarget::Reading& reading)
        : target_(state, data.RatesTable2, "", "RATEID", reading)
    {
        dbf::Table& table = target_.row();
        const std::vector<int> wanted{table.field("DESC"), table.field("RATE"), table.field("RATEID"),
                                      table.field("DELETEDX")};
        std::vector<dbf::FieldValue> values;
        // Every record is read once; progress is reported every 1024 records.
        for (int recno = 1; recno <= table.recordCount(); ++recno) {
            if (reading && recno % 1024 == 0)
                reading(recno, table.recordCount());
            table.read(recno);
            table.readValues(wanted, values);
            // Records that are deleted or carry DELETEDX are skipped. keepFirst keeps the first id
            // met for a key, so duplicates later in the file are ignored.
            if (!table.isDeleted() && !values[3].boolean)
                keepFirst(rates_, key(values[0].text, values[1].number), values[2].integer);
        }
    }

    std::int64_t rateId(const QString& description, double rate)
    {
        // The description is cut to 60 before forming the key, so a longer text matches its
        // stored, cut form.
        const QString stored = description.left(60);
        auto found = rates_.constFind(key(stored, rate));
        if (found != rates_.constEnd())
            return found.value();
        // An unknown rate gets a new row with S1 to S3 false. It is remembered at once, so later
        // rows with the same description and rate reuse its id.
        target_.openNewRow();
        dbf::Table& row = target_.row();
        row.setText("DESC", stored);
        row.setNumber("RATE", rate);
        for (const char* flag : {"S1", "S2", "S3"})
            row.setBoolean(flag, false);
        target_.postRow();
        rates_.insert(key(stored, rate), target_.currentId());
        return target_.currentId();
    }

    void setRowStamp(double stamp) { target_.setRowStamp(stamp); }
    void finish(const ImportTarget::Reading& progress) { target_.finish(progress); }

private:
    static QString key(const QString& description, double rate)
    {
        // For example, rate 45 and "Elec" give "45.000000\nElec". The newline keeps the rate text
        // from running into the description.
        return QString::number(rate, 'f', 6) + u'\n' + description;
    }

    ImportTarget target_;
    QHash<QString, std::int64_t> rates_;
};

void writeNewItemDefaults(ImportTarget& target)
{
    dbf::Table& row = target.row();
    // A new row's RN and ORDER are the file's record count plus one; a file of 120 records gives
    // 121.
    const int number = target.fileRecordCount() + 1;
    row.setInteger("RN", number);
    row.setInteger("ORDER", number);
    row.setText("ITEMLID", QString());
    row.setBoolean("S1", false);
    row.setBoolean("S2", false);
    row.setBoolean("S3", true);
}

// Step 1 of a row: a row that holds a description and no cost basis, price or hours is a heading;
// its description becomes the vendor of the rows that follow. A list naming a column the source does
// not have leaves the vendor as it was.
void followHeading(const SourceRows& rows, int row, const CatalogMapping& mapping, QString& vendor)
{
    // With no description column mapped, no row can be a heading and the vendor stays empty.
    if (IsUnmapped(mapping.DescField)) {
        vendor.clear();
        return;
    }
    bool missing = false;
    auto cell = [&](const QString& list) {
        if (IsUnmapped(list))
            return QString();
        const int column = MappedColumn(rows, list);
        if (column < 0) {
            missing = true;
            return QString();
        }
        return rows.value(row, column);
    };
    const QString description = cell(mapping.DescField).left(60);
    const bool empty = cell(mapping.CostBasisField).trimmed().isEmpty() &&
                       cell(mapping.MaterialUnitPriceField).trimmed().isEmpty() &&
                       cell(mapping.LaborHourValueField).trimmed().isEmpty();
    // For example, a row with description "Acme" and blank cost basis, price and hours sets the
    // vendor to "Acme". That row has no price or hours, so it writes nothing itself.
    if (!missing && empty)
        vendor = description;
}

// Steps 2 and 3: the row's values; the stop text when a cell cannot be read.
QString readItemRow(const SourceRows& rows, int row, const CatalogMapping& mapping, ItemRow& item)
{
    // Material and other prices are read only when a material price column is mapped.
    const bool priced = !IsUnmapped(mapping.MaterialUnitPriceField);
    for (int column = 0; column < rows.columnCount(); ++column) {
        const QString name = rows.ColumnNames.at(column).trimmed();
        if (name.isEmpty())
            continue;
        const QString& value = rows.value(row, column);
        auto number = [&](double& into) {
            const std::optional<double> read = ReadSourceNumber(value);
            if (!read)
                return NotANumberText(value, row + 1, name);
            into = *read;
            return QString();
        };
        QString stop;
        // A cost-basis column is only matched as a unit keyword and never read as a number. A cell
        // with no keyword keeps the defaults.
        if (MapsColumn(mapping.CostBasisField, name)) {
            if (const UnitKeyword* keyword = FindUnitKeyword(value)) {
                item.type = keyword->type;
                item.weightPer = keyword->weightPer;
                item.suffix = QString::fromLatin1(keyword->suffix);
            }
        } else if (MapsColumn(mapping.CodeField, name)) {
            item.code = value;
            stop = UnstorableText(item.code, row + 1, name);
        } else if (MapsColumn(mapping.DescField, name)) {
            item.description = value;
            stop = UnstorableText(item.description, row + 1, name);
        } else {
            // Several numeric fields may map to one column; the first that fails to read stops the
            // row. Row numbers in messages count from 1.
            if (priced && MapsColumn(mapping.MaterialUnitPriceField, name))
                stop = number(item.materialPrice);
            if (stop.isEmpty() && priced && MapsColumn(mapping.OtherRateField, name))
                stop = number(item.otherPrice);
            if (stop.isEmpty() && MapsColumn(mapping.LaborHourValueField, name))
                stop = number(item.laborHours);
            if (stop.isEmpty() && MapsColumn(mapping.LaborRateField, name))
                stop = number(item.laborCost);
        }
        if (!stop.isEmpty())
            return stop;
    }
    return {};
}

// The columns the rows' codes and descriptions come from, as readItemRow takes them.
std::pair<int, int> codeAndDescriptionColumns(const SourceRows& rows, const CatalogMapping& mapping)
{
    int code = -1, description = -1;
    for (int column = 0; column < rows.columnCount(); ++column) {
        const QString name = rows.ColumnNames.at(column).trimmed();
        // Same precedence as readItemRow: cost basis first, then code before description. If
        // several columns match, the last wins, as its value overwrites in readItemRow.
        if (name.isEmpty() || MapsColumn(mapping.CostBasisField, name))
            continue;
        if (MapsColumn(mapping.CodeField, name))
            code = column;
        else if (MapsColumn(mapping.DescField, name))
            description = column;
    }
    return {code, description};
}

// Every code and description checked against its field before anything is written: a code that does
// not fit stops the import (cut, it would find or overwrite another item); a description is noted
// as cut.
QString checkItemWidths(const SourceRows& rows, const CatalogMapping& mapping, int codeWidth,
                        int descriptionWidth, ImportOutcome& outcome)
{
    const auto [code, description] = codeAndDescriptionColumns(rows, mapping);
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (code >= 0) {
            // Trailing blanks are dropped before a code is measured; descriptions are measured as
            // they stand.
            const QString value = WithoutTrailingBlanks(rows.value(row, code));
            if (value.size() > codeWidth)
                return KeyTooLongText(value, row + 1, rows.ColumnNames.at(code), codeWidth);
        }
        if (description >= 0 && rows.value(row, description).size() > descriptionWidth)
            NoteCutValue(outcome, row + 1, rows.ColumnNames.at(description));
    }
    return {};
}

// Writes the rows; false with the outcome's error set when a row stops the import.
bool writeItems(data::MainState& state, ImportTarget& parts, ImportTarget& labor, RateBook& rates,
                const SourceRows& rows, const CatalogMapping& mapping, ImportOutcome& outcome,
                const std::function<bool(qint64 done, qint64 total)>& progress)
{
    auto finish = [&](qint64 done) {
        // All three targets are flushed with progress held at the row reached.
        const ImportTarget::Reading holding = HoldingProgress(progress, done, rows.rowCount());
        parts.finish(holding);
        labor.finish(holding);
        rates.finish(holding);
    };
    QString vendor;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (progress)
            progress(row, rows.rowCount());
        followHeading(rows, row, mapping, vendor);
        ItemRow item;
        const QString stop = readItemRow(rows, row, mapping, item);
        if (!stop.isEmpty()) {
            StopAtRow(outcome, stop, true);
            finish(row);
            return false;
        }
        const QString description = (item.description + item.suffix).left(60);
        const bool writesPart = item.materialPrice > 0 || item.otherPrice > 0;
        const bool writesLabor = item.laborHours > 0;
        if (writesPart || writesLabor) {
            // One stamp is taken per written row and shared by all three targets.
            const double now = data::CurrentUpdateStamp(state.NoDaylightSaving);
            parts.setRowStamp(now);
            labor.setRowStamp(now);
            rates.setRowStamp(now);
        }
        if (writesPart) {
            if (parts.openRow(item.code)) {
                writeNewItemDefaults(parts);
                parts.row().setNumber("WEIGHTPER", 0);
                ++outcome.PartsAdded;
            }
            dbf::Table& part = parts.row();
            const catalog::CostBasisUnits units = catalog::CostBasisUnitsOf(item.type);
            parts.setText("VENDOR", vendor);
            parts.setText("DESC", description);
            part.setInteger("TYPE", item.type);
            part.setText("TYPESTR", QStringLiteral("cw"));
            part.setInteger("LENTYPE", units.lengthType);
            part.setInteger("WEITYPE", units.weightType);
            part.setInteger("VOLTYPE", 0);
            part.setBoolean("METRIC", units.metric);
            part.setBoolean("MARKUP", true);
            part.setBoolean("S3", true);
            // The two prices as typed, added exactly.
            part.setNumber("PRICE", money::DecimalSum(item.materialPrice, item.otherPrice));
            part.setNumber("WEIGHTPER", item.weightPer);
        }
        if (writesLabor) {
            if (labor.openRow(item.code)) {
                writeNewItemDefaults(labor);
                ++outcome.LaborAdded;
            }
            dbf::Table& laborItem = labor.row();
            labor.setText("SUBC", vendor);
            labor.setText("DESC", description);
            laborItem.setNumber("HOURS", item.laborHours);
            laborItem.setBoolean("MARKUP", true);
            laborItem.setBoolean("S3", true);
            // Hours are above zero here, so HourlyRateOf never divides by zero. The rate is named
            // after the vendor, or after the item's own description under no heading.
            if (item.laborCost > 0) {
                const QString rateDescription = vendor.isEmpty() ? item.description : vendor;
                laborItem.setInteger(
                    "RATEID", rates.rateId(rateDescription, HourlyRateOf(item.laborCost, item.laborHours)));
            }
        }
        // Both rows are posted only after both are filled.
        if (writesPart)
            parts.postRow();
        if (writesLabor)
            labor.postRow();
        if (writesPart || writesLabor)
            ++outcome.RowsStored;
    }
    finish(rows.rowCount());
    return true;
}

} // namespace

double HourlyRateOf(double laborCost, double laborHours)
{
    // Rounded to a whole number through printf's "%15.0f"; for example, cost 100 over 3 hours
    // gives 33.
    const double rate = laborCost / laborHours;
    char text[64];
    std::snprintf(text, sizeof text, "%15.0f", rate);
    return QString::fromLatin1(text).trimmed().toDouble();
}

ImportOutcome ImportCatalogItems(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                                 const CatalogMapping& mapping,
                                 const std::function<bool(qint64 done, qint64 total)>& progress)
{
    ImportOutcome outcome;
    QString partsPath, laborPath, writeError;
    int partsBefore = 0, laborBefore = 0;
    {
        // Progress stays at zero while the targets open and the rates are read.
        const ImportTarget::Reading reading = HoldingProgress(progress, 0, rows.rowCount());
        ImportTarget parts(state, data.PartsTable4, "CODE", "PARTID", reading);
        ImportTarget labor(state, data.LaborTable4, "CODE", "LABORID", reading);
        RateBook rates(state, data, reading);
        partsPath = parts.row().filePath(), laborPath = labor.row().filePath();
        partsBefore = parts.fileRecordCount(), laborBefore = labor.fileRecordCount();
        // Each code and description may go to both parts and labor, so the narrower of the two
        // fields decides.
        const QString tooLong =
            checkItemWidths(rows, mapping, std::min(parts.fieldWidth("CODE"), labor.fieldWidth("CODE")),
                            std::min(parts.fieldWidth("DESC"), labor.fieldWidth("DESC")), outcome);
        if (!tooLong.isEmpty()) {
            // The cut notes from the check are dropped along with everything else.
            outcome = {}; // nothing was written, nothing cut
            outcome.error = tooLong;
            return outcome;
        }
        try {
            // A stop at a row is already recorded in the outcome by StopAtRow, so the return value
            // is not needed here.
            writeItems(state, parts, labor, rates, rows, mapping, outcome, progress);
        } catch (const dbf::DbfError& error) {
            writeError = error.text();
        }
    }
    // The targets have let go of their files: what they hold now is what was written.
    if (!writeError.isEmpty()) {
        // Counts are clamped between 0 and what was counted. For example, 10 counted while the
        // file grew by 7 gives 7.
        outcome.PartsAdded = std::clamp(RecordsOnDisk(partsPath) - partsBefore, 0, outcome.PartsAdded);
        outcome.LaborAdded = std::clamp(RecordsOnDisk(laborPath) - laborBefore, 0, outcome.LaborAdded);
        StopOnWriteError(outcome, writeError, true);
    }
    return outcome;
}

} // namespace costrel::exchange
