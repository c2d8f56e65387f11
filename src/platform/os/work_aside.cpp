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

} // namespace

void runAside(const std::function<void(const AsideProgress& tell)>& work, const AsideProgress& between)
{
    if (!between) {
        work([](std::int64_t, std::int64_t) {});
        return;
    }
    ToldProgress told;
    const AsideProgress tell = [&told](std::int64_t done, std::int64_t total) { told.tell(done, total); };
    const auto hear = [&] {
        for (const auto& [done, total] : told.take())
            between(done, total);
    };
    // The caller waits for the end of the work between its calls to `between`, and goes on the moment
    // the work ends rather than at the end of its wait.
    std::mutex endLock;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work(tell);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard hold(endLock);
            finished = true;
            ended.notify_one();
        });
    } catch (const std::system_error&) {
        work(tell);
        hear();
        return;
    }
    try {
        std::unique_lock waiting(endLock);
        while (!finished) {
            waiting.unlock();
            hear();
            waiting.lock();
            ended.wait_for(waiting, std::chrono::milliseconds(2), [&finished] { return finished; });
        }
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // What the work told last, after the caller's last call, is heard too.
    hear();
}

void runAside(const std::function<void()>& work, const std::function<void()>& between)
{
    runAside([&work](const AsideProgress&) { work(); },
             between ? AsideProgress([&between](std::int64_t, std::int64_t) { between(); })
                     : AsideProgress());
}

} // namespace costrel::os
