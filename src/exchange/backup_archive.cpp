#include "exchange/backup_archive.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/folder_snapshot.h"
#include "platform/dbf/table_paths.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_writer.h"
#include "platform/os/exception_text.h"
#include "platform/os/published_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace costrel::exchange {

namespace {

const QString WritingSuffix = QStringLiteral(".writing");

// The locale's short date with the year widened to four digits.
QString DatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return pattern;
}

// The locale's long time without its time zone.
QString TimePattern(const QLocale& locale)
{
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    pattern.remove(QRegularExpression(QStringLiteral("t+")));
    return pattern;
}

// Any run of blanks (the locales use no-break and narrow blanks too) as one plain blank.
QString PlainBlanks(const QString& text)
{
    return text.simplified();
}

} // namespace

QString BackupDateTimeText(const QDateTime& when, const QLocale& locale)
{
    const QString date = PlainBlanks(locale.toString(when.date(), DatePattern(locale)));
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + PlainBlanks(locale.toString(time, TimePattern(locale)));
}

QString BackupArchiveName(const QString& aliasName, const QString& backupFolder, const QDateTime& when,
                          const QLocale& locale)
{
    QString stamp = BackupDateTimeText(when, locale);
    for (const QChar c : {QLatin1Char('/'), QLatin1Char(' '), QLatin1Char(':')})
        stamp.replace(c, QLatin1Char('_'));
    const QString base = aliasName + QLatin1Char('_') + stamp;
    if (backupFolder.isEmpty())
        return base;
    if (backupFolder.endsWith(QLatin1Char('/')) || backupFolder.endsWith(QDir::separator()))
        return backupFolder + base;
    return backupFolder + QLatin1Char('/') + base;
}

bool IsBackupArchiveFile(const QString& fileName, const QString& aliasName)
{
    // Archives being written carry a unique part before the suffix: .<archive>.<unique>.writing
    const QRegularExpression own(
        QStringLiteral("^%1_.+\\.zip(\\.[A-Za-z0-9]+%2|%2)?$")
            .arg(QRegularExpression::escape(aliasName), QRegularExpression::escape(WritingSuffix)),
        QRegularExpression::CaseInsensitiveOption);
    QString name = fileName;
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return own.match(name).hasMatch();
}

QStringList FilesToBackUp(const QString& dataFolder, const QString& aliasName, QStringList* passedOver)
{
    QStringList names;
    const QFileInfoList files =
        QDir(dataFolder)
            .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        // Side indexes are made again from their tables wherever the tables go; a file still being
        // written is not one yet (the one it replaces is backed up).
        if (IsBackupArchiveFile(file.fileName(), aliasName) || dbf::isSideIndexFile(file.fileName()) ||
            os::PublishedFile::IsTemporary(file.fileName()))
            continue;
        struct stat st;
        const bool found = ::lstat(QFile::encodeName(file.filePath()).constData(), &st) == 0;
        if (found && !S_ISREG(st.st_mode)) {
            // A FIFO would hang the backup, a device never end: they hold no data of the program.
            if (passedOver)
                *passedOver << QStringLiteral("%1 (not a file)").arg(file.fileName());
        } else if (found && std::uint64_t(st.st_size) > MaxArchivedFileSize) {
            if (passedOver)
                *passedOver << QStringLiteral("%1 (too large for the archive)").arg(file.fileName());
        } else {
            names << file.fileName(); // one that vanished since is passed over by the backup
        }
    }
    return names;
}

// Other programs keep files of their own ending in ".writing" in the same folder: only the names
// this program writes its archives under are looked at.
void RemoveInterruptedBackups(const QString& backupFolder, const QString& aliasName)
{
    if (backupFolder.isEmpty())
        return;
    const QFileInfoList leftovers = QDir(backupFolder)
                                        .entryInfoList({QStringLiteral(".*") + WritingSuffix},
                                                       QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : leftovers) {
        if (IsBackupArchiveFile(file.fileName(), aliasName))
            os::PublishedFile::RemoveIfAbandoned(file.filePath());
    }
}

