#include "platform/os/work_aside.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace costrel::os {

namespace {

constexpr std::chrono::milliseconds betweenCalls{16}; // a frame at 60 Hz

} // namespace

// One piece of work on its thread, and what it leaves for the owner.
struct AsideTask::Run {
    // What the work told since the caller last heard: the first of it and the latest, each read as a pair
    // so that a done never meets another total. Told faster than the caller hears, the ones between are
    // passed over.
    class ToldProgress {
    public:
        using Told = std::pair<std::int64_t, std::int64_t>;
        void tell(std::int64_t done, std::int64_t total)
        {
            const std::lock_guard hold(lock_);
            latest_ = {done, total};
            if (unheard_.size() < 2)
                unheard_.push_back(latest_);
            else
                unheard_.back() = latest_;
        }
        // What is unheard, or else the latest again.
        std::vector<Told> take()
        {
            const std::lock_guard hold(lock_);
            std::vector<Told> now;
            now.swap(unheard_);
            if (now.empty())
                now.push_back(latest_);
            return now;
        }

    private:
        std::mutex lock_;
        Told latest_{0, 0};
        std::vector<Told> unheard_;
    };

    std::function<void(const AsideProgress& tell)> work;
    ToldProgress told;
    std::mutex endLock;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker;

    void perform()
    {
        try {
            work([this](std::int64_t done, std::int64_t total) { told.tell(done, total); });
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard hold(endLock);
        finished = true;
        ended.notify_one();
    }
    void join()
    {
        if (worker.joinable())
            worker.join();
    }
};

AsideTask::AsideTask() = default;

AsideTask::~AsideTask()
{
    if (run_)
        run_->join();
}

void AsideTask::start(std::function<void(const AsideProgress& tell)> work)
{
    await();
    run_ = std::make_unique<Run>();
    Run* run = run_.get();
    run->work = std::move(work);
    try {
        run->worker = std::thread([run] { run->perform(); });
    } catch (const std::system_error&) {
        run->perform();
    }
}

void AsideTask::start(std::function<void()> work)
{
    start([work = std::move(work)](const AsideProgress&) { work(); });
}

bool AsideTask::pending() const
{
    return run_ != nullptr;
}

bool AsideTask::ended() const
{
    if (!run_)
        return true;
    const std::lock_guard hold(run_->endLock);
    return run_->finished;
}

void AsideTask::await(const AsideProgress& between)
{
    if (!run_)
        return;
    const std::unique_ptr<Run> run = std::move(run_);
    const auto hear = [&] {
        if (between)
            for (const auto& [done, total] : run->told.take())
                between(done, total);
    };
    // The caller waits for the end of the work between its calls to `between`, and goes on the moment
    // the work ends rather than at the end of its wait. A wait well within a frame keeps the window
    // painting; a shorter one only wakes the thread more often, and each wake costs processor time
    // that a busy machine has least of (a long refresh woke it hundreds of times a second).
    try {
        std::unique_lock waiting(run->endLock);
        const auto finished = [&run] { return run->finished; };
        while (!run->finished) {
            if (!between) {
                run->ended.wait(waiting, finished);
                break;
            }
            waiting.unlock();
            hear();
            waiting.lock();
            run->ended.wait_for(waiting, betweenCalls, finished);
        }
    } catch (...) {
        run->join();
        throw;
    }
    run->join();
    // What the work told last, after the caller's last call, is heard too; so is work that ended
    // before the caller first looked, failed or not: the caller is called at least once.
    hear();
    if (run->failure)
        std::rethrow_exception(run->failure);
}

void AsideTask::await(const std::function<void()>& between)
{
    await(between ? AsideProgress([&between](std::int64_t, std::int64_t) { between(); }) : AsideProgress());
}

void runAside(const std::function<void(const AsideProgress& tell)>& work, const AsideProgress& between)
{
    if (!between) {
        work([](std::int64_t, std::int64_t) {});
        return;
    }
    AsideTask task;
    task.start([&work](const AsideProgress& tell) { work(tell); });
    task.await(between);
}

void runAside(const std::function<void()>& work, const std::function<void()>& between)
{
    runAside([&work](const AsideProgress&) { work(); },
             between ? AsideProgress([&between](std::int64_t, std::int64_t) { between(); })
                     : AsideProgress());
}

AsideQueue::~AsideQueue()
{
    waitUntilDone();
    const std::lock_guard starting(starting_);
    runner_.await();
}

void AsideQueue::add(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(task));
        if (running_)
            return; // the run under way takes it
        running_ = true;
    }
    // Outside the lock: with no thread to be had, the run happens here and takes the lock itself. The
    // run before, if any, has found no task left and is ending, so starting this one waits for nothing.
    const std::lock_guard starting(starting_);
    runner_.start([this] { runWaiting(); });
}

void AsideQueue::waitUntilDone()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void AsideQueue::runWaiting()
{
    std::unique_lock lock(mutex_);
    while (!waiting_.empty()) {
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
    running_ = false;
}

} // namespace costrel::os
