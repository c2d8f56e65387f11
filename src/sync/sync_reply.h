#pragma once

// A reply of the sync server and its records. The reply is kept in memory while it is small and
// in a temporary file beyond that, and its records are read one at a time, so a table of a million
// records never sits whole in memory. A reply that opens with "[" is one JSON array of objects and
// nothing but white space follows its "]"; one without it, as older servers send, is a run of
// records cut at the braces with nothing but separators between and after them. Anything else is
// refused whole.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;
typedef struct json_t json_t;

namespace costrel::sync {

struct JsonRelease {
    void operator()(json_t* value) const;
};
using JsonRecord = std::unique_ptr<json_t, JsonRelease>;

class SyncReply {
public:
    SyncReply();
    // A reply held in memory (tests, small replies).
    SyncReply(const QByteArray& bytes);
    ~SyncReply();
    SyncReply(SyncReply&&) noexcept;
    SyncReply& operator=(SyncReply&&) noexcept;

    void clear();
    // Adds the next piece as it arrives; false when the temporary file cannot be written, with the
    // folder and the system's reason in writeError().
    bool append(const char* data, qsizetype size);
    QString writeError() const { return writeError_; }

    qint64 size() const { return size_; }
    // The size without the white space the reply ends with.
    qint64 contentEnd() const { return contentEnd_; }
    bool startsWith(char c) const { return size_ > 0 && first_ == c; }
    bool endsWith(char c) const { return size_ > 0 && last_ == c; }
    // The whole reply as text (for the trace of a short reply).
    QByteArray text() const;
    // A stream over the reply from its start; null when it cannot be read.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> open() const;

private:
    QByteArray bytes_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 size_ = 0;
    qint64 contentEnd_ = 0;
    char first_ = 0;
    char last_ = 0;
    QString writeError_;

    bool writeThrough(const char* data, qsizetype size);
    bool failedWrite(const QString& reason);
};

// The records of a reply, handed out one at a time. The constructor reads the whole reply once to
// check it (nothing is merged from a reply that does not parse) and counts its records.
class ReplyRecords {
public:
    // `progress` hears bytes read of the reply's size now and then; false stops the check.
    // `recordCheck` tells why a record cannot be used (empty when it can): the first such record
    // refuses the reply.
    explicit ReplyRecords(const SyncReply& reply, const std::function<bool(qint64, qint64)>& progress = {},
                          const std::function<QString(json_t*)>& recordCheck = {});
    ~ReplyRecords();

    qint64 count() const { return count_; }
    // Why the reply is refused (a record that does not parse, a reply cut off or followed by
    // something else); empty when the reply is sound.
    QString error() const { return error_; }
    bool stopped() const { return stopped_; }
    // The position (from 1) of the record `recordCheck` refused, 0 when none was; error() says why.
    qint64 refusedRecord() const { return refusedRecord_; }
    // The next record (a JSON object), or null after the last.
    JsonRecord next();

private:
    enum class Shape { ArrayOfObjects, RunOfRecords };
    bool check(const std::function<bool(qint64, qint64)>& progress,
               const std::function<QString(json_t*)>& recordCheck);
    JsonRecord read(std::FILE* stream, bool& failed);
    JsonRecord readFromRun(std::FILE* stream, bool& failed);
    JsonRecord fail(const QString& reason);
    static QString glimpse(std::FILE* stream, int c);

    const SyncReply& reply_;
    Shape shape_ = Shape::ArrayOfObjects;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream_;
    bool started_ = false;
    bool ended_ = false;
    qint64 count_ = 0;
    qint64 read_ = 0; // records read so far by the current pass
    QString error_;
    bool stopped_ = false;
    qint64 refusedRecord_ = 0;
};

} // namespace costrel::sync
