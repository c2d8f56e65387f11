/*
 * Decides whether the process counts as an administrator and, if not, advises the user.
 * CheckAdministrator runs the given test, or the operating system's check, stores the answer in
 * MainState::IsAdministrator, and when it is false or unknown shows an advisory whose second line
 * comes from WriteAccessNote. RestoreTest gives a test that checks write access to the data and
 * restore folders in place of administrator rights.
 */
#include "exchange/win7_advice.h"

#include "data/main_state.h"
#include "platform/os/os_profile.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace costrel::exchange {

const QString TWin7Advice::Caption = QStringLiteral("Windows Advisory");
const QString TWin7Advice::RestoreAdvice =
    QStringLiteral("Please restart Costrel Works and run as an administrator before restoring a backup.");

namespace {

// Empty means false. Otherwise walks up from the cleaned absolute path to the nearest entry that
// exists: for a missing "/data/new/sub", "/data" is checked. It gives false at the root, and false
// when that entry is a file. It needs write and search permission on the folder.
bool MayWriteIn(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo place(QDir::cleanPath(QDir(folder).absolutePath()));
    while (!place.exists()) {
        const QString parent = place.path();
        if (parent == place.filePath())
            return false;
        place = QFileInfo(parent);
    }
    return place.isDir() && ::access(QFile::encodeName(place.filePath()).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString TWin7Advice::WriteAccessNote(const data::MainState& state)
{
    // The restore folder is read late in the start-up, after a database that cannot be opened is
    // advised on: only the folders known by now are named.
    QStringList folders;
    // Blank folders are left out and an identical folder is named once, so one folder used for
    // both appears a single time.
    for (const QString& folder : {state.DataFolder, state.RestoreFolder})
        if (!folder.trimmed().isEmpty() && !folders.contains(folder))
            folders << folder;
    const QString where =
        folders.isEmpty() ? QStringLiteral("its data folder") : folders.join(QStringLiteral(" and "));
    return QStringLiteral("(Run Costrel Works as a user who may write to ") + where + QStringLiteral(")");
}

TWin7Advice::AdministratorTest TWin7Advice::RestoreTest(const data::MainState& state)
{
    // The folders are captured by value when the test is made; later changes to state do not reach
    // it.
    const QStringList folders{state.DataFolder, state.RestoreFolder};
    return [folders]() -> std::optional<bool> {
        for (const QString& folder : folders)
            if (!MayWriteIn(folder))
                return false;
        return true;
    };
}

void TWin7Advice::CheckAdministrator(data::MainState& state, const QString& message,
                                     const AdministratorTest& test)
{
    // No test means the operating system's check. A test without an answer counts as not an
    // administrator.
    const std::optional<bool> answer = test ? test() : std::optional<bool>(os::OsProfile::isAdministrator());
    state.IsAdministrator = answer.value_or(false);
    if (state.IsAdministrator)
        return;
    widgets::MessageRequest request;
    request.text = message;
    request.note = WriteAccessNote(state);
    request.caption = Caption;
    request.look = widgets::MessageLook::Advisory;
    request.systemModal = false;
    widgets::showMessage(request);
}

} // namespace costrel::exchange
