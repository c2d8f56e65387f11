/*
 * Opens a fresh engine table on the component's file by splitting its path into folder and file
 * name; the caller receives the cursor by value.
 */
#include "catalog/file_scan.h"

#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"

#include <QFileInfo>

namespace costrel::catalog {

dbf::Table OpenFileOf(const dataset::TableComponent& component)
{
    dbf::Table table;
    const QFileInfo file(component.engineStructure().filePath());
    table.open(file.absolutePath(), file.fileName());
    return table;
}

} // namespace costrel::catalog
