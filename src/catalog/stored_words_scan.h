// The vector scans of StoredWords, written once over vectors of `vectorBytes` bytes, a constant the
// including file sets just before. It is included once for each instruction set the program may run
// on, each time in a namespace of its own (for the wider sets, where the compiler is allowed to use
// them), so this file has no include guard.

// A bit for each byte of a vector.
using Mask = std::conditional_t<(vectorBytes > 32), std::uint64_t, std::uint32_t>;

// The top bit of each byte, the first byte lowest; a template, so that only the instruction of the
// vector's own width is compiled.
template <class Bytes> Mask topBits(Bytes x)
{
#ifdef __x86_64__
    if constexpr (sizeof(Bytes) == 64)
        return static_cast<Mask>(__builtin_ia32_cvtb2mask512(x));
    else if constexpr (sizeof(Bytes) == 32)
        return static_cast<Mask>(static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(x)));
    else
        return static_cast<Mask>(static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(x)));
#else
    Mask bits = 0;
    for (int i = 0; i < static_cast<int>(sizeof(Bytes)); ++i)
        bits |= static_cast<Mask>(static_cast<unsigned char>(x[i]) >> 7) << i;
    return bits;
#endif
}

// The mask of a vector's first n positions, n below the vector's width.
inline Mask firstPositions(int n)
{
    return (Mask{1} << n) - 1;
}

struct Vector {
    static constexpr int width = vectorBytes;
    using Bytes = char __attribute__((vector_size(vectorBytes)));
    static Bytes load(const char* p)
    {
        Bytes x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    static Bytes splat(char c) { return Bytes{} + c; }
    static Bytes set20(Bytes x) { return x | 0x20; }
    static Bytes equal(Bytes a, Bytes b) { return reinterpret_cast<Bytes>(a == b); }
    static Mask highBits(Bytes x) { return topBits(x); }
};

// Positions where the word's first and last bytes may both fit, compared with the 0x20 bit set on both
// sides (which joins the upper and lower case of most letters, and never parts bytes that fold alike
// beyond the two values a word's byte allows), are tried whole.
inline bool occursIn(const char* field, int width, const StoredWords::Word& word,
                     const StoredWords::Folding& folding)
{
    const int length = static_cast<int>(word.folded.size());
    const int lastStart = width - length;
    const auto first = Vector::splat(word.first), firstOther = Vector::splat(word.firstOther);
    const auto last = Vector::splat(word.last), lastOther = Vector::splat(word.lastOther);
    for (int at = 0; at <= lastStart; at += Vector::width) {
        const auto heads = Vector::set20(Vector::load(field + at));
        const auto tails = Vector::set20(Vector::load(field + at + length - 1));
        Mask candidates = Vector::highBits((Vector::equal(heads, first) | Vector::equal(heads, firstOther)) &
                                           (Vector::equal(tails, last) | Vector::equal(tails, lastOther)));
        if (lastStart - at < Vector::width - 1)
            candidates &= firstPositions(lastStart - at + 1);
        for (; candidates != 0; candidates &= candidates - 1)
            if (sameFolded(field + at + std::countr_zero(candidates), word.folded, folding))
                return true;
    }
    return false;
}

inline bool holdsLonger(const char* field, int width, const StoredWords::Folding& folding)
{
    if (folding.longer == 0)
        return false;
    const auto one = Vector::splat(static_cast<char>(folding.longerBytes[0]));
    const auto other = Vector::splat(static_cast<char>(folding.longerBytes[folding.longer - 1]));
    Mask hits = 0;
    int at = 0;
    for (; at + Vector::width <= width; at += Vector::width) {
        const auto x = Vector::load(field + at);
        hits |= Vector::highBits(Vector::equal(x, one) | Vector::equal(x, other));
    }
    if (at < width) {
        const auto x = Vector::load(field + at);
        hits |=
            Vector::highBits(Vector::equal(x, one) | Vector::equal(x, other)) & firstPositions(width - at);
    }
    return hits != 0;
}

inline bool allIn(const char* field, int width, const std::vector<StoredWords::Word>& words,
                  const StoredWords::Folding& folding)
{
    for (const StoredWords::Word& word : words)
        if (!occursIn(field, width, word, folding))
            return false;
    return true;
}

// Whether a field may hold a word (withWord) or a byte that needs the full rule (withLonger), in one pass
// over its bytes: each vector loaded once serves both looks, and a field that holds neither (nearly every
// one) costs that pass alone. True for every field that holds either, and now and then for one that
// does not (a word's first and last bytes where the word could not begin). With `pairs` false, the
// word's first and last bytes take one value each and one byte needs the full rule: one comparison each.
// Made once for a block, so that its values stay at hand from record to record.
template <bool withWord, bool withLonger, bool pairs> class FieldLook {
public:
    FieldLook(const StoredWords::Word& word, const StoredWords::Folding& folding)
        : length_(static_cast<int>(word.folded.size())), first_(Vector::splat(word.first)),
          firstOther_(Vector::splat(word.firstOther)), last_(Vector::splat(word.last)),
          lastOther_(Vector::splat(word.lastOther)),
          one_(Vector::splat(static_cast<char>(folding.longerBytes[0]))),
          other_(Vector::splat(static_cast<char>(folding.longerBytes[withLonger ? folding.longer - 1 : 0])))
    {
    }

    bool mayHold(const char* field, int width) const
    {
        const int lastStart = width - length_;
        for (int at = 0; at < width; at += Vector::width) {
            const auto bytes = Vector::load(field + at);
            typename Vector::Bytes hits{};
            if constexpr (withLonger)
                hits = pairs ? Vector::equal(bytes, one_) | Vector::equal(bytes, other_)
                             : Vector::equal(bytes, one_);
            if (withWord && at <= lastStart) {
                const auto heads = Vector::set20(bytes);
                const auto tails = Vector::set20(Vector::load(field + at + length_ - 1));
                if constexpr (pairs)
                    hits |= (Vector::equal(heads, first_) | Vector::equal(heads, firstOther_)) &
                            (Vector::equal(tails, last_) | Vector::equal(tails, lastOther_));
                else
                    hits |= Vector::equal(heads, first_) & Vector::equal(tails, last_);
            }
            Mask found = Vector::highBits(hits);
            if (width - at < Vector::width)
                found &= firstPositions(width - at);
            if (found != 0)
                return true;
        }
        return false;
    }

private:
    int length_;
    typename Vector::Bytes first_, firstOther_, last_, lastOther_, one_, other_;
};

// How many records ahead of the one looked at its bytes are asked for.
constexpr int prefetchRecords = 16;

// The records of a block to look at closer, each field passed over by a FieldLook with the longest word
// first.
template <bool withWord, bool withLonger, bool pairs>
inline void pickHolding(const char* block, int count, const StoredWords::Layout& layout, bool never,
                        const std::vector<StoredWords::Word>& words, const StoredWords::Folding& folding,
                        std::vector<int>& picked)
{
    static const StoredWords::Word noWord{" ", ' ', ' ', ' ', ' '};
    const FieldLook<withWord, withLonger, pairs> look(withWord ? words.front() : noWord, folding);
    const int length = layout.length, offset = layout.offset, width = layout.width;
    const char* record = block;
    for (int i = 0; i < count; ++i, record += length) {
        // Records read in place come from memory, not the cache: loads started a few records ahead
        // keep the look from waiting on each. (A prefetch never faults, past the block's end either.)
        const char* ahead = record + prefetchRecords * length;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + offset);
        __builtin_prefetch(ahead + offset + width - 1);
        if (record[0] == '*')
            continue;
        const char* field = record + offset;
        if (look.mayHold(field, width) &&
            ((!never && allIn(field, width, words, folding)) || holdsLonger(field, width, folding)))
            picked.push_back(i);
    }
}

