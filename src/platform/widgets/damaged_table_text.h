#pragma once

#include <QString>

namespace costrel::widgets {

// The box text for a table whose files were found damaged: its name, what the user can do, and on
// the next line what is wrong (the file and the reason), when known.
inline QString DamagedTableText(const QString& tableName, const QString& reason)
{
    return QStringLiteral("Table ") + tableName +
           QStringLiteral(" may be damaged- use Smart restore to load a backup file or switch to a different "
                          "database") +
           (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
}

} // namespace costrel::widgets
