/*
 * Converts between single-byte code-page text and QString. Each CodePage keeps a 128-unit table
 * for bytes 0x80 and above, a sorted reverse table for encoding and an upper-case byte map.
 * forDriver picks a page from a dBASE language driver byte through the drivers list. Decoding
 * widens every byte as it is and only then replaces high bytes. Encoding copies ASCII and finds
 * other units by binary search, writing '?' for those the page lacks.
 */
#include "platform/dbf/codepage.h"

#include "platform/dbf/codepage_tables.h"

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <bit>
#include <cstdint>
#include <cstring>

namespace costrel::dbf {

namespace {

// widen4 and the SSE2 unpacking put each byte in the low half of its unit, which is the first
// char16_t in memory only on little-endian machines.
static_assert(std::endian::native == std::endian::little, "the ASCII path widens bytes little-endian");

// Four bytes to four UTF-16 units, little-endian.
std::uint64_t widen4(std::uint32_t v)
{
    std::uint64_t x = v;
    // Example: 0x44434241 becomes 0x0000444300004241 here, then 0x0044004300420041 below, the
    // bytes 41 42 43 44 as four units.
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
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
            // The last chunk ends at n: for n = 20 chunks start at 0 and 4, so bytes 4 to 15 are
            // written twice with the same units.
            const size_t at = i + 16 <= n ? i : n - 16;
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            // movemask collects the top bit of each byte, so `any` turns nonzero once a byte is
            // 0x80 or above.
            any |= _mm_movemask_epi8(x);
            // Unpacking against zero gives each byte a zero high byte: the low eight bytes fill
            // out[at..at+7], the high eight out[at+8..at+15].
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(x, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(x, zero));
            if (at + 16 == n)
                return any != 0;
        }
    }
#endif
    // With SSE2 this is reached only for 8 to 15 bytes, using the same overlapping scheme in
    // chunks of eight.
    if (n >= 8) {
        std::uint64_t any = 0;
        for (size_t i = 0;; i += 8) {
            const size_t at = i + 8 <= n ? i : n - 8;
            std::uint64_t x;
            std::memcpy(&x, in + at, 8);
            // OR-ing whole words keeps any byte's high bit in one of the eight 0x80 positions
            // tested at the end.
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

} // namespace

CodePage::CodePage(int number, const char16_t* high) : number_(number), high_(high)
{
    // Pairs of (unit, byte) sorted by unit let encode binary-search; a unit two bytes share
    // encodes to the lower byte.
    for (int i = 0; i < 128; ++i)
        bytes_[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(bytes_.begin(), bytes_.end());
    for (int i = 0; i < 256; ++i)
        upper_[i] = static_cast<unsigned char>(i);
    for (int i = 'a'; i <= 'z'; ++i)
        upper_[i] = static_cast<unsigned char>(i - 32);
    // A letter whose capital is in the same code page; others (such as a sharp s) stay.
    for (int i = 0x80; i < 0x100; ++i) {
        const char16_t capital = QChar(high[i - 0x80]).toUpper().unicode();
        if (capital == high[i - 0x80])
            continue;
        // encode searches bytes_, so this loop must follow the sort; a capital outside the page
        // gives '?', and an ASCII capital is below 0x80, both leaving the byte unchanged.
        const QByteArray b = encode(QString(QChar(capital)));
        if (static_cast<unsigned char>(b[0]) >= 0x80)
            upper_[i] = static_cast<unsigned char>(b[0]);
    }
}

const CodePage& CodePage::cp1252()
{
    static const CodePage page(1252, codepages::cp1252);
    return page;
}

namespace {

// Language driver bytes as dBASE and its successors write them.
struct Driver {
    unsigned char id;
    int codePage;
};
constexpr Driver drivers[] = {
    {0x00, 1252},  {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},   {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},   {0x11, 437},
    {0x12, 850},   {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},   {0x18, 437},
    {0x19, 437},   {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},   {0x22, 852},
    {0x23, 852},   {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},   {0x4D, 936},
    {0x4E, 949},   {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252},  {0x64, 852},
    {0x65, 866},   {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x78, 950},   {0x79, 949},
    {0x7A, 936},   {0x7B, 932},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256},  {0x96, 10007}, {0x97, 10029},
    {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}};

} // namespace

int CodePage::numberOfDriver(unsigned char driver)
{
    for (const Driver& d : drivers)
        if (d.id == driver)
            return d.codePage;
    return 0;
}

const CodePage* CodePage::forDriver(unsigned char driver)
{
    // Only these seven pages exist; a driver whose number is another page, such as 0x13 giving
    // 932, or a byte absent from drivers (number 0) yields nullptr.
    static const CodePage cp437(437, codepages::cp437), cp850(850, codepages::cp850),
        cp852(852, codepages::cp852), cp866(866, codepages::cp866), cp1250(1250, codepages::cp1250),
        cp1251(1251, codepages::cp1251);
    switch (numberOfDriver(driver)) {
    case 437:
        return &cp437;
    case 850:
        return &cp850;
    case 852:
        return &cp852;
    case 866:
        return &cp866;
    case 1250:
        return &cp1250;
    case 1251:
        return &cp1251;
    case 1252:
        return &cp1252();
    default:
        return nullptr;
    }
}

void CodePage::decode(std::string_view bytes, QString& into) const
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
    if (!widenBytes(in, n, out))
        return;
    // Only high bytes are replaced: byte 0x9A takes high_[0x1A] over its widened unit.
    for (size_t i = 0; i < n; ++i)
        if (in[i] >= 0x80)
            out[i] = high_[in[i] - 0x80];
}

QString CodePage::decode(std::string_view bytes) const
{
    QString s;
    decode(bytes, s);
    return s;
}

QByteArray CodePage::encode(const QString& text) const
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            p[i] = static_cast<char>(c);
            continue;
        }
        const auto it =
            std::lower_bound(bytes_.begin(), bytes_.end(), std::pair<char16_t, unsigned char>(c, 0));
        // lower_bound with byte 0 lands on the first pair for c; a unit the page lacks becomes
        // '?'.
        p[i] = it != bytes_.end() && it->first == c ? static_cast<char>(it->second) : '?';
    }
    return out;
}

} // namespace costrel::dbf
