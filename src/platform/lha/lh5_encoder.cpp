#include "platform/lha/lh5_encoder.h"

#include "platform/lha/bit_writer.h"
#include "platform/lha/huffman_code.h"
#include "platform/lha/lh5_format.h"
#include "platform/os/work_aside.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

namespace costrel::lha {

// Named rather than anonymous: Lh5Stream::Impl, which the header declares, holds these types.
namespace encoding {

constexpr MethodShape Shape = ShapeForWindow(13);
constexpr std::uint32_t WindowSize = 1u << Shape.windowBits;
constexpr std::uint32_t WindowMask = WindowSize - 1;
constexpr int HashBits = 15;
// A three-byte match further back than this costs more than three literals.
constexpr std::uint32_t FarShortMatch = 4096;
// With a match this long at the position before, a longer one is searched for among a quarter of the
// candidates: it seldom pays for the whole chain.
constexpr int GoodMatch = 8;

struct Token {
    std::uint16_t code;     // literal byte, or 256 + length - 3
    std::uint16_t position; // distance - 1, for matches
};

int BitLength(unsigned v)
{
    return v == 0 ? 0 : 32 - std::countl_zero(v);
}

// Input is taken a piece at a time into a buffer that keeps the last window's bytes for matches;
// whenever the buffer fills, it slides down by a multiple of the window, so that the chains' positions
// only need the same amount taken off. The output is the same as for the whole input at once.
class Encoder {
public:
    Encoder(const Lh5Effort& effort, std::vector<std::uint8_t>& out)
        : effort_(effort), head_(std::size_t{1} << HashBits, 0), prev_(WindowSize, 0), bits_(out)
    {
        blockTokens_ = static_cast<std::size_t>(std::clamp(effort.blockCodes, 1, 0xFFFF));
        tokens_.reserve(blockTokens_);
        buffer_.resize(BufferSize);
        d_ = buffer_.data();
    }

    // Adds input; what is certain is encoded at once.
    void feed(const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            if (n_ == buffer_.size())
                slide();
            const std::size_t k = std::min(size, buffer_.size() - n_);
            std::memcpy(buffer_.data() + n_, data, k);
            n_ += k;
            data += k;
            size -= k;
            encode(false);
        }
    }

    // Encodes the rest and the last block; returns the stream's length in bits, before the padding
    // of its last byte.
    std::uint64_t finish()
    {
        encode(true);
        if (pending_)
            emitLiteral(d_[p_ - 1]);
        pending_ = false;
        if (!tokens_.empty())
            sendBlock();
        const std::uint64_t bits = bits_.bitCount();
        bits_.flush();
        return bits;
    }

private:
    // The window, one block of input and room for the longest match and the lazy step after it.
    static constexpr std::size_t Lookahead = MaxMatch + 2;
    static constexpr std::size_t BufferSize = 2 * WindowSize + (std::size_t{1} << 18) + Lookahead;

    void slide()
    {
        // Keep the window behind p_ and the byte before it (a literal that waits for the lazy step).
        const std::size_t keepFrom = p_ > WindowSize + 1 ? p_ - WindowSize - 1 : 0;
        const std::size_t shift = keepFrom / WindowSize * WindowSize;
        if (shift == 0)
            return;
        std::memmove(buffer_.data(), buffer_.data() + shift, n_ - shift);
        n_ -= shift;
        p_ -= shift;
        const auto down = [shift](std::uint32_t& v) {
            v = v > shift ? v - static_cast<std::uint32_t>(shift) : 0;
        };
        std::for_each(head_.begin(), head_.end(), down);
        std::for_each(prev_.begin(), prev_.end(), down);
    }

