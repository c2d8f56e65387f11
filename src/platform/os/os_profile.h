#pragma once

#include <QString>

namespace costrel::os {

// What the start-up asks of the operating system.
class OsProfile {
public:
    // Whether the user counts as an administrator. The answer only chooses between an error box and the
    // advice to restart as an administrator when a database cannot be opened or restored, and that
    // advice helps only when the program's own files are out of reach. So: root counts, and so does
    // anyone who may write the program folder (or, when it does not exist yet, the nearest folder
    // above it that does, where it would be created); both judged as a write would be, by the
    // file-system user.
    static bool isAdministrator();
    static bool isAdministrator(const QString& programFolder);
};

} // namespace costrel::os
