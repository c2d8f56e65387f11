#include "platform/os/work_aside.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace costrel::os {

void runAside(const std::function<void()>& work, const std::function<void()>& between)
{
    if (!between) {
        work();
        return;
    }
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    try {
        while (!finished) {
            between();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace costrel::os
