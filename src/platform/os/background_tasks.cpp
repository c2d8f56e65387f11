#include "platform/os/background_tasks.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace costrel::os {

namespace {

class BackgroundTasks {
public:
    static BackgroundTasks& instance()
    {
        static BackgroundTasks tasks;
        return tasks;
    }

    void run(std::function<void()> task)
    {
        std::unique_lock lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                lock.unlock();
                task(); // no thread to be had: done here
                return;
            }
        }
        waiting_.push_back(std::move(task));
        wake_.notify_all();
    }

    void waitUntilDone()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    }

    ~BackgroundTasks()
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
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return; // stopping, with nothing left
            std::function<void()> task = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
            lock.unlock();
            task();
            task = nullptr; // what the task held goes before it counts as done
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace

void runInBackground(std::function<void()> task)
{
    BackgroundTasks::instance().run(std::move(task));
}

void waitForBackgroundTasks()
{
    BackgroundTasks::instance().waitUntilDone();
}

} // namespace costrel::os
