/*
 * OwnOpensReleased wraps dbf::OwnOpensLetGo for one table path. Construction lets go of the file,
 * with a wait callback that steps the running LongWork or else makes one of its own. Destruction
 * takes the file back and lists in a single error box every open that could not be restored.
 */
#include "data/own_opens_released.h"

#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QFileInfo>

namespace costrel::data {

namespace {

QString fileOf(dataset::TableComponent& table)
{
    if (table.isOpen())
        return table.engineStructure().filePath();
    // A closed component's path comes from its database folder and table name, and with no
    // database the path is empty.
    return table.database() ? dbf::resolveTablePath(table.database()->folder(), table.tableName())
                            : QString();
}

} // namespace

// waiting_ is declared before letGo_, so it already exists whenever the callback below runs during
// letGo_'s construction.
OwnOpensReleased::OwnOpensReleased(const QString& tablePath)
    : path_(tablePath), letGo_(tablePath, [this] {
          // The step's own long work shows the wait where one runs; otherwise a wait of its own.
          if (widgets::LongWork* running = widgets::LongWork::current()) {
              running->step();
              return;
          }
          // Without a QApplication there are no widgets to keep painting, so the wait passes
          // without a LongWork.
          if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
              return;
          if (!waiting_)
              waiting_ = std::make_unique<widgets::LongWork>();
          waiting_->step();
      })
{
    waiting_.reset(); // the wait has ended: input is the user's again
}

OwnOpensReleased::OwnOpensReleased(dataset::TableComponent& table) : OwnOpensReleased(fileOf(table)) {}

OwnOpensReleased::~OwnOpensReleased()
{
    // takeBack returns the opens that failed to reopen, and an empty list means no box is shown.
    const QStringList failed = letGo_.takeBack();
    if (failed.isEmpty())
        return;
    widgets::showError(QStringLiteral("%1 could not be opened again after the work on it:\n%2")
                           .arg(QFileInfo(path_).fileName(), failed.join(QLatin1Char('\n'))),
                       QStringLiteral("Costrel Works"));
}

} // namespace costrel::data
