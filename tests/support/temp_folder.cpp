/*
 * Provides test file helpers: a temporary folder that throws if it cannot be made, reads of whole
 * files, and an override of COSTREL_HOME. ScopedHome keeps its own TempFolder as the new home and
 * restores the earlier variable state when it ends.
 */
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace costrel::test {

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> FilesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Only regular files directly in the folder are taken, hidden ones included. A file that
    // cannot be opened is left out of the map.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.fileName(), file.readAll());
    }
    return files;
}

QString TempFolder::file(const QString& name) const
{
    return dir_.filePath(name);
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    // A name such as "a/b.dbf" gets its sub-folder created first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // A short write throws just as a failed open does, so the file is never left partly written
    // without notice.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

ScopedHome::ScopedHome()
    : previous_(qgetenv("COSTREL_HOME")), hadPrevious_(qEnvironmentVariableIsSet("COSTREL_HOME"))
{
    qputenv("COSTREL_HOME", folder_.path().toLocal8Bit());
}

ScopedHome::~ScopedHome()
{
    if (hadPrevious_)
        qputenv("COSTREL_HOME", previous_);
    else
        qunsetenv("COSTREL_HOME");
}

} // namespace costrel::test
