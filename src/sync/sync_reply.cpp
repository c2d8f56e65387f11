#include "sync/sync_reply.h"

#include "platform/os/background_tasks.h"
#include "platform/os/file_writes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <jansson.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace costrel::sync {

void JsonRelease::operator()(json_t* value) const
{
    json_decref(value);
}

namespace {

// Beyond this a reply moves from memory to a temporary file.
constexpr qint64 InMemoryLimit = 1 << 20;
// Records between two reports of the check's progress.
constexpr qint64 RecordsPerReport = 512;

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Stream noStream()
{
    return Stream(nullptr, &std::fclose);
}

QString errorText(const json_error_t& error)
{
    return QString::fromUtf8(error.text) +
           QStringLiteral(" (line %1, column %2)").arg(error.line).arg(error.column);
}

int skipSpace(std::FILE* stream)
{
    int c;
    do
        c = std::fgetc(stream);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    return c;
}

} // namespace

SyncReply::SyncReply() = default;

SyncReply::SyncReply(const QByteArray& bytes)
{
    append(bytes.constData(), bytes.size());
}

SyncReply::~SyncReply() = default;
SyncReply::SyncReply(SyncReply&&) noexcept = default;
SyncReply& SyncReply::operator=(SyncReply&&) noexcept = default;

void SyncReply::clear()
{
    bytes_.clear();
    if (file_) {
        // Freeing a large reply's blocks waits for the disk (a quarter of a second for 600 MB): the
        // file is closed here and its name removed aside, so the window keeps painting. The program's
        // exit waits for it, so no file is left behind.
        file_->setAutoRemove(false);
        const QByteArray name = QFile::encodeName(file_->fileName());
        file_.reset();
        os::runInBackground([name] { ::unlink(name.constData()); });
    }
    size_ = contentEnd_ = 0;
    first_ = last_ = 0;
    writeError_.clear();
}

bool SyncReply::append(const char* data, qsizetype size)
{
    if (size <= 0)
        return true;
    if (size_ == 0)
        first_ = data[0];
    last_ = data[size - 1];
    for (qsizetype i = size; i > 0; --i) {
        const char c = data[i - 1];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            contentEnd_ = size_ + i;
            break;
        }
    }
    size_ += size;
    if (!file_ && size_ > InMemoryLimit) {
        file_ = std::make_unique<QTemporaryFile>();
        if (!file_->open())
            return failedWrite(file_->errorString());
        if (!writeThrough(bytes_.constData(), bytes_.size()))
            return false;
        bytes_.clear();
        bytes_.squeeze();
    }
    if (file_)
        return writeThrough(data, size);
    bytes_.append(data, size);
    return true;
}

