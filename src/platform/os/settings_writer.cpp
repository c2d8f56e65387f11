#include "platform/os/settings_writer.h"

#include "platform/os/exception_text.h"
#include "platform/os/os_error.h"
#include "platform/os/work_aside.h"

#include <map>
#include <mutex>
#include <utility>

namespace costrel::os {

namespace {

struct Save {
    QString path;
    IniDocument document;
};

// The one writer's state. `waiting` holds, for each file whose turn has not come, the document last
// handed over; `writing` is the save whose turn came and that is not yet done.
struct WriterState {
    std::mutex mutex;
    std::map<QString, IniDocument> waiting;
    std::optional<Save> writing;
    QStringList failures;
    std::function<void()> failed;
    AsideQueue turns;
    bool live = false, stopping = false;
};

WriterState& state()
{
    static WriterState writer;
    return writer;
}

// A file's turn: what was handed over for it last goes out.
void writeTurn(const QString& path)
{
    WriterState& writer = state();
    std::unique_lock lock(writer.mutex);
    auto waiting = writer.waiting.find(path);
    writer.writing = Save{path, std::move(waiting->second)};
    writer.waiting.erase(waiting);
    lock.unlock();
    QString failure;
    try {
        writer.writing->document.saveNow(path);
    } catch (const std::exception& error) {
        failure = exceptionText(error);
    }
    lock.lock();
    writer.writing.reset();
    if (failure.isEmpty())
        return;
    writer.failures << failure;
    // Told within the turn, so that whoever waited for the saves finds it told.
    if (const std::function<void()> failed = writer.failed) {
        lock.unlock();
        failed();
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
}

SettingsWriter::~SettingsWriter()
{
    WriterState& writer = state();
    {
        const std::lock_guard lock(writer.mutex);
        writer.stopping = true;
    }
    writer.turns.waitUntilDone();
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
    state().turns.waitUntilDone();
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
    {
        const std::lock_guard lock(writer.mutex);
        if (!writer.live || writer.stopping)
            return false;
        if (!writer.waiting.insert_or_assign(path, document).second)
            return true; // its turn, still to come, takes this document
    }
    // Outside the lock: with no thread to be had the turn is taken here, at once.
    writer.turns.add([path] { writeTurn(path); });
    return true;
}

std::optional<IniDocument> SettingsWriter::pending(const QString& path)
{
    WriterState& writer = state();
    const std::lock_guard lock(writer.mutex);
    if (const auto waiting = writer.waiting.find(path); waiting != writer.waiting.end())
        return waiting->second;
    if (writer.writing && writer.writing->path == path)
        return writer.writing->document;
    return std::nullopt;
}

} // namespace costrel::os
