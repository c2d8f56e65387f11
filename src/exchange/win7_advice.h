#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace costrel::data {
struct MainState;
}

namespace costrel::exchange {

// The "Windows Advisory" window: advice to a user who is not an administrator to restart the program
// as one, shown when a database cannot be opened or restored.
class TWin7Advice {
public:
    // Whether the process counts as an administrator; no answer when the test cannot be made.
    using AdministratorTest = std::function<std::optional<bool>()>;

    // On older Windows sets IsAdministrator and shows nothing. Otherwise IsAdministrator := the test
    // (the operating system's own when none is given); a user who is not one, or whose test could not
    // be made, gets the "Windows Advisory" window, modal until "OK": the message as its bold first
    // line, WriteAccessNote as its second.
    static void CheckAdministrator(data::MainState& state, const QString& message,
                                   const AdministratorTest& test = {});

    static const QString Caption;
    // The advice before a backup is restored.
    static const QString RestoreAdvice;

    // The advisory window's second line: what the user needs here, in place of an administrator. It
    // names the data and restore folders that are known; neither known, the data folder in words.
    static QString WriteAccessNote(const data::MainState& state);

    // The test before a restore: the process counts as an administrator when it may write both the
    // data folder and the restore folder (a folder not made yet: the nearest one above it).
    static AdministratorTest RestoreTest(const data::MainState& state);
};

} // namespace costrel::exchange
