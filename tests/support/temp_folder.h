#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace costrel::test {

// A folder removed when the test ends.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    // path() + "/" + name
    QString file(const QString& name) const;
    // Writes a file below the folder (creating sub-folders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// The bytes of a file as stored; empty when it cannot be read.
QByteArray BytesOf(const QString& path);

// Every file of a folder (hidden ones too, not those below it) by name, as stored: two calls compare
// equal when nothing in the folder was written.
QMap<QString, QByteArray> FilesIn(const QString& folder);

// Points COSTREL_HOME at a fresh folder for the life of the object, then restores the old value.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    QString path() const { return folder_.path(); }

private:
    TempFolder folder_;
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace costrel::test
