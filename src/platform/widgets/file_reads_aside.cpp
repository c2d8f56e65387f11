#include "platform/widgets/file_reads_aside.h"

#include "platform/dbf/read_ahead.h"
#include "platform/os/background_tasks.h"

#include <QMetaObject>

#include <mutex>
#include <vector>

namespace costrel::widgets {

namespace {

std::mutex beforeBatchMutex;
std::function<void()> beforeBatchHook;

std::function<void()> beforeBatch()
{
    const std::lock_guard lock(beforeBatchMutex);
    return beforeBatchHook;
}

} // namespace

struct FileReadsAside::Shared {
    struct Piece {
        QString path;
        std::int64_t offset, length;
        quint64 number;
    };

    std::mutex mutex;
    std::vector<Piece> waiting;
    quint64 asked = 0; // pieces numbered so far
    bool running = false;
    FileReadsAside* owner = nullptr; // null once the owner is gone

    // Reads what is waiting until nothing is, telling the owner after each batch.
    static void run(const std::shared_ptr<Shared>& shared)
    {
        for (;;) {
            std::vector<Piece> batch;
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->waiting.empty()) {
                    shared->running = false;
                    return;
                }
                batch.swap(shared->waiting);
            }
            if (const std::function<void()> hook = beforeBatch())
                hook();
            for (size_t from = 0, to = 0; from < batch.size(); from = to) {
                std::vector<dbf::Table::FileSpan> pieces;
                for (to = from; to < batch.size() && batch[to].path == batch[from].path; ++to)
                    pieces.push_back({batch[to].offset, batch[to].length});
                dbf::readPieces(batch[from].path, pieces);
            }
            const std::lock_guard lock(shared->mutex);
            // Posted under the lock: the owner cannot be destroyed meanwhile, and its destruction
            // drops what was posted to it.
            if (FileReadsAside* owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, upTo = batch.back().number] { emit owner->read(upTo); },
                    Qt::QueuedConnection);
        }
    }
};

FileReadsAside::FileReadsAside(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
}

FileReadsAside::~FileReadsAside()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

void FileReadsAside::setBeforeBatch(std::function<void()> hook)
{
    const std::lock_guard lock(beforeBatchMutex);
    beforeBatchHook = std::move(hook);
}

quint64 FileReadsAside::ask(const QString& path, std::int64_t offset, std::int64_t length)
{
    quint64 number = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        number = ++shared_->asked;
        shared_->waiting.push_back({path, offset, length, number});
        if (shared_->running)
            return number;
        shared_->running = true;
    }
    // In the lane of reads, which no write or removal holds up. With no thread to be had the pieces
    // are read here, and the reader learns of them as usual.
    os::runInBackground([shared = shared_] { Shared::run(shared); }, os::BackgroundLane::Reads);
    return number;
}

} // namespace costrel::widgets
