#pragma once

// A reply of the sync server and its records. The reply is kept in memory while it is small and
// in a temporary file beyond that, and its records are read one at a time, so a table of a million
// records never sits whole in memory. It is read as one JSON array of objects when it is one,
// otherwise cut at the braces as the server's older replies need.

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
    explicit ReplyRecords(const SyncReply& reply, const std::function<bool(qint64, qint64)>& progress = {});
    ~ReplyRecords();

    qint64 count() const { return count_; }
    // Jansson's text for a record that does not parse; empty when the reply is sound.
    QString error() const { return error_; }
    bool stopped() const { return stopped_; }
    // The next record (a JSON object), or null after the last.
    JsonRecord next();

private:
    enum class Shape { ArrayOfObjects, CutAtBraces };
    bool check(Shape shape, const std::function<bool(qint64, qint64)>& progress);
    JsonRecord read(std::FILE* stream, bool& failed);

    const SyncReply& reply_;
    Shape shape_ = Shape::ArrayOfObjects;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream_;
    bool started_ = false;
    bool ended_ = false;
    qint64 count_ = 0;
    QString error_;
    bool stopped_ = false;
};

} // namespace costrel::sync
