#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

namespace costrel::lha {

// Writes an LHA archive: level 2 headers, plain file names, data compressed with lh5 (stored as it
// is when compression would not make it smaller). Every failure throws LhaError.
class LhaWriter {
public:
    // Creates (or replaces) the archive file.
    explicit LhaWriter(const QString& archivePath);

    // Adds the file at sourcePath under name, which must be a plain file name.
    void addFile(const QString& sourcePath, const QString& name);
    // Adds bytes under name, with the given modification time.
    void addData(const QString& name, const QByteArray& data, const QDateTime& modified);

    // Writes the end marker and closes the archive; without it the archive is incomplete.
    void finish();

private:
    void addBytes(const QString& name, const std::uint8_t* data, std::size_t size, const QDateTime& modified);
    void write(const char* data, qint64 size);

    QFile file_;
};

} // namespace costrel::lha
