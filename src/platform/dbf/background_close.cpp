#include "platform/dbf/background_close.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace costrel::dbf {

namespace {

class BackgroundCloser {
public:
    static BackgroundCloser& instance()
    {
        static BackgroundCloser closer;
        return closer;
    }

    void close(FileHandle file)
    {
        std::unique_lock lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                lock.unlock();
                file.close(); // no thread to be had: closed here, as before
                return;
            }
        }
        waiting_.push_back(std::move(file));
        wake_.notify_all();
    }

    void waitUntilDone()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return waiting_.empty() && !closing_; });
    }

    ~BackgroundCloser()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (worker_.joinable())
            worker_.join();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return; // stopping, with nothing left
            FileHandle file = std::move(waiting_.front());
            waiting_.pop_front();
            closing_ = true;
            lock.unlock();
            file.close();
            lock.lock();
            closing_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<FileHandle> waiting_;
    bool closing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace

void closeInBackground(FileHandle file)
{
    if (file.isOpen())
        BackgroundCloser::instance().close(std::move(file));
}

void waitForBackgroundCloses()
{
    BackgroundCloser::instance().waitUntilDone();
}

} // namespace costrel::dbf
