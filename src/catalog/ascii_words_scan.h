// The vector scans of AsciiWords, written once over vectors of `vectorBytes` bytes, a constant the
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
    static Bytes fold(Bytes x) { return x | 0x20; }
    static Bytes equal(Bytes a, Bytes b) { return reinterpret_cast<Bytes>(a == b); }
    static std::uint32_t highBits(Bytes x) { return topBits(x); }
};

// Positions where the word's first and last bytes both fit, with the 0x20 bit set on both sides
// (which lower-cases ASCII letters and never parts bytes that agree case aside), are tried whole.
inline bool occursIn(const char* field, int width, const AsciiWords::Word& word)
{
    const int length = static_cast<int>(word.lower.size());
    const int lastStart = width - length;
    const auto first = Vector::splat(word.first);
    const auto last = Vector::splat(word.last);
    for (int at = 0; at <= lastStart; at += Vector::width) {
        const auto heads = Vector::fold(Vector::load(field + at));
        const auto tails = Vector::fold(Vector::load(field + at + length - 1));
        std::uint32_t candidates = Vector::highBits(Vector::equal(heads, first) & Vector::equal(tails, last));
        if (lastStart - at < Vector::width - 1)
            candidates &= (2u << (lastStart - at)) - 1;
        for (; candidates != 0; candidates &= candidates - 1)
            if (sameIgnoringCase(field + at + std::countr_zero(candidates), word.lower))
                return true;
    }
    return false;
}

inline bool plainAscii(const char* field, int width)
{
    std::uint32_t high = 0;
    int at = 0;
    for (; at + Vector::width <= width; at += Vector::width)
        high |= Vector::highBits(Vector::load(field + at));
    if (at < width)
        high |= Vector::highBits(Vector::load(field + at)) & ((1u << (width - at)) - 1);
    return high == 0;
}

inline bool allIn(const char* field, int width, const std::vector<AsciiWords::Word>& words)
{
    for (const AsciiWords::Word& word : words)
        if (!occursIn(field, width, word))
            return false;
    return true;
}

inline void pick(const char* block, int count, const AsciiWords::Layout& layout,
                 const std::vector<AsciiWords::Word>& words, std::vector<int>& picked)
{
    const char* record = block;
    for (int i = 0; i < count; ++i, record += layout.length) {
        if (record[0] == '*')
            continue;
        const char* field = record + layout.offset;
        if (allIn(field, layout.width, words) || !plainAscii(field, layout.width))
            picked.push_back(i);
    }
}
