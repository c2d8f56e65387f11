#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace costrel::test {

// A named pipe made where the program expects a file (mkfifo). An open of it for reading waits for a
// writer for ever: should the program do so, the pipe is opened from its other end after a long
// grace, so that the test ends and says so instead of hanging until the suite's time limit.
class PipeInPlace {
public:
    explicit PipeInPlace(const QString& path);
    ~PipeInPlace();
    PipeInPlace(const PipeInPlace&) = delete;
    PipeInPlace& operator=(const PipeInPlace&) = delete;

    bool made() const { return made_; }
    // Ends the watch; whether the program had been waiting on the pipe and had to be let go.
    bool waitedOn();

private:
    void watch();

    QString path_;
    bool made_ = false;
    std::atomic<bool> rescued_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace costrel::test
