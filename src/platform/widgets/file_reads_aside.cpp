#include "platform/widgets/file_reads_aside.h"

#include "platform/os/found_file.h"

#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace costrel::widgets {

struct FileReadsAside::Shared {
    struct Piece {
        QString path;
        std::int64_t offset, length;
    };

    std::mutex mutex;
    std::vector<Piece> waiting;
    bool running = false;
    FileReadsAside* owner = nullptr; // null once the owner is gone

    static void readPieces(const std::vector<Piece>& pieces)
    {
        std::vector<char> buffer;
        QString openPath;
        int fd = -1;
        for (const Piece& piece : pieces) {
            if (piece.path != openPath) {
                if (fd >= 0)
                    ::close(fd);
                openPath = piece.path;
                fd = os::OpenFoundFile(openPath, O_RDONLY);
            }
            if (fd < 0)
                continue;
            buffer.resize(static_cast<size_t>(piece.length));
            (void)!::pread(fd, buffer.data(), buffer.size(), piece.offset);
        }
        if (fd >= 0)
            ::close(fd);
    }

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
            readPieces(batch);
            const std::lock_guard lock(shared->mutex);
            // Posted under the lock: the owner cannot be destroyed meanwhile, and its destruction
            // drops what was posted to it.
            if (FileReadsAside* owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner, [owner] { emit owner->read(); }, Qt::QueuedConnection);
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

void FileReadsAside::ask(const QString& path, std::int64_t offset, std::int64_t length)
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->waiting.push_back({path, offset, length});
        if (shared_->running)
            return;
        shared_->running = true;
    }
    try {
        // Detached: a read still going while the program ends does no harm.
        std::thread([shared = shared_] { Shared::run(shared); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the pieces are read here, and the reader learns of them as usual.
        Shared::run(shared_);
    }
}

} // namespace costrel::widgets
