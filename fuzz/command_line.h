#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace costrel::fuzz {

// Called from a target's LLVMFuzzerInitialize, which libFuzzer calls before it reads its flags.
// "--help" (or "-h") prints the target's usage and ends the program well. libFuzzer's own flags are
// "-name=value" (it lists them with -help=1, and warns of one it does not know); it passes over any
// word beginning with "--" without a word, so such a word, or a "-word" without a value, is refused
// here with status 2 rather than let a mistyped option start a fuzzing run.
inline void readCommandLine(int argc, char** argv, const char* about)
{
    const auto usage = [&](std::FILE* to) {
        std::fprintf(to,
                     "Usage: %s [libFuzzer flags such as -runs=N] [CORPUS_FOLDER ...]\n%s\n"
                     "libFuzzer lists its flags with -help=1.\n",
                     argv[0], about);
    };
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            usage(stdout);
            std::exit(0);
        }
        if (word[0] == '-' && (word[1] == '-' || std::strchr(word, '=') == nullptr)) {
            std::fprintf(stderr, "%s: unknown option '%s'\n", argv[0], word);
            usage(stderr);
            std::exit(2);
        }
    }
}

} // namespace costrel::fuzz
