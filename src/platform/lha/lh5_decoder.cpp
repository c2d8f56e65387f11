/*
 * Decodes compressed data made of blocks, each with its own Huffman tables, holding literal bytes
 * and back-references. BitReader supplies bits most significant first. Decoder is a table-driven
 * canonical Huffman decoder. Stream reads each block's three code tables, then turns codes into
 * bytes and copies matches from earlier output. DecodeLzh either fills a buffer of the full output
 * size, or decodes in 1 MiB pieces that keep the last 64 KiB as history and pass each piece to a
 * sink. Any damage throws LhaError.
 */
#include "platform/lha/lh5_decoder.h"

#include "platform/lha/lh5_format.h"
#include "platform/lha/lha_error.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace costrel::lha {

namespace {

[[noreturn]] void damaged(const char* what)
{
    throw LhaError(QStringLiteral("Damaged compressed data (%1)").arg(QLatin1String(what)));
}

// Reads bits most significant first. Past the end it feeds zero bits and counts them, so that a
// stream that ends early is caught once the block it was in has been read.
class BitReader {
public:
    // Filling at construction lets the first peek work without a separate check.
    BitReader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) { refill(); }

    // buf_ holds its bits left-aligned, so the top bit is the next one; n of 0 is special-cased
    // because shifting a 64-bit value by 64 is undefined.
    std::uint32_t peek(int n) const { return n == 0 ? 0 : static_cast<std::uint32_t>(buf_ >> (64 - n)); }
    void skip(int n)
    {
        buf_ <<= n;
        // Each refill leaves at least 56 bits held, and refilling below 32 means a peek of up to
        // 16 bits always finds real or fed-zero bits.
        count_ -= n;
        if (count_ < 32)
            refill();
    }
    std::uint32_t get(int n)
    {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // overrunBits_ counts zeros fed past the end and count_ the bits still held, so this is true
    // only once a fed zero has actually been consumed.
    bool overrun() const { return overrunBits_ > count_; }

private:
    void refill()
    {
        if (end_ - p_ >= 8) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v = (v << 8) | p_[i];
            // Example with count_ 20: the eight bytes are ORed in below the held bits, p_ moves 5
            // bytes (40 bits), and count_ becomes 60. The partly loaded sixth byte is ORed in
            // again, with identical bits, on the next refill.
            buf_ |= v >> count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        // Near the end the bytes go in one at a time, and zero bytes past the end are counted.
        while (count_ <= 56) {
            std::uint64_t byte = 0;
            if (p_ < end_)
                byte = *p_++;
            else
                overrunBits_ += 8;
            buf_ |= byte << (56 - count_);
            count_ += 8;
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t buf_ = 0;
    int count_ = 0;
    int overrunBits_ = 0;
};

// A canonical Huffman code read through a table of its first TableBits bits; longer codes are found
// by length. A code of one symbol takes no bits.
template <int TableBits> class Decoder {
public:
    // A one-symbol code: read returns this symbol and consumes no bits.
    void setSingle(int symbol) { single_ = symbol; }

    void build(const std::uint8_t* len, int n)
    {
        single_ = -1;
        int count[MaxCodeLength + 1] = {};
        for (int i = 0; i < n; ++i)
            ++count[len[i]];
        count[0] = 0;
        std::uint32_t code = 0;
        int index = 0;
        // Canonical layout: first_[l] is the first code of length l, and offset_[l] is the index
        // in sorted_ of its symbol. For example, lengths A:1, B:2, C:2 give A=0, B=10, C=11.
        for (int l = 1; l <= MaxCodeLength; ++l) {
            first_[l] = code;
            offset_[l] = index;
            count_[l] = count[l];
            code = (code + count[l]) << 1;
            index += count[l];
        }
        // A complete code ends the loop with code exactly 1 << (MaxCodeLength + 1); anything
        // larger means the lengths claim more codes than exist.
        if (code > (1u << (MaxCodeLength + 1)))
            damaged("code table");
        sorted_.assign(index, 0);
        int fill[MaxCodeLength + 1];
        std::copy(std::begin(offset_), std::end(offset_), fill);
        for (int i = 0; i < n; ++i)
            if (len[i])
                sorted_[fill[len[i]]++] = static_cast<std::uint16_t>(i);
        // Table entries: symbol << 5 | length; 0 where the code is longer than the table.
        table_.assign(std::size_t{1} << TableBits, 0);
        for (int l = 1; l <= TableBits; ++l)
            for (int k = 0; k < count_[l]; ++k) {
                const std::uint32_t c = first_[l] + k;
                // A code of length l fills 2^(TableBits−l) entries; with TableBits 8, the 3-bit
                // code 101 fills entries 160 to 191.
                const std::uint32_t from = c << (TableBits - l), to = (c + 1) << (TableBits - l);
                const std::uint32_t entry = (std::uint32_t(sorted_[offset_[l] + k]) << 5) | l;
                std::fill(table_.begin() + from, table_.begin() + to, entry);
            }
    }

    int read(BitReader& bits) const
    {
        if (single_ >= 0)
            return single_;
        const std::uint32_t e = table_[bits.peek(TableBits)];
        // A real entry is never 0, because its low bits hold a length of at least 1.
        if (e) {
            bits.skip(e & 31);
            return static_cast<int>(e >> 5);
        }
        const std::uint32_t v = bits.peek(MaxCodeLength);
        for (int l = TableBits + 1; l <= MaxCodeLength; ++l) {
            const std::uint32_t c = v >> (MaxCodeLength - l);
            // Unsigned wrap-around makes any c below first_[l] fail this test too.
            if (c - first_[l] < static_cast<std::uint32_t>(count_[l])) {
                bits.skip(l);
                return sorted_[offset_[l] + (c - first_[l])];
            }
        }
        // No code length fits: the bits are not a code of an incomplete table.
        damaged("invalid code");
    }

private:
    int single_ = 0;
    std::uint32_t first_[MaxCodeLength + 1] = {};
    int offset_[MaxCodeLength + 1] = {};
    int count_[MaxCodeLength + 1] = {};
    std::vector<std::uint16_t> sorted_;
    std::vector<std::uint32_t> table_;
};

class Stream {
public:
    Stream(const std::uint8_t* in, std::size_t n, int windowBits)
        : bits_(in, n), shape_(ShapeForWindow(windowBits))
    {
    }

    // Decodes into buf from pos until pos reaches stop (a match may run up to MaxMatch past it) or
    // every byte of the stream is out. buf[0] is byte base of the output; capacity is buf's size.
    std::size_t decode(std::uint8_t* buf, std::size_t pos, std::size_t stop, std::size_t capacity,
                       std::uint64_t base)
    {
        while (pos < stop && remaining_ > 0) {
            if (blockCodes_ == 0) {
                // Each block starts with a 16-bit count of the codes it holds.
                blockCodes_ = bits_.get(16);
                if (blockCodes_ == 0)
                    damaged("empty block");
                readBlockTables();
                // Checked right after the tables, since zeros fed past the end could otherwise
                // read as a valid table.
                if (bits_.overrun())
                    damaged("ends early");
            }
            --blockCodes_;
            const int c = charCode_.read(bits_);
            if (c < 256) {
                buf[pos++] = static_cast<std::uint8_t>(c);
                --remaining_;
            } else {
                // Symbols below 256 are literal bytes, and each symbol above gives a match length
                // c − 256 + MinMatch.
                const std::size_t len = static_cast<std::size_t>(c - 256 + MinMatch);
                const int j = positionCode_.read(bits_);
                // Position codes 0 and 1 are the distance itself; a larger j reads j−1 extra bits
                // under a leading 1. For example, j=5 with bits 0011 gives 16+3=19, so back is 20.
                std::size_t back = j <= 1 ? j : (std::size_t{1} << (j - 1)) + bits_.get(j - 1);
                back += 1;
                if (len > remaining_)
                    damaged("match past the end");
                if (back > (std::size_t{1} << shape_.windowBits))
                    damaged("match too far back");
                copyMatch(buf, capacity, pos, back, len, base);
                pos += len;
                remaining_ -= len;
            }
            // Checked at the end of a block or of the output, so fed zero bits cannot silently
            // decode as data.
            if ((blockCodes_ == 0 || remaining_ == 0) && bits_.overrun())
                damaged("ends early");
        }
        // The returned position can lie past stop by up to one match.
        return pos;
    }

    void setSize(std::uint64_t outSize) { remaining_ = outSize; }
    std::uint64_t remaining() const { return remaining_; }

private:
    static void copyMatch(std::uint8_t* buf, std::size_t capacity, std::size_t pos, std::size_t back,
                          std::size_t len, std::uint64_t base)
    {
        // Here base + pos is the number of bytes written so far; for example, with 2 bytes out and
        // back 5, the first three bytes of the match are spaces.
        if (back > base + pos) {
            // Before the start the window holds blanks.
            for (std::size_t i = 0; i < len; ++i, ++pos)
                buf[pos] = base + pos >= back ? buf[pos - back] : ' ';
            return;
        }
        const std::uint8_t* from = buf + pos - back;
        std::uint8_t* to = buf + pos;
        // A back of 8 or more keeps each 8-byte read behind the bytes that step writes, and the
        // capacity test keeps the overshoot inside buf.
        if (back >= 8 && pos + len + 8 <= capacity) {
            // Eight bytes at a time; the last step may write past the match, into bytes not yet
            // decoded, which later codes overwrite.
            for (std::size_t i = 0; i < len; i += 8) {
                std::uint64_t v;
                std::memcpy(&v, from + i, 8);
                std::memcpy(to + i, &v, 8);
            }
        } else {
            // The byte loop handles overlapping copies: back 1 repeats one byte len times.
            for (std::size_t i = 0; i < len; ++i)
                to[i] = from[i];
        }
    }

    // nn is the table size and countBits the width of the count; special is the index after which
    // a 2-bit run of zero lengths follows, and −1 means there is none.
    void readLengths(std::uint8_t* len, int nn, int countBits, int special, Decoder<8>& dec)
    {
        const int n = static_cast<int>(bits_.get(countBits));
        if (n == 0) {
            const int symbol = static_cast<int>(bits_.get(countBits));
            if (symbol >= nn)
                damaged("code table");
            dec.setSingle(symbol);
            return;
        }
        if (n > nn)
            damaged("code table");
        std::fill(len, len + nn, 0);
        int i = 0;
        while (i < n) {
            // Three bits give lengths 0 to 6, and 7 continues in unary: each 1 bit adds one and a
            // 0 ends it. For example, 111 10 gives 8 and consumes 5 bits.
            int c = static_cast<int>(bits_.peek(3));
            if (c == 7) {
                std::uint32_t mask = 1u << 12;
                const std::uint32_t v = bits_.peek(16);
                while (mask & v) {
                    mask >>= 1;
                    ++c;
                }
                if (c > MaxCodeLength)
                    damaged("code length");
                bits_.skip(c - 3);
            } else {
                bits_.skip(3);
            }
            len[i++] = static_cast<std::uint8_t>(c);
            // The 2-bit count allows zero to three zero lengths, and these never go past nn.
            if (i == special) {
                int zeros = static_cast<int>(bits_.get(2));
                while (zeros-- > 0 && i < nn)
                    len[i++] = 0;
            }
        }
        // Entries from n to nn keep the zeros written by the fill above.
        dec.build(len, nn);
    }

    void readBlockTables()
    {
        std::uint8_t tLen[LengthCodes];
        readLengths(tLen, LengthCodes, LengthCountBits, 3, lengthCode_);

        const int n = static_cast<int>(bits_.get(CharCountBits));
        if (n == 0) {
            const int symbol = static_cast<int>(bits_.get(CharCountBits));
            if (symbol >= CharCodes)
                damaged("code table");
            charCode_.setSingle(symbol);
        } else {
            if (n > CharCodes)
                damaged("code table");
            std::uint8_t cLen[CharCodes] = {};
            int i = 0;
            while (i < n) {
                const int c = lengthCode_.read(bits_);
                // Symbols 0 to 2 stand for zero-length runs: one zero, 3 to 18 zeros from 4 bits,
                // or 20 or more zeros from CharCountBits bits. A symbol c of 3 or more is length
                // c−2; for example, symbol 1 with bits 0101 skips 8 entries.
                if (c <= 2) {
                    int run = c == 0   ? 1
                              : c == 1 ? static_cast<int>(bits_.get(4)) + 3
                                       : static_cast<int>(bits_.get(CharCountBits)) + 20;
                    if (run > n - i)
                        damaged("code table");
                    i += run;
                } else {
                    cLen[i++] = static_cast<std::uint8_t>(c - 2);
                }
            }
            charCode_.build(cLen, CharCodes);
        }

        std::uint8_t pLen[32];
        // The position table has no zero-run field, hence −1.
        readLengths(pLen, shape_.positionCodes, shape_.positionCountBits, -1, positionCode_);
    }

    BitReader bits_;
    MethodShape shape_;
    Decoder<8> lengthCode_;
    Decoder<12> charCode_;
    Decoder<8> positionCode_;
    // Codes left in the current block; 0 makes the next step read a new block header.
    std::uint32_t blockCodes_ = 0;
    std::uint64_t remaining_ = 0;
};

} // namespace

// Decodes in one pass into the caller's buffer, with base 0 and outSize as capacity; the buffer
// must hold outSize bytes, and damage arrives only as a thrown LhaError.
void DecodeLzh(const std::uint8_t* in, std::size_t inSize, int windowBits, std::uint8_t* out,
               std::size_t outSize)
{
    Stream stream(in, inSize, windowBits);
    stream.setSize(outSize);
    stream.decode(out, 0, outSize, outSize, 0);
}

void DecodeLzh(const std::uint8_t* in, std::size_t inSize, int windowBits, std::uint64_t outSize,
               const std::function<void(const std::uint8_t*, std::size_t)>& sink)
{
    // The last 64 KiB stay in front of each piece as the window of the next.
    constexpr std::size_t History = std::size_t{1} << 16, Piece = std::size_t{1} << 20;
    // The extra MaxMatch + 8 bytes take a match that runs past stop, with room for the 8-byte
    // copy.
    std::vector<std::uint8_t> buf(History + Piece + MaxMatch + 8);
    Stream stream(in, inSize, windowBits);
    stream.setSize(outSize);
    std::size_t pos = 0;
    std::uint64_t base = 0;
    while (stream.remaining() > 0) {
        const std::size_t start = pos;
        pos = stream.decode(buf.data(), pos, History + Piece, buf.size(), base);
        // The sink gets only the bytes this call added.
        sink(buf.data() + start, pos - start);
        // For example, pos 1,114,200 moves its last 65,536 bytes to the front, base grows by
        // 1,048,664 and pos becomes 65,536.
        if (pos > History) {
            std::memmove(buf.data(), buf.data() + pos - History, History);
            base += pos - History;
            pos = History;
        }
    }
}

} // namespace costrel::lha
