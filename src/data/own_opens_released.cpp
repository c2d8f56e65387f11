#include "data/own_opens_released.h"

#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/message_box.h"

#include <QFileInfo>

namespace costrel::data {

namespace {

QString fileOf(dataset::TableComponent& table)
{
    if (table.isOpen())
        return table.engineStructure().filePath();
    return table.database() ? dbf::resolveTablePath(table.database()->folder(), table.tableName())
                            : QString();
}

} // namespace

OwnOpensReleased::OwnOpensReleased(const QString& tablePath) : path_(tablePath), letGo_(tablePath) {}

OwnOpensReleased::OwnOpensReleased(dataset::TableComponent& table) : OwnOpensReleased(fileOf(table)) {}

OwnOpensReleased::~OwnOpensReleased()
{
    const QStringList failed = letGo_.takeBack();
    if (failed.isEmpty())
        return;
    widgets::showError(QStringLiteral("%1 could not be opened again after the work on it:\n%2")
                           .arg(QFileInfo(path_).fileName(), failed.join(QLatin1Char('\n'))),
                       QStringLiteral("Costrel Works"));
}

} // namespace costrel::data
