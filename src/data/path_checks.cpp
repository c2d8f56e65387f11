/*
 * Resolves a path to its on-disk spelling through the os helpers, adding a closing slash for
 * folders, and tests network location only on paths that resolve.
 */
#include "data/path_checks.h"

#include "platform/os/path_helpers.h"

#include <QFileInfo>

namespace costrel::data {

QString TrueCasePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const std::optional<QString> found = os::findTrueCasePath(path);
    if (!found)
        return {};
    QString result = *found;
    if (QFileInfo(result).isDir() && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

bool IsNetworkPath(const QString& path)
{
    const QString found = TrueCasePath(path);
    return !found.isEmpty() && os::isNetworkPath(found);
}

} // namespace costrel::data
