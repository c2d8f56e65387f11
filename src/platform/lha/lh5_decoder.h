#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace costrel::lha {

// Decodes an lh4/lh5/lh6/lh7 stream (window of 1 << windowBits bytes: 12, 13, 15 or 16) into exactly
// outSize bytes at out. Throws LhaError when the stream is damaged or ends early.
void DecodeLzh(const std::uint8_t* in, std::size_t inSize, int windowBits, std::uint8_t* out,
               std::size_t outSize);

// The same in pieces of about a megabyte: sink gets consecutive parts of the outSize bytes.
void DecodeLzh(const std::uint8_t* in, std::size_t inSize, int windowBits, std::uint64_t outSize,
               const std::function<void(const std::uint8_t*, std::size_t)>& sink);

} // namespace costrel::lha
