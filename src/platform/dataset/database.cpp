/*
 * Stands for a database folder and the table components attached to it. The folder comes from an
 * explicit folder, else from an alias through AliasStore; open only checks that the folder is a
 * directory, then fixes it for the time the database is connected. Setting the alias or the folder
 * closes first, and close closes every attached table. Tables are kept in tables_ by attach and
 * detach.
 */
#include "platform/dataset/database.h"

#include "platform/dataset/dataset_error.h"
#include "platform/dataset/table_component.h"
#include "platform/os/alias_store.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

namespace costrel::dataset {

Database::Database(const QString& databaseName) : databaseName_(databaseName) {}

Database::~Database()
{
    close();
    // Iterates over a copy, so the loop stays valid if setDatabase changes tables_.
    for (TableComponent* table : std::vector<TableComponent*>(tables_))
        table->setDatabase(nullptr);
}

void Database::setAliasName(const QString& alias)
{
    close();
    aliasName_ = alias;
}

void Database::setFolder(const QString& folder)
{
    close();
    explicitFolder_ = folder;
}

QString Database::folder() const
{
    // While connected, the folder resolved at open is kept, even if the alias store changes.
    if (connected_)
        return openFolder_;
    if (!explicitFolder_.isEmpty())
        return explicitFolder_;
    // Neither a folder nor an alias gives an empty folder, which makes open throw NoDatabase.
    if (aliasName_.isEmpty())
        return {};
    return os::AliasStore().path(aliasName_);
}

void Database::open()
{
    // A second open does nothing.
    if (connected_)
        return;
    QString resolved = folder();
    QString name = databaseName_.isEmpty() ? aliasName_ : databaseName_;
    if (resolved.isEmpty())
        throw DataSetError(DataSetErrorCode::NoDatabase,
                           aliasName_.isEmpty() ? QStringLiteral("%1 has no alias").arg(name)
                                                : QStringLiteral("Unknown alias %1").arg(aliasName_));
    // The system's own reason: missing, not a folder, not permitted.
    struct stat st;
    // errno from stat, ENOTDIR for an entry that is not a directory, 0 for a directory.
    const int listed = ::stat(QFile::encodeName(resolved).constData(), &st) != 0 ? errno
                       : !S_ISDIR(st.st_mode)                                    ? ENOTDIR
                                                                                 : 0;
    if (listed != 0)
        throw DataSetError(DataSetErrorCode::NoDatabase,
                           QStringLiteral("The folder %1 cannot be opened: %2")
                               .arg(resolved, QString::fromLocal8Bit(std::strerror(listed))));
    openFolder_ = resolved;
    connected_ = true;
}

void Database::close()
{
    // Runs whether or not the database is connected, closing each table through a copy of the
    // list.
    for (TableComponent* table : std::vector<TableComponent*>(tables_))
        table->close();
    connected_ = false;
    openFolder_.clear();
}

void Database::attach(TableComponent* table)
{
    // Attaching the same table twice keeps one entry.
    if (std::find(tables_.begin(), tables_.end(), table) == tables_.end())
        tables_.push_back(table);
}

void Database::detach(TableComponent* table)
{
    // Removes every entry of the table; a table not attached leaves the list as it is.
    tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

} // namespace costrel::dataset
