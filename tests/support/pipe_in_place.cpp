#include "support/pipe_in_place.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::test {

namespace {
// Far longer than any step of the program takes on a pipe it refuses.
constexpr std::chrono::seconds grace{20};
} // namespace

PipeInPlace::PipeInPlace(const QString& path) : path_(path)
{
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    if (made_)
        watcher_ = std::thread([this] { watch(); });
}

PipeInPlace::~PipeInPlace()
{
    waitedOn();
}

bool PipeInPlace::waitedOn()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    return rescued_;
}

void PipeInPlace::watch()
{
    std::unique_lock lock(mutex_);
    if (stop_.wait_for(lock, grace, [this] { return stopping_; }))
        return;
    const QByteArray name = QFile::encodeName(path_);
    // A reader waiting in its open lets a writer's open through; without one it fails at once.
    const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        rescued_ = true;
        ::close(writer); // the reader reads the end of the pipe
    }
    // A writer waiting in its open is let through by a reader.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader >= 0) {
        ::usleep(100000);
        ::close(reader);
    }
}

} // namespace costrel::test
