// Gives a slow task to each lane of the work run aside and returns from main at once: the program's end
// must wait for both. Each task makes the file named on the command line once its pause is over.
#include "platform/os/background_tasks.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WRITTEN-FILE READ-FILE\n", argv[0]);
        return 2;
    }
    const auto makeAfterAPause = [](std::string path) {
        return [path = std::move(path)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (std::FILE* file = std::fopen(path.c_str(), "w"))
                std::fclose(file);
        };
    };
    using costrel::os::BackgroundLane;
    costrel::os::runInBackground(makeAfterAPause(argv[1]), BackgroundLane::Writes);
    costrel::os::runInBackground(makeAfterAPause(argv[2]), BackgroundLane::Reads);
    return 0;
}
