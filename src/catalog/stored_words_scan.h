// The vector scans of StoredWords, written once over vectors of `vectorBytes` bytes, a constant the
// including file sets just before. It is included once for each instruction set the program may run
// on, each time in a namespace of its own (for the wider sets, where the compiler is allowed to use
// them), so this file has no include guard.

// The top bit of each byte, the first byte lowest; a template, so that only the instruction of the
// vector's own width is compiled.
template <class Bytes> std::uint32_t topBits(Bytes x)
{
#ifdef __x86_64__
    if constexpr (sizeof(Bytes) == 32)
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(x));
    else
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(x));
#else
    std::uint32_t bits = 0;
    for (int i = 0; i < static_cast<int>(sizeof(Bytes)); ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(x[i]) >> 7) << i;
    return bits;
#endif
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
    static std::uint32_t highBits(Bytes x) { return topBits(x); }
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
        std::uint32_t candidates =
            Vector::highBits((Vector::equal(heads, first) | Vector::equal(heads, firstOther)) &
                             (Vector::equal(tails, last) | Vector::equal(tails, lastOther)));
        if (lastStart - at < Vector::width - 1)
            candidates &= (2u << (lastStart - at)) - 1;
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
    std::uint32_t hits = 0;
    int at = 0;
    for (; at + Vector::width <= width; at += Vector::width) {
        const auto x = Vector::load(field + at);
        hits |= Vector::highBits(Vector::equal(x, one) | Vector::equal(x, other));
    }
    if (at < width) {
        const auto x = Vector::load(field + at);
        hits |=
            Vector::highBits(Vector::equal(x, one) | Vector::equal(x, other)) & ((1u << (width - at)) - 1);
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

inline void pick(const char* block, int count, const StoredWords::Layout& layout, bool never,
                 const std::vector<StoredWords::Word>& words, const StoredWords::Folding& folding,
                 std::vector<int>& picked)
{
    const char* record = block;
    for (int i = 0; i < count; ++i, record += layout.length) {
        if (record[0] == '*')
            continue;
        const char* field = record + layout.offset;
        if ((!never && allIn(field, layout.width, words, folding)) ||
            holdsLonger(field, layout.width, folding))
            picked.push_back(i);
    }
}
