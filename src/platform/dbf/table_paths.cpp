#include "platform/dbf/table_paths.h"

#include "platform/dbf/table.h"
#include "platform/dbf/table_commit.h"
#include "platform/dbf/table_impl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

#include <cctype>

namespace costrel::dbf {

namespace {

bool sameNoCase(const char* entry, const QByteArray& wanted)
{
    for (qsizetype i = 0;; ++i) {
        const auto a = static_cast<unsigned char>(entry[i]);
        const auto b = i < wanted.size() ? static_cast<unsigned char>(wanted[i]) : 0;
        if (a >= 0x80 || b >= 0x80) // beyond ASCII: compared as texts
            return QFile::decodeName(entry).compare(QFile::decodeName(wanted), Qt::CaseInsensitive) == 0;
        if (std::tolower(a) != std::tolower(b))
            return false;
        if (a == 0)
            return true;
    }
}

} // namespace

QString findFileNoCase(const QString& folder, const QString& name)
{
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    // The folder's names read as they come, nothing looked up or sorted for the names that differ:
    // every open of a table asks for its companions, most of which a folder lacks, and a sorted list of
    // file information for each of them cost the window's thread tens of milliseconds at a start.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    const QByteArray wanted = QFile::encodeName(name);
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        if (!sameNoCase(entry->d_name, wanted))
            continue;
        const QString entryName = QFile::decodeName(entry->d_name);
        // Anything but a folder, as a listing of files, hidden and system ones too, gives it.
        const bool file = entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK
                              ? !QFileInfo(QDir(folder).filePath(entryName)).isDir()
                              : entry->d_type != DT_DIR;
        // Of names that differ only in case, the first in name order, as a sorted listing gives it.
        if (file && (found.isEmpty() || entryName < found))
            found = entryName;
    }
    ::closedir(dir);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found);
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