template <bool withWord, bool withLonger>
inline void pickHolding(const char* block, int count, const StoredWords::Layout& layout, bool never,
                        const std::vector<StoredWords::Word>& words, const StoredWords::Folding& folding,
                        std::vector<int>& picked)
{
    const bool pairs = (withWord && (words.front().first != words.front().firstOther ||
                                     words.front().last != words.front().lastOther)) ||
                       (withLonger && folding.longerBytes[0] != folding.longerBytes[folding.longer - 1]);
    if (pairs)
        pickHolding<withWord, withLonger, true>(block, count, layout, never, words, folding, picked);
    else
        pickHolding<withWord, withLonger, false>(block, count, layout, never, words, folding, picked);
}

inline void pick(const char* block, int count, const StoredWords::Layout& layout, bool never,
                 const std::vector<StoredWords::Word>& words, const StoredWords::Folding& folding,
                 std::vector<int>& picked)
{
    const bool withWord = !never;
    const bool withLonger = folding.longer > 0;
    if (withWord && words.empty()) {
        // No word to look for: every live record holds them all.
        for (int i = 0; i < count; ++i)
            if (block[std::ptrdiff_t(i) * layout.length] != '*')
                picked.push_back(i);
    } else if (withWord && withLonger) {
        pickHolding<true, true>(block, count, layout, never, words, folding, picked);
    } else if (withWord) {
        pickHolding<true, false>(block, count, layout, never, words, folding, picked);
    } else if (withLonger) {
        pickHolding<false, true>(block, count, layout, never, words, folding, picked);
    }
}