    // Encodes the positions whose matches can no longer change with more input (all at the end).
    void encode(bool last)
    {
        std::size_t p = p_;
        const std::size_t stop = last ? n_ : (n_ > Lookahead ? n_ - Lookahead : 0);
        while (p < stop) {
            int curLen = 0;
            std::uint32_t curDist = 0;
            // Hashed once for the search and the chains alike.
            const std::uint32_t h = p + MinMatch <= n_ ? hash(p) : 0;
            if (prevLen_ < effort_.lazyBelow)
                findMatch(p, h, prevLen_, curLen, curDist);
            insertHashed(p, h);
            if (prevLen_ >= MinMatch && curLen <= prevLen_) {
                emitMatch(prevLen_, prevDist_);
                const std::size_t end = p - 1 + prevLen_;
                // Inside a long match only its last positions go into the chains: the ones before
                // them would mostly repeat candidates the chains hold already.
                std::size_t from = p + 1;
                if (effort_.insertBelow > 0 && prevLen_ >= effort_.insertBelow)
                    from = std::max(from, end - std::min<std::size_t>(end - from, 8));
                for (std::size_t q = from; q < end; ++q)
                    insert(q);
                p = end;
                prevLen_ = 0;
                pending_ = false;
            } else {
                if (pending_)
                    emitLiteral(d_[p - 1]);
                pending_ = true;
                prevLen_ = curLen;
                prevDist_ = curDist;
                ++p;
            }
        }
        p_ = p;
    }

    std::uint32_t hash(std::size_t p) const
    {
        const std::uint32_t v = d_[p] | (d_[p + 1] << 8) | (d_[p + 2] << 16);
        return (v * 2654435761u) >> (32 - HashBits);
    }

    // Inside a run of one byte only the run's start is kept in the chains: the run itself is found at
    // distance 1, and long runs would otherwise fill the chains with useless candidates.
    bool insideRun(std::size_t p) const
    {
        return p > 0 && p + 3 <= n_ && d_[p - 1] == d_[p] && d_[p] == d_[p + 1] && d_[p] == d_[p + 2];
    }

    void insert(std::size_t p)
    {
        if (p + MinMatch <= n_)
            insertHashed(p, hash(p));
    }

    // h: hash(p), or anything when fewer than MinMatch bytes are left at p.
    void insertHashed(std::size_t p, std::uint32_t h)
    {
        if (p + MinMatch > n_ || insideRun(p))
            return;
        prev_[p & WindowMask] = head_[h];
        head_[h] = static_cast<std::uint32_t>(p + 1);
    }

    std::uint16_t load16(std::size_t at) const
    {
        std::uint16_t v;
        std::memcpy(&v, d_ + at, 2);
        return v;
    }

    int matchLength(std::size_t a, std::size_t b, int maxLen) const
    {
        int len = 0;
        while (len + 8 <= maxLen) {
            std::uint64_t x, y;
            std::memcpy(&x, d_ + a + len, 8);
            std::memcpy(&y, d_ + b + len, 8);
            if (x != y)
                return len + std::countr_zero(x ^ y) / 8;
            len += 8;
        }
        while (len < maxLen && d_[a + len] == d_[b + len])
            ++len;
        return len;
    }

    // The longest match at p (whose hash is h) that is longer than shorter (0 when none is).
    void findMatch(std::size_t p, std::uint32_t h, int shorter, int& bestLen, std::uint32_t& bestDist) const
    {
        bestLen = 0;
        const int maxLen = static_cast<int>(std::min<std::size_t>(MaxMatch, n_ - p));
        if (maxLen < MinMatch)
            return;
        int best = std::max(shorter, MinMatch - 1);
        if (best >= maxLen)
            return;
        const std::size_t limit = p > WindowSize ? p - WindowSize : 0;
        if (p > 0 && d_[p - 1] == d_[p] && best < maxLen) {
            const int len = matchLength(p - 1, p, maxLen);
            if (len > best) {
                best = bestLen = len;
                bestDist = 1;
                if (len >= effort_.niceLength || len >= maxLen)
                    return;
            }
        }
        int chain = shorter >= GoodMatch ? effort_.maxChain / 4 : effort_.maxChain;
        std::uint32_t cand = head_[h];
        while (cand != 0 && chain-- > 0) {
            const std::size_t c = cand - 1;
            if (c < limit || c >= p)
                break;
            // The two bytes that would make the match longer than the best, then the first two.
            if (load16(c + best - 1) == load16(p + best - 1) && load16(c) == load16(p)) {
                const int len = matchLength(c, p, maxLen);
                if (len > best && !(len == MinMatch && p - c > FarShortMatch)) {
                    best = len;
                    bestLen = len;
                    bestDist = static_cast<std::uint32_t>(p - c);
                    if (len >= effort_.niceLength || len >= maxLen)
                        break;
                }
            }
            cand = prev_[c & WindowMask];
        }
    }