void WriteBackupArchive(const QString& archivePath, const QString& dataFolder, const QStringList& names,
                        const std::function<void(const QString&)>& afterEach, const ByteProgress& progress,
                        QStringList* leftOut)
{
    const QFileInfo target(archivePath);
    // Of the same alias as this archive: the first part of its name.
    RemoveInterruptedBackups(target.path(), target.fileName().section(QLatin1Char('_'), 0, 0));
    // Written under a hidden name of its own, locked while it grows, and renamed into place whole.
    os::PublishedFile archive(archivePath, os::PublishedFile::Naming::Hidden);
    if (!archive.create())
        // The user asked for the archive; the hidden name it is written under is the program's own.
        throw lha::LhaError(QStringLiteral("Cannot create the archive %1: %2")
                                .arg(target.filePath(), QString::fromLocal8Bit(std::strerror(errno))));
    const QString writing = archive.temporaryPath();
    try {
        std::optional<dbf::FolderSnapshot> snapshot;
        try {
            snapshot.emplace(dataFolder, names, target.path(), [&] {
                if (progress && !progress(0, 0))
                    throw lha::LhaError(QStringLiteral("The backup was stopped"));
            });
        } catch (const dbf::DbfError& error) {
            throw lha::LhaError(os::exceptionText(error));
        }
        if (leftOut)
            *leftOut = snapshot->leftOut();
        // Every table left out (each cut short by another program): an archive of what is left would
        // restore nothing, and would be taken for a backup.
        if (!snapshot->leftOut().isEmpty()) {
            bool anyTable = false;
            for (int i = 0; i < snapshot->count() && !anyTable; ++i)
                anyTable = snapshot->name(i).endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
            if (!anyTable)
                throw lha::LhaError(QStringLiteral("No table could be backed up:\n") +
                                    snapshot->leftOut().join(QLatin1Char('\n')));
        }
        // Only this backup writes into the file it made; the rename below replaces an archive of the
        // same name (another backup of the same second) whole.
        lha::LhaWriter writer(writing);
        qint64 total = 0;
        for (int i = 0; i < snapshot->count(); ++i)
            total += static_cast<qint64>(snapshot->size(i));
        qint64 before = 0;
        for (int i = 0; i < snapshot->count(); ++i) {
            const auto step = [&](std::uint64_t done) {
                if (progress && !progress(before + static_cast<qint64>(done), total))
                    throw lha::LhaError(QStringLiteral("The backup was stopped"));
            };
            // A table is taken as it stands now, records and memos of one moment; it may have grown. It
            // is read from its file when no one writes it meanwhile (a close's backup, as a rule), and
            // copied first only when someone did: the entry is then written again from the copy.
            const qint64 entryAt = writer.position();
            bool inPlace = false;
            auto take = [&](bool again) {
                try {
                    if (again)
                        snapshot->retake(i, [&] { step(0); });
                    else if (!(inPlace = snapshot->takeInPlace(i)))
                        snapshot->freeze(i, [&] { step(0); });
                } catch (const dbf::DbfError& error) {
                    throw lha::LhaError(os::exceptionText(error));
                }
            };
            auto add = [&] {
                total = before;
                for (int j = i; j < snapshot->count(); ++j)
                    total += static_cast<qint64>(snapshot->size(j));
                std::uint64_t offset = 0;
                const auto read = [&](std::uint8_t* data, std::size_t n) {
                    try {
                        const std::size_t got = snapshot->read(i, offset, data, n);
                        offset += got;
                        return got;
                    } catch (const dbf::DbfError& error) {
                        throw lha::LhaError(os::exceptionText(error));
                    }
                };
                writer.addStream(snapshot->name(i), snapshot->size(i), snapshot->modified(i), read, step);
            };
            take(false);
            add();
            bool held = true;
            try {
                held = !inPlace || snapshot->stillAsTaken(i);
            } catch (const dbf::DbfError& error) {
                throw lha::LhaError(os::exceptionText(error));
            }
            if (!held) {
                writer.rewind(entryAt);
                take(true);
                add();
            }
            snapshot->release(i);
            before += static_cast<qint64>(snapshot->size(i));
            if (afterEach)
                afterEach(snapshot->name(i));
        }
        writer.finish();
        if (!archive.publish())
            throw lha::LhaError(QStringLiteral("Cannot name the archive %1: %2")
                                    .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const lha::LhaError& error) {
        archive.discard();
        // A failure to write names the archive the user asked for, not the hidden file it grew in.
        throw lha::LhaError(QString(error.text()).replace(writing, archivePath));
    } catch (...) {
        archive.discard();
        throw;
    }
}

} // namespace costrel::exchange
