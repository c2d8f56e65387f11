#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace costrel::lha {

// How hard the match search tries; the defaults are what the archive writer uses. On table files a
// longer search (512, 256, 256, every position hashed, one stream) gives an archive about 8% smaller
// for 1.7 times the processor time, and 128 candidates with the lazy step below 32 one about 2%
// smaller for a quarter more; `bench_backup --tradeoffs` prints the choices.
struct Lh5Effort {
    int maxChain = 32;      // candidates tried per position
    int lazyBelow = 16;     // a match this long is taken without looking one byte further
    int niceLength = 128;   // a match this long ends the search
    int blockCodes = 12288; // codes per block (at most 65535), each block with its own code tables
    int insertBelow = 16;   // a match this long has only its last 8 positions hashed (0: all)
    // Lh5Stream's segments (see there); 0: one stream, every match free to reach a window back.
    std::size_t segmentBytes = std::size_t{1} << 20;
};

// The lh5 stream (8 KiB window) of size bytes of data: blocks of matches and literals, each with its
// own static Huffman codes. An empty input gives an empty stream.
std::vector<std::uint8_t> CompressLh5(const std::uint8_t* data, std::size_t size,
                                      const Lh5Effort& effort = {});

// An lh5 stream made a piece at a time, in bounded memory: the input is fed in pieces of any size
// and the output goes to the sink as it is made. Input longer than a segment (effort.segmentBytes) is
// encoded as segments on up to `threads` threads (0: one per core), each segment's matches starting
// afresh, so that the stream is the same whatever the number of threads.
class Lh5Stream {
public:
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;
    explicit Lh5Stream(Sink sink, const Lh5Effort& effort = {}, int threads = 0);
    ~Lh5Stream();
    Lh5Stream(const Lh5Stream&) = delete;
    Lh5Stream& operator=(const Lh5Stream&) = delete;

    // Called every few milliseconds while the stream waits for a segment's thread, so that
    // a caller can keep its window painting; what it throws ends the stream.
    void setWaiting(std::function<void()> waiting);

    void feed(const std::uint8_t* data, std::size_t size);
    // Ends the stream; nothing may be fed afterwards.
    void finish();
    // Bytes given to the sink so far.
    std::uint64_t written() const { return written_; }

private:
    void drain(bool all);
    struct Impl;
    std::unique_ptr<Impl> d_;
    Sink sink_;
    std::uint64_t written_ = 0;
};

} // namespace costrel::lha