    void emitLiteral(std::uint8_t byte)
    {
        tokens_.push_back({byte, 0});
        if (tokens_.size() == blockTokens_)
            sendBlock();
    }

    void emitMatch(int len, std::uint32_t dist)
    {
        tokens_.push_back(
            {static_cast<std::uint16_t>(256 + len - MinMatch), static_cast<std::uint16_t>(dist - 1)});
        if (tokens_.size() == blockTokens_)
            sendBlock();
    }

    static int usedSymbol(const std::vector<std::uint32_t>& freq, int& count)
    {
        count = 0;
        int symbol = 0;
        for (std::size_t i = 0; i < freq.size(); ++i)
            if (freq[i]) {
                ++count;
                symbol = static_cast<int>(i);
            }
        return symbol;
    }

    // Walks the literal/length code lengths as they are sent: zero runs become the codes 0 to 2.
    template <typename Emit>
    static void walkCharLengths(const std::vector<std::uint8_t>& len, int n, Emit&& emit)
    {
        int i = 0;
        while (i < n) {
            const int k = len[i++];
            if (k != 0) {
                emit(k + 2, 0, 0);
                continue;
            }
            int run = 1;
            while (i < n && len[i] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int r = 0; r < run; ++r)
                    emit(0, 0, 0);
            } else if (run <= 18) {
                emit(1, 4, run - 3);
            } else if (run == 19) {
                emit(0, 0, 0);
                emit(1, 4, 15);
            } else {
                emit(2, CharCountBits, run - 20);
            }
        }
    }

