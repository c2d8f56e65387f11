#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace costrel::lha {

// How hard the match search tries; the defaults are what the archive writer uses.
struct Lh5Effort {
    int maxChain = 512;     // candidates tried per position
    int lazyBelow = 256;    // a match this long is taken without looking one byte further
    int niceLength = 256;   // a match this long ends the search
    int blockCodes = 12288; // codes per block (at most 65535), each block with its own code tables
};

// The lh5 stream (8 KiB window) of size bytes of data: blocks of matches and literals, each with its
// own static Huffman codes. An empty input gives an empty stream.
std::vector<std::uint8_t> CompressLh5(const std::uint8_t* data, std::size_t size,
                                      const Lh5Effort& effort = {});

} // namespace costrel::lha
