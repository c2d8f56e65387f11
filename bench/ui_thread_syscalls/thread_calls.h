#pragma once

// What one thread of a traced program asked of the disk, read from the thread's own file of
// `strace -ff -y` output: the calls that wait for the disk (forcing, renaming, removing) and the reads
// of more than 64 KB from files under a given folder (the tables, side files and archives of the home
// the program runs on). A bench marks where its step begins and ends by asking the system about a path
// that does not exist (stepMarker); only the calls between the two marks count.

#include <QString>

#include <map>
#include <utility>

#include <cstdint>

namespace costrel::bench {

// The path whose look-up marks `mark` ("begin", "end") in a trace.
QString stepMarkerPath(const QString& mark);
// Marks `mark` in the trace of the calling thread.
void stepMarker(const QString& mark);

struct ThreadCalls {
    int fsyncs = 0, fdatasyncs = 0, renames = 0, unlinks = 0;
    int largeReads = 0;         // reads of more than 64 KB from files under the folder
    std::int64_t bytesRead = 0; // every byte the thread read from files under the folder
    bool sawBegin = false, sawEnd = false;
    // What was counted, by call and file name ("pread64 parts.DBF"): how many calls, and bytes read.
    std::map<QString, std::pair<int, std::int64_t>> counted;
    bool zero() const { return fsyncs + fdatasyncs + renames + unlinks + largeReads == 0; }
};

// The strace options that produce what countThreadCalls reads, before "-o PREFIX" and the command.
QStringList threadCallsStraceOptions();

// Counts the calls in one thread's trace file. Without a begin mark the count starts at the first
// line (a step that is the whole start); without an end mark it runs to the last.
ThreadCalls countThreadCalls(const QString& traceFile, const QString& folder);

} // namespace costrel::bench
