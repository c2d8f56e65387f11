#include "platform/dbf/codepage.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <bit>
#include <cstdint>
#include <cstring>

namespace costrel::dbf {

namespace {

static_assert(std::endian::native == std::endian::little, "the ASCII path widens bytes little-endian");

// 0x80..0x9F of cp1252; the undefined bytes keep their C1 code point.
constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Four bytes to four UTF-16 units, little-endian.
std::uint64_t widen4(std::uint32_t v)
{
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}

char16_t decodeByte(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : char16_t(b);
}

// Widens n bytes to UTF-16 units as they are, sixteen or eight at a time (the last chunk overlapping
// the ones before); returns whether any byte was 0x80 or above.
bool widenBytes(const unsigned char* in, size_t n, char16_t* out)
{
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        int any = 0;
        for (size_t i = 0;; i += 16) {
            const size_t at = i + 16 <= n ? i : n - 16;
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            any |= _mm_movemask_epi8(x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(x, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(x, zero));
            if (at + 16 == n)
                return any != 0;
        }
    }
#endif
    if (n >= 8) {
        std::uint64_t any = 0;
        for (size_t i = 0;; i += 8) {
            const size_t at = i + 8 <= n ? i : n - 8;
            std::uint64_t x;
            std::memcpy(&x, in + at, 8);
            any |= x;
            const std::uint64_t wide[2] = {widen4(static_cast<std::uint32_t>(x)),
                                           widen4(static_cast<std::uint32_t>(x >> 32))};
            std::memcpy(out + at, wide, 16);
            if (at + 8 == n)
                return (any & 0x8080808080808080ull) != 0;
        }
    }
    unsigned any = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = in[i];
        any |= in[i];
    }
    return any >= 0x80;
}

int encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (high[i] == c)
            return 0x80 + i;
    return -1;
}

std::array<unsigned char, 256> makeUpper()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'a'; i <= 'z'; ++i)
        t[i] = static_cast<unsigned char>(i - 32);
    for (int i = 0xE0; i <= 0xFE; ++i)
        if (i != 0xF7)
            t[i] = static_cast<unsigned char>(i - 32);
    t[0x9A] = 0x8A; // š Š
    t[0x9C] = 0x8C; // œ Œ
    t[0x9E] = 0x8E; // ž Ž
    t[0xFF] = 0x9F; // ÿ Ÿ
    return t;
}

const std::array<unsigned char, 256> upperTable = makeUpper();

} // namespace

void fromCp1252(std::string_view bytes, QString& into)
{
    const size_t n = bytes.size();
    if (n == 0) {
        // Keeps the storage for the next value; resize(0) would allocate for a null string.
        if (!into.isEmpty())
            into.resize(0);
        return;
    }
    if (into.size() != static_cast<qsizetype>(n)) // resize() is a call even when nothing changes
        into.resize(static_cast<qsizetype>(n));
    auto* out = reinterpret_cast<char16_t*>(into.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Plain ASCII is the common case: widened as it is, and decoded again only when a byte was high.
    const bool high = widenBytes(in, n, out);
    if (!high)
        return;
    for (size_t i = 0; i < n; ++i)
        out[i] = decodeByte(in[i]);
}

QString fromCp1252(std::string_view bytes)
{
    QString s;
    fromCp1252(bytes, s);
    return s;
}

QByteArray toCp1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        int b = encodeChar(text.at(i).unicode());
        p[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

unsigned char upperCp1252(unsigned char byte)
{
    return upperTable[byte];
}

} // namespace costrel::dbf
