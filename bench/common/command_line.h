#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace costrel::bench {

// What a bench program takes on its command line, for its usage: `arguments` follows the program's
// name ("FOLDER [DELETED_SHARE [SCALE]]"), `about` says what it does, `options` are the words beginning
// with "-" it knows ("--tradeoffs"), and it takes from `least` to `most` other words.
struct CommandLine {
    const char* arguments;
    const char* about;
    std::initializer_list<const char*> options = {};
    int least = 0, most = 0;
};

inline void printUsage(std::FILE* to, const char* program, const CommandLine& line)
{
    std::fprintf(to, "Usage: %s %s\n%s\n", program, line.arguments, line.about);
}

// Reads the command line before any work: "--help" (or "-h") prints the usage and ends the program
// well; a word beginning with "-" that is not one of the options, or too few or too many arguments,
// prints what is wrong and the usage and ends it with status 2, so that a mistyped option never starts
// a long run (or writes into a folder named after it). Returns the arguments, the options left out.
inline std::vector<std::string> readCommandLine(int argc, char** argv, const CommandLine& line)
{
    std::vector<std::string> arguments;
    const char* wrong = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            printUsage(stdout, argv[0], line);
            std::exit(0);
        }
        bool known = false;
        for (const char* option : line.options)
            known = known || std::strcmp(word, option) == 0;
        if (known)
            continue;
        if (word[0] == '-' && word[1] != '\0' && !wrong)
            wrong = word;
        else
            arguments.emplace_back(word);
    }
    if (wrong)
        std::fprintf(stderr, "%s: unknown option '%s'\n", argv[0], wrong);
    else if (int(arguments.size()) < line.least || int(arguments.size()) > line.most)
        std::fprintf(stderr, "%s: %s\n", argv[0],
                     int(arguments.size()) < line.least ? "too few arguments" : "too many arguments");
    else
        return arguments;
    printUsage(stderr, argv[0], line);
    std::exit(2);
}

// A figure on the command line, read whole: "0.3x" or "" is refused as readCommandLine refuses.
inline double readFigure(const char* program, const std::string& text, const CommandLine& line)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        std::fprintf(stderr, "%s: '%s' is not a number\n", program, text.c_str());
        printUsage(stderr, program, line);
        std::exit(2);
    }
    return value;
}

} // namespace costrel::bench
