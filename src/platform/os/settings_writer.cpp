#include "platform/os/settings_writer.h"

#include "platform/os/exception_text.h"
#include "platform/os/os_error.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace costrel::os {

namespace {

struct Save {
    QString path;
    IniDocument document;
};

// The one writer's state; `writing` is the save taken off the queue and not yet done, `telling` a
// failure being told.
struct WriterState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Save> queue;
    std::optional<Save> writing;
    QStringList failures;
    std::function<void()> failed;
    std::thread thread;
    bool live = false, stopping = false, telling = false;
};

WriterState& state()
{
    static WriterState writer;
    return writer;
}

void writeInTurn()
{
    WriterState& writer = state();
    std::unique_lock lock(writer.mutex);
    for (;;) {
        writer.changed.wait(lock, [&] { return writer.stopping || !writer.queue.empty(); });
        if (writer.queue.empty())
            return; // stopping, with nothing left
        writer.writing = std::move(writer.queue.front());
        writer.queue.pop_front();
        lock.unlock();
        QString failure;
        try {
            writer.writing->document.saveNow(writer.writing->path);
        } catch (const std::exception& error) {
            failure = exceptionText(error);
        }
        lock.lock();
        writer.writing.reset();
        if (!failure.isEmpty()) {
            writer.failures << failure;
            // Told before the save counts as done, so that whoever waited for the saves finds it told.
            if (const std::function<void()> failed = writer.failed) {
                writer.telling = true;
                lock.unlock();
                failed();
                lock.lock();
                writer.telling = false;
            }
        }
        writer.changed.notify_all();
    }
}

} // namespace

SettingsWriter::SettingsWriter(std::function<void()> failed)
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    if (writer.live)
        throw OsError(OsError::Code::BadArgument, QStringLiteral("The settings have a writer already"));
    writer.live = true;
    writer.stopping = false;
    writer.failed = std::move(failed);
    writer.thread = std::thread(writeInTurn);
}

SettingsWriter::~SettingsWriter()
{
    WriterState& writer = state();
    {
        const std::lock_guard lock(writer.mutex);
        writer.stopping = true;
        writer.changed.notify_all();
    }
    writer.thread.join();
    const std::lock_guard lock(writer.mutex);
    writer.live = false;
    writer.failed = nullptr;
}

bool SettingsWriter::active()
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    return writer.live && !writer.stopping;
}

void SettingsWriter::waitForSaves()
{
    WriterState& writer = state();
    std::unique_lock lock(writer.mutex);
    writer.changed.wait(lock, [&] { return writer.queue.empty() && !writer.writing && !writer.telling; });
}

QStringList SettingsWriter::takeFailures()
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    return std::exchange(writer.failures, {});
}

bool SettingsWriter::handOver(const QString& path, const IniDocument& document)
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    if (!writer.live || writer.stopping)
        return false;
    if (!writer.queue.empty() && writer.queue.back().path == path)
        writer.queue.back().document = document;
    else
        writer.queue.push_back(Save{path, document});
    writer.changed.notify_all();
    return true;
}

std::optional<IniDocument> SettingsWriter::pending(const QString& path)
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    for (auto it = writer.queue.rbegin(); it != writer.queue.rend(); ++it) {
        if (it->path == path)
            return it->document;
    }
    if (writer.writing && writer.writing->path == path)
        return writer.writing->document;
    return std::nullopt;
}

} // namespace costrel::os