bool SyncReply::writeThrough(const char* data, qsizetype size)
{
    // Past the file's own buffer, so that a full disk shows here, with the system's reason, and not
    // as a cut reply later.
    if (!os::WriteAll(file_->handle(), data, std::size_t(size)))
        return failedWrite(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool SyncReply::failedWrite(const QString& reason)
{
    writeError_ = QStringLiteral("Cannot write the temporary file of the reply in %1: %2")
                      .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
    return false;
}

QByteArray SyncReply::text() const
{
    if (!file_)
        return bytes_;
    file_->flush();
    QFile copy(file_->fileName());
    return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
}

Stream SyncReply::open() const
{
    if (size_ == 0)
        return noStream();
    if (file_) {
        file_->flush();
        return Stream(std::fopen(QFile::encodeName(file_->fileName()).constData(), "rb"), &std::fclose);
    }
    return Stream(fmemopen(const_cast<char*>(bytes_.constData()), size_t(bytes_.size()), "r"), &std::fclose);
}

ReplyRecords::ReplyRecords(const SyncReply& reply, const std::function<bool(qint64, qint64)>& progress,
                           const std::function<QString(json_t*)>& recordCheck)
    : reply_(reply), stream_(noStream())
{
    if (reply.size() == 0) {
        ended_ = true;
        return;
    }
    if (!check(progress, recordCheck) || stopped_) {
        ended_ = true;
        return;
    }
    stream_ = reply_.open();
    started_ = ended_ = false;
    read_ = 0;
}

ReplyRecords::~ReplyRecords() = default;

bool ReplyRecords::check(const std::function<bool(qint64, qint64)>& progress,
                         const std::function<QString(json_t*)>& recordCheck)
{
    Stream stream = reply_.open();
    if (!stream) {
        error_ = QStringLiteral("The reply cannot be read back");
        return false;
    }
    // A reply that opens with "[" is one JSON array; without it (older servers) a run of records.
    const int first = skipSpace(stream.get());
    shape_ = first == '[' ? Shape::ArrayOfObjects : Shape::RunOfRecords;
    std::rewind(stream.get());
    started_ = ended_ = false;
    count_ = read_ = 0;
    bool failed = false;
    while (JsonRecord record = read(stream.get(), failed)) {
        ++count_;
        if (recordCheck) {
            const QString fault = recordCheck(record.get());
            if (!fault.isEmpty()) {
                refusedRecord_ = count_;
                error_ = fault;
                return false;
            }
        }
        if (progress && count_ % RecordsPerReport == 0 &&
            !progress(std::ftell(stream.get()), reply_.size())) {
            stopped_ = true;
            return false;
        }
    }
    if (failed && error_.isEmpty())
        error_ = QStringLiteral("The reply is not a list of records");
    return !failed;
}

JsonRecord ReplyRecords::fail(const QString& reason)
{
    error_ = reason;
    ended_ = true;
    return {};
}

// What stands at the stream's place, for a message: the first few characters, `c` being the first.
QString ReplyRecords::glimpse(std::FILE* stream, int c)
{
    QByteArray text;
    for (; c != EOF && text.size() < 40; c = std::fgetc(stream))
        text.append(c < ' ' ? ' ' : char(c));
    if (c != EOF)
        text.append("...");
    return QString::fromLatin1(text.simplified());
}

JsonRecord ReplyRecords::read(std::FILE* stream, bool& failed)
{
    if (ended_)
        return {};
    if (shape_ == Shape::RunOfRecords)
        return readFromRun(stream, failed);

    // One JSON array of objects: "[", objects separated by ",", "]", and after it white space only.
    auto ending = [&] {
        ended_ = true;
        const int after = skipSpace(stream);
        if (after == EOF)
            return JsonRecord();
        failed = true;
        return fail(QStringLiteral("The reply goes on after the end of its list: \"%1\"")
                        .arg(glimpse(stream, after)));
    };
    int c = skipSpace(stream);
    if (!started_) {
        started_ = true; // the "[" the shape was told by
        c = skipSpace(stream);
        if (c == ']')
            return ending();
    } else {
        if (c == ']')
            return ending();
        failed = true;
        if (c == EOF)
            return fail(QStringLiteral("The reply ends after record %1 without the \"]\" that closes its "
                                       "list: it was cut off")
                            .arg(read_));
        if (c != ',')
            return fail(QStringLiteral("After record %1 the reply holds \"%2\" where a \",\" or the closing "
                                       "\"]\" should follow")
                            .arg(read_)
                            .arg(glimpse(stream, c)));
        c = skipSpace(stream);
        failed = false;
    }
    if (c == EOF || (c == ']' && read_ > 0)) {
        // A list cut off right after a separator, or cut and closed there.
        failed = true;
        return fail(QStringLiteral("The reply ends after record %1 where another record should follow: "
                                   "it was cut off")
                        .arg(read_));
    }
    if (c != '{') {
        failed = true;
        return fail(QStringLiteral("Record %1 of the reply is not an object: \"%2\"")
                        .arg(read_ + 1)
                        .arg(glimpse(stream, c)));
    }
    std::ungetc(c, stream);
    const long begin = std::ftell(stream);
    json_error_t error;
    JsonRecord object(json_loadf(stream, JSON_DISABLE_EOF_CHECK, &error));
    if (object) {
        ++read_;
        return object;
    }
    failed = true;
    // Where the parser stopped at the reply's end, or at the "]" a cut-off reply was closed with,
    // the record lost its end.
    const bool atEnd = json_error_code(&error) == json_error_premature_end_of_input ||
                       reply_.contentEnd() <= begin + qint64(error.position);
    if (atEnd)
        return fail(QStringLiteral("The reply ends inside record %1: it was cut off").arg(read_ + 1));
    return fail(errorText(error));
}

// The records of a reply without the bracket: each from its "{" to the next "}" (a record's values
// hold no braces), with nothing but separators between and after them.
JsonRecord ReplyRecords::readFromRun(std::FILE* stream, bool& failed)
{
    int c;
    do
        c = skipSpace(stream);
    while (c == ',');
    if (c == EOF) {
        ended_ = true;
        return {};
    }
    failed = true;
    if (c != '{') {
        if (read_ == 0)
            return fail(QStringLiteral("The reply is not a list of records: \"%1\"").arg(glimpse(stream, c)));
        return fail(QStringLiteral("After record %1 the reply holds \"%2\" where a record or its end should "
                                   "follow")
                        .arg(read_)
                        .arg(glimpse(stream, c)));
    }
    QByteArray text = "{\"dbrecord\":[{";
    while ((c = std::fgetc(stream)) != EOF && c != '}')
        text.append(char(c));
    if (c == EOF)
        // A record without its closing brace: the reply was cut off inside it. Merging what came
        // before would drop the rest without a word.
        return fail(QStringLiteral("The reply ends inside record %1: it was cut off").arg(read_ + 1));
    text.append("}]}");
    json_error_t error;
    JsonRecord root(json_loadb(text.constData(), size_t(text.size()), 0, &error));
    if (!root)
        return fail(errorText(error));
    json_t* item = json_array_get(json_object_get(root.get(), "dbrecord"), 0);
    if (!json_is_object(item))
        return fail(QStringLiteral("A record of the reply is not an object"));
    failed = false;
    ++read_;
    return JsonRecord(json_incref(item));
}

JsonRecord ReplyRecords::next()
{
    if (!stream_)
        return {};
    bool failed = false;
    return read(stream_.get(), failed);
}

} // namespace costrel::sync