    void writeLengths(const std::vector<std::uint8_t>& len, int countBits, int special)
    {
        int n = static_cast<int>(len.size());
        while (n > 0 && len[n - 1] == 0)
            --n;
        bits_.put(countBits, n);
        int i = 0;
        while (i < n) {
            const int k = len[i++];
            if (k <= 6)
                bits_.put(3, k);
            else
                bits_.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                int zeros = 0;
                while (zeros < 3 && i < n && len[i] == 0) {
                    ++i;
                    ++zeros;
                }
                bits_.put(2, zeros);
            }
        }
    }

    void sendBlock()
    {
        std::vector<std::uint32_t> cFreq(CharCodes, 0), pFreq(Shape.positionCodes, 0);
        for (const Token& t : tokens_) {
            ++cFreq[t.code];
            if (t.code >= 256)
                ++pFreq[BitLength(t.position)];
        }
        bits_.put(16, static_cast<std::uint32_t>(tokens_.size()));

        int cUsed = 0;
        const int cSymbol = usedSymbol(cFreq, cUsed);
        std::vector<std::uint8_t> cLen(CharCodes, 0);
        std::vector<std::uint16_t> cCode(CharCodes, 0);
        if (cUsed >= 2) {
            cLen = CodeLengths(cFreq, MaxCodeLength);
            cCode = CanonicalCodes(cLen);
            int n = CharCodes;
            while (n > 0 && cLen[n - 1] == 0)
                --n;
            std::vector<std::uint32_t> tFreq(LengthCodes, 0);
            walkCharLengths(cLen, n, [&](int sym, int, int) { ++tFreq[sym]; });
            int tUsed = 0;
            const int tSymbol = usedSymbol(tFreq, tUsed);
            std::vector<std::uint8_t> tLen(LengthCodes, 0);
            std::vector<std::uint16_t> tCode(LengthCodes, 0);
            if (tUsed >= 2) {
                tLen = CodeLengths(tFreq, MaxCodeLength);
                tCode = CanonicalCodes(tLen);
                writeLengths(tLen, LengthCountBits, 3);
            } else {
                bits_.put(LengthCountBits, 0);
                bits_.put(LengthCountBits, tSymbol);
            }
            bits_.put(CharCountBits, n);
            walkCharLengths(cLen, n, [&](int sym, int extraBits, int extra) {
                bits_.put(tLen[sym], tCode[sym]);
                if (extraBits)
                    bits_.put(extraBits, extra);
            });
        } else {
            bits_.put(LengthCountBits, 0);
            bits_.put(LengthCountBits, 0);
            bits_.put(CharCountBits, 0);
            bits_.put(CharCountBits, cSymbol);
        }

        int pUsed = 0;
        const int pSymbol = usedSymbol(pFreq, pUsed);
        std::vector<std::uint8_t> pLen(Shape.positionCodes, 0);
        std::vector<std::uint16_t> pCode(Shape.positionCodes, 0);
        if (pUsed >= 2) {
            pLen = CodeLengths(pFreq, MaxCodeLength);
            pCode = CanonicalCodes(pLen);
            writeLengths(pLen, Shape.positionCountBits, -1);
        } else {
            bits_.put(Shape.positionCountBits, 0);
            bits_.put(Shape.positionCountBits, pSymbol);
        }

        for (const Token& t : tokens_) {
            bits_.put(cLen[t.code], cCode[t.code]);
            if (t.code >= 256) {
                const int j = BitLength(t.position);
                bits_.put(pLen[j], pCode[j]);
                if (j > 1)
                    bits_.put(j - 1, t.position - (1u << (j - 1)));
            }
        }
        tokens_.clear();
    }

    std::vector<std::uint8_t> buffer_;
    const std::uint8_t* d_ = nullptr;
    std::size_t n_ = 0; // bytes in the buffer
    std::size_t p_ = 0; // next position to encode
    int prevLen_ = 0;   // the match found at p_ - 1, waiting for the lazy step
    std::uint32_t prevDist_ = 0;
    bool pending_ = false;
    Lh5Effort effort_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;
    std::vector<Token> tokens_;
    std::size_t blockTokens_ = 0;
    BitWriter bits_;
};

} // namespace encoding

using namespace encoding;

std::vector<std::uint8_t> CompressLh5(const std::uint8_t* data, std::size_t size, const Lh5Effort& effort)
{
    std::vector<std::uint8_t> out;
    out.reserve(size / 2 + 64);
    if (size == 0)
        return out;
    Encoder encoder(effort, out);
    encoder.feed(data, size);
    encoder.finish();
    return out;
}

namespace encoding {

// One segment's blocks: a bit stream that the next segment's blocks continue.
struct Segment {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bits = 0;
};

Segment EncodeSegment(const std::vector<std::uint8_t>& input, const Lh5Effort& effort)
{
    Segment s;
    s.bytes.reserve(input.size() / 2 + 64);
    Encoder encoder(effort, s.bytes);
    encoder.feed(input.data(), input.size());
    s.bits = encoder.finish();
    return s;
}

// A segment being encoded on a thread of its own, and what it will hand back.
struct RunningSegment {
    Segment encoded;
    os::AsideTask task; // last: destroyed first, it waits for the encoding
};

} // namespace encoding

