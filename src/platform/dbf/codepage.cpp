#include "platform/dbf/codepage.h"

#include <array>

namespace costrel::dbf {

namespace {

// 0x80..0x9F of cp1252; the undefined bytes keep their C1 code point.
constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : char16_t(b);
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
    into.resize(static_cast<qsizetype>(n));
    auto* out = reinterpret_cast<char16_t*>(into.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Plain ASCII is the common case; both loops vectorise.
    unsigned char high = 0;
    for (size_t i = 0; i < n; ++i)
        high |= in[i];
    if (high < 0x80) {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
        return;
    }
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
