#include "platform/dbf/table_paths.h"

#include "platform/dbf/table.h"
#include "platform/dbf/table_commit.h"
#include "platform/dbf/table_impl.h"

#include <QDir>
#include <QFileInfo>

namespace costrel::dbf {

QString findFileNoCase(const QString& folder, const QString& name)
{
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

QString resolveTablePath(const QString& folder, const QString& name)
{
    QString fileName = name;
    if (QFileInfo(name).suffix().isEmpty())
        fileName += QStringLiteral(".dbf");
    const QString found = findFileNoCase(folder, fileName);
    return found.isEmpty() ? QDir(folder).filePath(fileName) : found;
}

bool tableExists(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(resolveTablePath(folder, name)))
        return true;
    const QString unfinished = unfinishedCommitTable(folder, name);
    if (unfinished.isEmpty())
        return false;
    try {
        recoverInterruptedCommit(unfinished);
    } catch (const DbfError&) {
        return false; // opening it reports why
    }
    return QFileInfo::exists(resolveTablePath(folder, name));
}

QString companionPath(const QString& tablePath, const QString& extension)
{
    const QFileInfo info(tablePath);
    const QString suffix = info.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    const QString name =
        info.completeBaseName() + QLatin1Char('.') + (upper ? extension.toUpper() : extension);
    const QString found = findFileNoCase(info.path(), name);
    return found.isEmpty() ? QDir(info.path()).filePath(name) : found;
}

QString commitMarkerPath(const QString& tablePath)
{
    return tablePath + QStringLiteral(".commit");
}

bool isSideIndexFile(const QString& fileName)
{
    for (const QString& extension : {sideIndexExtension, sideOrderExtension}) {
        const QString ending = QLatin1Char('.') + extension;
        if (fileName.endsWith(ending, Qt::CaseInsensitive) ||
            fileName.contains(ending + QLatin1Char('.'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace costrel::dbf
