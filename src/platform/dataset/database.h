#pragma once

#include <QString>

#include <vector>

namespace costrel::dataset {

class TableComponent;

// A database bound to an alias: the folder of its tables comes from the installation's alias store
// (or is set directly). Tables open it on demand; closing it closes every table of it.
class Database {
public:
    explicit Database(const QString& databaseName = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName() const { return databaseName_; }
    void setAliasName(const QString& alias);
    QString aliasName() const { return aliasName_; }
    // A folder given here wins over the alias.
    void setFolder(const QString& folder);

    // Resolves the folder (DataSetError NoDatabase when the alias is unknown or its folder is missing).
    void open();
    // Closes every open table of the database, then the database itself. Never throws.
    void close();
    bool isConnected() const { return connected_; }
    // The folder in use while connected; otherwise the folder it would use (empty when unresolved).
    QString folder() const;

    const std::vector<TableComponent*>& tables() const { return tables_; }

private:
    friend class TableComponent;
    void attach(TableComponent* table);
    void detach(TableComponent* table);

    QString databaseName_;
    QString aliasName_;
    QString explicitFolder_;
    QString openFolder_;
    bool connected_ = false;
    std::vector<TableComponent*> tables_;
};

} // namespace costrel::dataset
