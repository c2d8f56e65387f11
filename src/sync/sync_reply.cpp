#include "sync/sync_reply.h"

#include "platform/os/file_writes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QThreadPool>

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
        // file is closed here and its name removed on a pooled thread, so the window keeps painting.
        // The pool is waited for at exit, so no file is left behind.
        file_->setAutoRemove(false);
        const QByteArray name = QFile::encodeName(file_->fileName());
        file_.reset();
        QThreadPool::globalInstance()->start([name] { ::unlink(name.constData()); });
    }
    size_ = 0;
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

ReplyRecords::ReplyRecords(const SyncReply& reply, const std::function<bool(qint64, qint64)>& progress)
    : reply_(reply), stream_(noStream())
{
    if (reply.size() == 0) {
        ended_ = true;
        return;
    }
    if (!check(Shape::ArrayOfObjects, progress) && !stopped_) {
        error_.clear();
        check(Shape::CutAtBraces, progress);
    }
    if (!error_.isEmpty() || stopped_) {
        ended_ = true;
        return;
    }
    stream_ = reply_.open();
    started_ = ended_ = false;
}

ReplyRecords::~ReplyRecords() = default;

bool ReplyRecords::check(Shape shape, const std::function<bool(qint64, qint64)>& progress)
{
    shape_ = shape;
    Stream stream = reply_.open();
    if (!stream) {
        error_ = QStringLiteral("The reply cannot be read back");
        return false;
    }
    started_ = ended_ = false;
    count_ = 0;
    bool failed = false;
    while (JsonRecord record = read(stream.get(), failed)) {
        ++count_;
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

JsonRecord ReplyRecords::read(std::FILE* stream, bool& failed)
{
    if (ended_)
        return {};
    if (shape_ == Shape::CutAtBraces) {
        // Outside a record a "{" starts one; inside, a "}" ends it and everything else belongs to it.
        int c;
        QByteArray between;
        while ((c = std::fgetc(stream)) != EOF && c != '{') {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                between.append(char(c));
        }
        if (c == EOF) {
            ended_ = true;
            // A list closed right after a separator lost the records that were to follow.
            if (between == ",]") {
                error_ = QStringLiteral("The reply ends after record %1 where another record should "
                                        "follow: it was cut off")
                             .arg(count_);
                failed = true;
            }
            return {};
        }
        QByteArray text = "{\"dbrecord\":[{";
        while ((c = std::fgetc(stream)) != EOF && c != '}')
            text.append(char(c));
        if (c == EOF) {
            // A record without its closing brace: the reply was cut off inside it. Merging what came
            // before would drop the rest without a word.
            error_ = QStringLiteral("The reply ends inside record %1: it was cut off").arg(count_ + 1);
            failed = ended_ = true;
            return {};
        }
        text.append("}]}");
        json_error_t error;
        JsonRecord root(json_loadb(text.constData(), size_t(text.size()), 0, &error));
        if (!root) {
            error_ = errorText(error);
            failed = ended_ = true;
            return {};
        }
        json_t* item = json_array_get(json_object_get(root.get(), "dbrecord"), 0);
        if (!json_is_object(item)) {
            error_ = QStringLiteral("A record of the reply is not an object");
            failed = ended_ = true;
            return {};
        }
        return JsonRecord(json_incref(item));
    }

    // One JSON array of objects: "[", objects separated by ",", "]" and nothing after it.
    auto fail = [&] {
        failed = ended_ = true;
        return JsonRecord();
    };
    int c = skipSpace(stream);
    if (!started_) {
        if (c != '[')
            return fail();
        started_ = true;
        c = skipSpace(stream);
        if (c == ']') {
            ended_ = true;
            return skipSpace(stream) == EOF ? JsonRecord() : fail();
        }
    } else {
        if (c == ']') {
            ended_ = true;
            return skipSpace(stream) == EOF ? JsonRecord() : fail();
        }
        if (c != ',')
            return fail();
        c = skipSpace(stream);
    }
    if (c != '{')
        return fail();
    std::ungetc(c, stream);
    json_error_t error;
    JsonRecord object(json_loadf(stream, JSON_DISABLE_EOF_CHECK, &error));
    return object ? std::move(object) : fail();
}

JsonRecord ReplyRecords::next()
{
    if (!stream_)
        return {};
    bool failed = false;
    return read(stream_.get(), failed);
}

} // namespace costrel::sync
