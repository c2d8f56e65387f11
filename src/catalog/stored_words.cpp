#include "catalog/stored_words.h"

#include "data/free_text_find.h"
#include "platform/dbf/codepage.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The wider scan needs a compiler that builds it for chosen functions only (GCC's target pragma).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define COSTREL_STORED_WORDS_AVX2
#endif

namespace costrel::catalog {
namespace {

// The word's folded bytes at text, whose bytes are folded on the way.
bool sameFolded(const char* text, const std::string& word, const StoredWords::Folding& folding)
{
    for (size_t k = 0; k < word.size(); ++k)
        if (folding.fold[static_cast<unsigned char>(text[k])] != static_cast<unsigned char>(word[k]))
            return false;
    return true;
}

} // namespace

StoredWords::StoredWords(const QString& phrase, const data::FreeTextFind& find, const dbf::CodePage& codePage)
    : phraseLength_(static_cast<size_t>(phrase.size()))
{
    // Each byte folds to the first byte of the same upper case; a byte whose upper case is longer
    // folds to itself, which no word's byte is.
    QHash<char16_t, unsigned char> firstOf;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        folding_.fold[byte] = byte;
        const QString upper = find.upper(QString(QChar(codePage.character(byte))));
        if (upper.size() != 1) {
            if (folding_.longer == 2)
                return; // not usable
            folding_.longerBytes[folding_.longer++] = byte;
            continue;
        }
        const auto known = firstOf.constFind(upper.at(0).unicode());
        if (known != firstOf.constEnd())
            folding_.fold[byte] = *known;
        else
            firstOf.insert(upper.at(0).unicode(), byte);
    }
    // The values a vector scan compares for bytes folding to `folded`: each such byte with its 0x20 bit
    // set; false when there are more than two.
    auto scanValues = [&](unsigned char folded, char& one, char& other) {
        int n = 0;
        for (int b = 0; b < 256; ++b) {
            if (folding_.fold[static_cast<size_t>(b)] != folded ||
                std::count(folding_.longerBytes, folding_.longerBytes + folding_.longer, b) > 0)
                continue;
            const auto value = static_cast<char>(b | 0x20);
            if (n > 0 && (value == one || value == other))
                continue;
            if (n == 2)
                return false;
            if (n++ == 0)
                one = value;
            other = value;
        }
        return true;
    };
    QStringList words;
    data::SplitWords(words, phrase);
    for (const QString& word : words) {
        if (word.isEmpty())
            continue;
        Word w;
        for (const QChar c : word) {
            // A NUL is left to the full rule too: trailing NULs pad a stored text and are not part of it.
            const QString upper = find.upper(QString(c));
            if (c.unicode() == 0 || upper.size() != 1)
                return;
            const auto known = firstOf.constFind(upper.at(0).unicode());
            if (known == firstOf.constEnd())
                never_ = true; // no byte of the code page has this upper case
            else
                w.folded.push_back(static_cast<char>(*known));
        }
        if (never_)
            continue;
        if (!scanValues(static_cast<unsigned char>(w.folded.front()), w.first, w.firstOther) ||
            !scanValues(static_cast<unsigned char>(w.folded.back()), w.last, w.lastOther))
            return;
        words_.push_back(std::move(w));
    }
    std::stable_sort(words_.begin(), words_.end(),
                     [](const Word& a, const Word& b) { return a.folded.size() > b.folded.size(); });
    usable_ = true;
}

namespace {
namespace baseScan {
constexpr int vectorBytes = 16;
#include "catalog/stored_words_scan.h"
} // namespace baseScan
} // namespace

#ifdef COSTREL_STORED_WORDS_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {
namespace avx2Scan {
constexpr int vectorBytes = 32;
#include "catalog/stored_words_scan.h"
} // namespace avx2Scan
} // namespace
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace {
namespace avx512Scan {
constexpr int vectorBytes = 64;
#include "catalog/stored_words_scan.h"
} // namespace avx512Scan
} // namespace
#pragma GCC pop_options
#endif

bool StoredWords::allIn(const char* field, int width) const
{
    return !never_ && baseScan::allIn(field, width, words_, folding_);
}

bool StoredWords::needsFullRule(const char* field, int width) const
{
    return baseScan::holdsLonger(field, width, folding_);
}

namespace {
std::atomic<int> widestScan{64};
} // namespace

void StoredWords::setWidestScanForTests(int bytes)
{
    widestScan.store(bytes, std::memory_order_relaxed);
}

void StoredWords::pick(const char* block, int count, const Layout& layout, std::vector<int>& picked) const
{
#ifdef COSTREL_STORED_WORDS_AVX2
    // Wider steps where the processor has them; the records picked are the same.
    const int widest = widestScan.load(std::memory_order_relaxed);
    static const bool avx512 = __builtin_cpu_supports("avx512bw");
    if (avx512 && widest >= 64)
        return avx512Scan::pick(block, count, layout, never_, words_, folding_, picked);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && widest >= 32)
        return avx2Scan::pick(block, count, layout, never_, words_, folding_, picked);
#endif
    baseScan::pick(block, count, layout, never_, words_, folding_, picked);
}

} // namespace costrel::catalog
