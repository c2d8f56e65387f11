#pragma once

// The least work each start-up step must do on the files, timed with plain reads and writes so that
// the program's figures can be set beside them: reading every table, copying its records to a new
// file and syncing it, writing its tag list.

#include <QString>
#include <QStringList>

namespace costrel::bench {

// The file names of the tables a pack start packs that exist in folder (matched without regard to case).
QStringList packedTableFiles(const QString& folder);

// Every table read once in blocks, and its tag list written to a new file and synced.
double readTablesAndWriteTagsSeconds(const QString& folder, const QStringList& files);

// Which records a copy keeps.
enum class Survivors {
    All,           // every record
    NotRemoved,    // those without the deletion mark
    NotSoftDeleted // those without the deletion mark whose DELETEDX is not set either
};

// Each table's header and kept records (and its memo file, whole) written to a new file beside it and
// synced, the new files then removed. Returns the seconds of the reads, writes and syncs.
double copyTablesSeconds(const QString& folder, const QStringList& files, Survivors keep);

// How many records of the file carry the deletion mark, and how many have DELETEDX set.
struct RecordCounts {
    long long records = 0, removed = 0, softDeleted = 0;
};
RecordCounts countRecords(const QString& folder, const QString& file);

// Reads the whole file in blocks of 1 MB; returns the seconds.
double rawReadSeconds(const QString& path);

} // namespace costrel::bench
