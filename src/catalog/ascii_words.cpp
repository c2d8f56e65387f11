#include "catalog/ascii_words.h"

#include "data/free_text_find.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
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

bool AsciiWords::allIn(const char* field, int width) const
{
    return std::all_of(words_.begin(), words_.end(),
                       [&](const Word& word) { return occursIn(field, width, word); });
}

// Positions where the word's first and last bytes both fit, with the 0x20 bit set on both sides
// (which lower-cases ASCII letters and never parts bytes that agree case aside), are tried whole.
bool AsciiWords::occursIn(const char* field, int width, const Word& word)
{
    const int length = static_cast<int>(word.lower.size());
    const int lastStart = width - length;
    if (lastStart < 0)
        return false;
#ifdef __SSE2__
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i first = _mm_set1_epi8(word.first);
    const __m128i last = _mm_set1_epi8(word.last);
    for (int at = 0; at <= lastStart; at += 16) {
        const __m128i heads =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)), fold);
        const __m128i tails =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at + length - 1)), fold);
        auto candidates = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        if (lastStart - at < 15)
            candidates &= (2u << (lastStart - at)) - 1;
        for (; candidates != 0; candidates &= candidates - 1)
            if (sameIgnoringCase(field + at + std::countr_zero(candidates), word.lower))
                return true;
    }
    return false;
#else
    for (int at = 0; at <= lastStart; ++at)
        if ((field[at] | 0x20) == word.first && sameIgnoringCase(field + at, word.lower))
            return true;
    return false;
#endif
}

void AsciiWords::pick(const char* block, int count, const Layout& layout, std::vector<int>& picked) const
{
    const char* record = block;
    for (int i = 0; i < count; ++i, record += layout.length) {
        if (record[0] == '*')
            continue;
        const char* field = record + layout.offset;
        if (allIn(field, layout.width) || !plainAscii(field, layout.width))
            picked.push_back(i);
    }
}

bool AsciiWords::plainAscii(const char* field, int width)
{
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    int at = 0;
    for (; at + 16 <= width; at += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)));
    auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(any));
    if (at < width)
        high |= static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)))) &
                ((1u << (width - at)) - 1);
    return high == 0;
#else
    return std::none_of(field, field + width, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
#endif
}

} // namespace costrel::catalog
