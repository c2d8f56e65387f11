/*
 * Appends JSON numbers and quoted strings to a byte buffer as text, without a JSON tree. Reals are
 * formatted by std::to_chars and then reshaped; integers are formatted directly; strings are
 * escaped byte by byte. Each function only appends, and AppendJsonReal appends nothing when it
 * returns false.
 */
#include "sync/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace costrel::sync {

bool AppendJsonReal(QByteArray& out, double value)
{
    // NaN and infinities have no JSON form; the buffer is left unchanged.
    if (!std::isfinite(value))
        return false;
    char buffer[64];
    // General format with 17 significant digits: 12 gives "12", 0.1 gives "0.10000000000000001",
    // and 1e20 gives "1e+20".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    if (ec != std::errc())
        return false;
    *end = '\0';
    // The 64-byte buffer leaves room after the text for the NUL above and the ".0" below.
    std::size_t length = static_cast<std::size_t>(end - buffer);
    // A plain integer form gains ".0", as in "12" to "12.0"; copying 3 bytes keeps the NUL
    // terminator.
    if (!std::memchr(buffer, '.', length) && !std::memchr(buffer, 'e', length)) {
        std::memcpy(end, ".0", 3);
        length += 2;
    }
    // The exponent is reshaped. For "1e+20", start is on '+' and digits on '2', so the '+' is
    // overwritten, giving "1e20". For "1e-07", start moves past '-' and digits skips the '0',
    // giving "1e-7". For "1e-20", digits equals start and nothing moves.
    if (char* e = static_cast<char*>(std::memchr(buffer, 'e', length))) {
        char* start = e + 1;
        char* digits = start + 1;
        if (*start == '-')
            ++start;
        while (*digits == '0')
            ++digits;
        if (digits != start) {
            // The count includes the NUL, so the shifted text stays terminated.
            std::memmove(start, digits, length - static_cast<std::size_t>(digits - buffer) + 1);
            length -= static_cast<std::size_t>(digits - start);
        }
    }
    out.append(buffer, static_cast<qsizetype>(length));
    return true;
}

void AppendJsonInteger(QByteArray& out, std::int64_t value)
{
    // 24 bytes hold the longest int64 text, "-9223372036854775808", which is 20 characters.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, static_cast<qsizetype>(end - buffer));
}

void AppendJsonString(QByteArray& out, const QByteArray& ascii)
{
    static const char hex[] = "0123456789ABCDEF";
    out.append('"');
    for (char c : ascii) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (b < 0x20) {
                const char seq[] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
                out.append(seq, 6);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace costrel::sync