// Input is cut into segments, each encoded on a thread of its own with fresh match state (no match
// reaches back across a segment's start); the segments' blocks are joined bit by bit in order, one
// stream. Only a few segments are in flight, so memory stays bounded.
struct Lh5Stream::Impl {
    Lh5Effort effort;
    std::unique_ptr<Encoder> single; // without segments: one encoder for the whole stream
    std::function<void()> waiting;
    std::size_t inFlight = 1;
    std::vector<std::uint8_t> gathering;
    std::deque<std::unique_ptr<RunningSegment>> running;
    std::vector<std::uint8_t> out;
    std::uint64_t acc = 0;
    unsigned accBits = 0;

    void submit()
    {
        if (gathering.empty())
            return;
        auto input = std::make_shared<std::vector<std::uint8_t>>(std::move(gathering));
        gathering = {};
        gathering.reserve(effort.segmentBytes);
        if (inFlight <= 1) {
            join(EncodeSegment(*input, effort));
            return;
        }
        auto segment = std::make_unique<RunningSegment>();
        RunningSegment& started = *segment;
        running.push_back(std::move(segment));
        started.task.start([&started, input, e = effort] { started.encoded = EncodeSegment(*input, e); });
        while (running.size() >= inFlight)
            joinFirst();
    }

    void joinFirst()
    {
        const std::unique_ptr<RunningSegment> first = std::move(running.front());
        running.pop_front();
        first->task.await(waiting);
        join(first->encoded);
    }

    void put(unsigned n, std::uint32_t value)
    {
        acc = (acc << n) | value;
        accBits += n;
        while (accBits >= 8) {
            accBits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> accBits));
        }
    }

    void join(const Segment& s)
    {
        const std::size_t whole = static_cast<std::size_t>(s.bits / 8);
        const unsigned rest = static_cast<unsigned>(s.bits % 8);
        if (accBits == 0)
            out.insert(out.end(), s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(whole));
        else
            for (std::size_t i = 0; i < whole; ++i)
                put(8, s.bytes[i]);
        if (rest)
            put(rest, s.bytes[whole] >> (8 - rest));
    }

    void finish()
    {
        submit();
        while (!running.empty())
            joinFirst();
        if (accBits > 0)
            out.push_back(static_cast<std::uint8_t>(acc << (8 - accBits)));
        accBits = 0;
    }
};

Lh5Stream::Lh5Stream(Sink sink, const Lh5Effort& effort, int threads)
    : d_(std::make_unique<Impl>()), sink_(std::move(sink))
{
    d_->effort = effort;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    d_->inFlight = threads > 0 ? static_cast<std::size_t>(threads) : cores;
    if (effort.segmentBytes == 0)
        d_->single = std::make_unique<Encoder>(effort, d_->out);
    else
        d_->gathering.reserve(effort.segmentBytes);
}

// A failed write may leave segments running: each waits for its encoding as it goes.
Lh5Stream::~Lh5Stream() = default;

void Lh5Stream::setWaiting(std::function<void()> waiting)
{
    d_->waiting = std::move(waiting);
}

void Lh5Stream::feed(const std::uint8_t* data, std::size_t size)
{
    if (d_->single) {
        d_->single->feed(data, size);
        drain(false);
        return;
    }
    const std::size_t segment = d_->effort.segmentBytes;
    while (size > 0) {
        const std::size_t k = std::min(size, segment - d_->gathering.size());
        d_->gathering.insert(d_->gathering.end(), data, data + k);
        data += k;
        size -= k;
        if (d_->gathering.size() == segment)
            d_->submit();
        drain(false);
    }
}

void Lh5Stream::finish()
{
    if (d_->single)
        d_->single->finish();
    else
        d_->finish();
    drain(true);
}

void Lh5Stream::drain(bool all)
{
    if (d_->out.empty() || (!all && d_->out.size() < (std::size_t{1} << 16)))
        return;
    written_ += d_->out.size();
    sink_(d_->out.data(), d_->out.size());
    d_->out.clear();
}

} // namespace costrel::lha
