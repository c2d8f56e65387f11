/*
 * Converts byte text to and from a token form in which the characters named in the header, bytes
 * of 128 and above, and letters that would start a token word are written as seven-letter words or
 * as a decimal code between two markers. EscapeSyncText works byte by byte and uses tokenWordAt to
 * catch user text the decoder would take for a token. UnescapeSyncText scans left to right, trying
 * the token table first and then the code marker. Two smaller transforms rewrite line breaks and
 * spaces.
 */
#include "sync/sync_text.h"

#include <array>
#include <cstring>

namespace costrel::sync {

namespace {

// Every token word and both markers are exactly this many bytes; the memcmp calls compare this
// many bytes and never look for a terminator.
constexpr int TokenLength = 7;

struct Token {
    const char* word;
    char character;
};

// In the order the decoder tries them.
constexpr std::array<Token, 6> Tokens = {{
    {"AmPrSnd", '&'},
    {"SngQuot", '"'},
    {"BkSlash", '\\'},
    {"EndRecr", '\r'},
    {"EndLine", '\n'},
    {"TabSpcr", '\t'},
}};
constexpr const char* CodeStart = "SpcChr1";
constexpr const char* CodeEnd = "SpcChr2";

// Writes a byte as its decimal value between the markers, e.g. '{' (123) becomes
// SpcChr1123SpcChr2.
void appendCode(QByteArray& out, unsigned char byte)
{
    out.append(CodeStart);
    out.append(QByteArray::number(byte));
    out.append(CodeEnd);
}

// Whether one of the words the decoder acts on starts at position i.
bool tokenWordAt(const QByteArray& text, qsizetype i)
{
    // Fewer than seven bytes left cannot hold a word, and memcmp must not read past the end.
    if (text.size() - i < TokenLength)
        return false;
    const char* at = text.constData() + i;
    for (const Token& token : Tokens)
        if (std::memcmp(at, token.word, TokenLength) == 0)
            return true;
    return std::memcmp(at, CodeStart, TokenLength) == 0 || std::memcmp(at, CodeEnd, TokenLength) == 0;
}

} // namespace

QByteArray EscapeSyncText(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Unsigned, so bytes above 127 reach the >= 128 test instead of being negative.
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '&':
            out.append("AmPrSnd");
            continue;
        case '"':
            out.append("SngQuot");
            continue;
        case '\\':
            out.append("BkSlash");
            continue;
        case '\r':
            out.append("EndRecr");
            continue;
        case '\n':
            out.append("EndLine");
            continue;
        case '\t':
            out.append("TabSpcr");
            continue;
        case '{':
        case '}':
        case '[':
        case ']':
        case '+':
        case '%':
            appendCode(out, byte);
            continue;
        default:
            break;
        }
        // Only these five letters start a token or marker word, so only they need the lookahead.
        // Coding the first letter breaks the word: a typed EndLine becomes SpcChr169SpcChr2 then
        // ndLine, which decodes back to EndLine.
        if (byte >= 128 || ((byte == 'A' || byte == 'S' || byte == 'B' || byte == 'E' || byte == 'T') &&
                            tokenWordAt(text, i)))
            appendCode(out, byte);
        else
            out.append(static_cast<char>(byte));
    }
    return out;
}

QByteArray UnescapeSyncText(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const char* data = text.constData();
    const qsizetype length = text.size();
    qsizetype p = 0;
    while (p < length) {
        if (length - p < TokenLength) {
            out.append(data[p++]);
            continue;
        }
        const char* at = data + p;
        bool matched = false;
        for (const Token& token : Tokens) {
            if (std::memcmp(at, token.word, TokenLength) == 0) {
                out.append(token.character);
                p += TokenLength;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (std::memcmp(at, CodeStart, TokenLength) == 0) {
            // indexOf gives -1 when no end marker follows, which also makes digits false below.
            const qsizetype end = text.indexOf(CodeEnd, p + TokenLength);
            const qsizetype digitsStart = p + TokenLength;
            bool digits = end > digitsStart;
            unsigned value = 0;
            for (qsizetype i = digitsStart; digits && i < end; ++i) {
                const char c = data[i];
                if (c < '0' || c > '9')
                    digits = false;
                else
                    value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFu;
            }
            if (end >= 0 && digits) {
                out.append(static_cast<char>(value & 0xFFu));
                p = end + TokenLength;
                continue;
            }
        }
        out.append(data[p++]);
    }
    return out;
}

QByteArray EncodeTermsNewlines(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    // A CR LF pair therefore becomes a single xnwlnex.
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out.append("xnwlnex");
        else
            out.append(c);
    }
    return out;
}

QByteArray SpacesToX(const QByteArray& text)
{
    QByteArray out = text;
    out.replace(' ', 'X');
    return out;
}

} // namespace costrel::sync
