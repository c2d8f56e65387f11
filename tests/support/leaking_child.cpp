// A program that loses memory it took: in a sanitizer build its end brings a leak report.
#include <cstdio>

namespace {
// Where the compiler cannot prove the memory unused; each new block drops the one before.
int* volatile held = nullptr;
} // namespace

int main()
{
    for (int block = 0; block < 8; ++block)
        held = new int[16];
    held[3] = 7;
    std::printf("%d\n", held[3]);
    return 0;
}
