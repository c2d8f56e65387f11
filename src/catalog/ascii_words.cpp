#include "catalog/ascii_words.h"

#include "data/free_text_find.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// The wider scan needs a compiler that builds it for chosen functions only (GCC's target pragma).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define COSTREL_ASCII_WORDS_AVX2
#endif

namespace costrel::catalog {
namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The word's bytes at text, case aside; word is in lower case.
bool sameIgnoringCase(const char* text, const std::string& word)
{
    for (size_t k = 0; k < word.size(); ++k)
        if (lower(text[k]) != word[k])
            return false;
    return true;
}

} // namespace

AsciiWords::AsciiWords(const QString& phrase, bool plainCasing)
    : phraseLength_(static_cast<size_t>(phrase.size()))
{
    // A NUL is left to the full rule too: trailing NULs pad a stored text and are not part of it.
    usable_ = std::all_of(phrase.begin(), phrase.end(), [&](QChar c) {
        const char16_t u = c.unicode();
        return u > 0 && u < 0x80 && (plainCasing || (u != u'i' && u != u'I'));
    });
    QStringList words;
    data::SplitWords(words, phrase);
    for (const QString& word : words)
        if (!word.isEmpty()) {
            const std::string text = word.toLower().toStdString();
            words_.push_back(
                Word{text, static_cast<char>(text.front() | 0x20), static_cast<char>(text.back() | 0x20)});
        }
    std::stable_sort(words_.begin(), words_.end(),
                     [](const Word& a, const Word& b) { return a.lower.size() > b.lower.size(); });
}

namespace {
namespace baseScan {
constexpr int vectorBytes = 16;
#include "catalog/ascii_words_scan.h"
} // namespace baseScan
} // namespace

#ifdef COSTREL_ASCII_WORDS_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {
namespace avx2Scan {
constexpr int vectorBytes = 32;
#include "catalog/ascii_words_scan.h"
} // namespace avx2Scan
} // namespace
#pragma GCC pop_options
#endif

bool AsciiWords::allIn(const char* field, int width) const
{
    return baseScan::allIn(field, width, words_);
}

bool AsciiWords::plainAscii(const char* field, int width)
{
    return baseScan::plainAscii(field, width);
}

void AsciiWords::pick(const char* block, int count, const Layout& layout, std::vector<int>& picked) const
{
#ifdef COSTREL_ASCII_WORDS_AVX2
    // Twice the bytes a step where the processor has them; the records picked are the same.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return avx2Scan::pick(block, count, layout, words_, picked);
#endif
    baseScan::pick(block, count, layout, words_, picked);
}

} // namespace costrel::catalog
