/*
 * Marks a benchmark step's begin and end with an access() call on a path that never exists, so the
 * call shows up only in an strace trace, and counts the calls of interest from one thread's trace
 * file. stepMarker and countThreadCalls build the marker path through stepMarkerPath, so the
 * counter finds the step by that same text in each line. threadCallsStraceOptions includes access
 * and faccessat in its filter, which is what lets the markers appear in the trace at all.
 */
#include "ui_thread_syscalls/thread_calls.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace costrel::bench {

QString stepMarkerPath(const QString& mark)
{
    return QStringLiteral("/costrel-bench-step/") + mark;
}

void stepMarker(const QString& mark)
{
    // The path does not exist: the call only leaves its trace.
    (void)::access(QFile::encodeName(stepMarkerPath(mark)).constData(), F_OK);
}

QStringList threadCallsStraceOptions()
{
    // -y names each descriptor's file; -s 0 keeps the data read out of the trace; the filter keeps
    // the traced program at nearly its own speed.
    return {QStringLiteral("-f"),
            QStringLiteral("-ff"),
            QStringLiteral("--seccomp-bpf"),
            QStringLiteral("-y"),
            QStringLiteral("-s"),
            QStringLiteral("0"),
            QStringLiteral("-e"),
            QStringLiteral("trace=fsync,fdatasync,syncfs,sync_file_range,rename,renameat,renameat2,unlink,"
                           "unlinkat,read,pread64,readv,preadv,preadv2,copy_file_range,sendfile,access,"
                           "faccessat,faccessat2")};
}

ThreadCalls countThreadCalls(const QString& traceFile, const QString& folder)
{
    ThreadCalls calls;
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    // name(args) = result; a read's first argument is "fd</path>".
    static const QRegularExpression callLine(QStringLiteral(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+))"));
    static const QRegularExpression descriptor(QStringLiteral(R"((?:^|, )\d+<([^>]*)>)"));
    const QString begin = stepMarkerPath(QStringLiteral("begin")),
                  end = stepMarkerPath(QStringLiteral("end"));
    // The trailing slash keeps a folder "/d/db" from matching a file under "/d/dbx".
    const QString under = folder.endsWith(u'/') ? folder : folder + u'/';
    // Counting starts on, so a trace with no begin marker is counted whole and sawBegin stays
    // false.
    bool counting = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        // Only the first begin resets the tallies. A begin that follows an end turns counting back
        // on and adds to the earlier counts.
        if (line.contains(begin)) {
            // Counting starts here, not at the first line.
            if (!calls.sawBegin)
                calls = ThreadCalls{};
            calls.sawBegin = counting = true;
            continue;
        }
        if (line.contains(end)) {
            calls.sawEnd = true;
            counting = false;
            continue;
        }
        if (!counting)
            continue;
        const QRegularExpressionMatch match = callLine.match(line);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1);
        const qint64 result = match.captured(3).toLongLong();
        // The sum before the branches lets the check below tell whether this line was tallied.
        // Small reads add to bytesRead but leave this sum unchanged.
        const int before = calls.fsyncs + calls.fdatasyncs + calls.renames + calls.unlinks + calls.largeReads;
        if (name == u"fsync")
            ++calls.fsyncs;
        else if (name == u"fdatasync" || name == u"sync_file_range" || name == u"syncfs")
            ++calls.fdatasyncs;
        else if (name.startsWith(u"rename"))
            ++calls.renames;
        else if (name.startsWith(u"unlink"))
            ++calls.unlinks;
        else if (name.contains(u"read") || name == u"copy_file_range" || name == u"sendfile") {
            // The file read from (for sendfile the second descriptor): any named under the folder.
            bool fromFolder = false;
            for (const QRegularExpressionMatch& fd : descriptor.globalMatch(match.captured(2)))
                fromFolder = fromFolder || fd.captured(1).startsWith(under);
            // Failed calls and reads at end of file (result 0 or below) are skipped.
            if (!fromFolder || result <= 0)
                continue;
            calls.bytesRead += result;
            // A read returning 65,536 bytes is not large; one returning 65,537 is.
            if (result > 64 * 1024)
                ++calls.largeReads;
        }
        if (calls.fsyncs + calls.fdatasyncs + calls.renames + calls.unlinks + calls.largeReads != before) {
            static const QRegularExpression named(QStringLiteral(R"((?:<|")([^<>"]*)(?:>|"))"));
            // The key is the last path part of the first <…> or "…" in the arguments, so
            // "3</h/parts.dbf>" gives "parts.dbf".
            const QString file = named.match(match.captured(2)).captured(1).section(u'/', -1);
            auto& [times, bytes] = calls.counted[name + u' ' + file];
            ++times;
            // Only calls whose name contains "read" add bytes here. copy_file_range and sendfile
            // add to bytesRead but count only times in this map.
            bytes += name.contains(u"read") ? result : 0;
        }
    }
    return calls;
}

} // namespace costrel::bench
