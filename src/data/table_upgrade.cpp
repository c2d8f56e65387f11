#include "data/table_upgrade.h"

#include "data/database_open.h"
#include "data/main_state.h"
#include "data/own_opens_released.h"
#include "data/path_checks.h"
#include "data/table_conversion.h"
#include "platform/dataset/database.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace costrel::data {

namespace {

// Names of the tables built in the work folder of a rebuild.
const QString PlainCopy = QStringLiteral("plain.dbf");
const QString ConvertedCopy = QStringLiteral("converted.dbf");

dbf::TableDef referenceDefinition(dataset::TableComponent& reference)
{
    if (reference.isOpen())
        return reference.engineStructure().definition();
    if (!reference.database())
        throw dataset::DataSetError(dataset::DataSetErrorCode::NoDatabase, reference.tableName());
    return dbf::readStructure(reference.database()->folder(), reference.tableName());
}

// Clears the status panels when the check is over, however it ends.
class StatusPanels {
public:
    StatusPanels(MainState& state, const QString& fileName) : state_(state)
    {
        state_.ShowStatusText(0, QStringLiteral("Updating file:"));
        state_.ShowStatusText(1, fileName);
    }
    ~StatusPanels()
    {
        state_.ShowStatusText(0, QString());
        state_.ShowStatusText(1, QString());
    }

private:
    MainState& state_;
};

// Rebuilds the table's file in the reference structure. Everything is built in a work folder
// beside the table (same file system): the records are copied into the new structure and
// converted there; the table's files are replaced only at the end, by the engine's move, which
// commits all files at once. A failure or crash at any point leaves either the old table or the
// finished new one.
void rebuild(MainState& state, dataset::TableComponent& table, const dbf::TableDef& wanted)
{
    // The file the component has open is the one rebuilt: reading one file and replacing another
    // would lose the second. A component that could not open names the file it would open.
    const QFileInfo file(table.isOpen()
                             ? table.engineStructure().filePath()
                             : dbf::resolveTablePath(table.database()->folder(), table.tableName()));
    const QString folder = file.path();
    const QString fileName = file.fileName();
    table.close();
    const OwnOpensReleased ownOpens(file.filePath());

    QTemporaryDir work(folder + QStringLiteral("/.rebuild-XXXXXX"));
    if (!work.isValid())
        throw dbf::DbfError(dbf::ErrorCode::OpenFailed, folder + QStringLiteral(": ") + work.errorString());

    ConversionContext context;
    QString result = ConvertedCopy;
    {
        dbf::Table old;
        old.open(folder, fileName, dbf::OpenMode::Exclusive);
        context.oldFields = FieldNamesOf(old);
        auto create = [&](const QString& name) {
            dbf::createTable(work.path(), name, wanted);
            dbf::Table copy;
            copy.open(work.path(), name, dbf::OpenMode::Exclusive);
            return copy;
        };
        try {
            // One pass writes the converted copy: each record copied by field name and converted
            // before it is appended.
            dbf::Table converted = create(ConvertedCopy);
            context.stamp = CurrentUpdateStamp(state.NoDaylightSaving);
            context.ids = &state.Ids;
            CopyAndConvertRecords(old, converted, table.tableName(), context);
            converted.close();
            // The records that reducing a one-record table deleted go before the move.
            dbf::packTable(work.path(), ConvertedCopy);
        } catch (const std::exception&) {
            // A table without the fields its conversion writes (the option tables) keeps the plain
            // copy, its new fields at their empty values.
            result = PlainCopy;
            context.fieldNamesReset = false;
            dbf::Table plain = create(PlainCopy);
            CopyRecordsByName(old, plain);
        }
    }

    try {
        dbf::moveTable(work.path(), result, folder, fileName);
    } catch (const dbf::DbfError& e) {
        ShowBdeError(e.number());
        if (result == PlainCopy && !state.DamageReported) {
            widgets::showError(
                QStringLiteral("Your database may be damaged- use Smart restore to load a backup file or "
                               "switch to a different database"),
                QStringLiteral("Costrel Works"));
            state.DamageReported = true;
        }
        throw;
    }
    if (context.fieldNamesReset)
        state.FieldNamesReset = true;
}

// Opens the table for the check; false when it cannot open only because its ordering tag is missing.
bool openForCheck(dataset::TableComponent& table)
{
    if (table.isOpen())
        return true;
    try {
        table.open();
        return true;
    } catch (const dataset::DataSetError& error) {
        if (error.code() != dataset::DataSetErrorCode::IndexNotFound || !table.database())
            throw;
        return false;
    }
}

} // namespace

int CheckAndUpgradeTable(MainState& state, dataset::TableComponent& table, dataset::TableComponent& reference,
                         const QString& /*folder*/)
{
    const dbf::TableDef wanted = referenceDefinition(reference);
    dbf::StructureComparison comparison;
    if (openForCheck(table)) {
        comparison = dbf::compareStructures(table.engineStructure().definition(), wanted);
        if (comparison.difference == dbf::StructureDifference::Same)
            return TableMatches;
    } else {
        // The tag the component orders by is missing, as in files older than that tag: the file
        // itself is compared, and rebuilt in any case, since the rebuild writes the reference's tags.
        const QString folder = table.database()->folder();
        comparison = dbf::compareStructures(dbf::readStructure(folder, table.tableName()), wanted);
        if (comparison.difference == dbf::StructureDifference::Same)
            comparison.difference = dbf::StructureDifference::TagCount;
    }
    const int code = static_cast<int>(comparison.difference);
    const QString fileName = table.tableName();

    StatusPanels status(state, fileName);
    if (IsNetworkPath(state.DataFolder)) {
        // Other workstations share this database: only the server's own installation may rebuild it.
        widgets::showError(QStringLiteral("Update server Costrel Works before running this local copy"),
                           QStringLiteral("Your server ") + fileName + QStringLiteral(" requires an update"));
        state.DamageReported = true;
        table.close();
        state.CloseMainWindow();
        return code;
    }

    widgets::BusyCursor busy;
    rebuild(state, table, wanted);
    table.open();
    table.first();
    return TableRebuilt;
}

} // namespace costrel::data
