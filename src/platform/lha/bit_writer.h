#pragma once

#include <cstdint>
#include <vector>

namespace costrel::lha {

// Appends bits to a byte vector, most significant bit first.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // n is 0 to 32; value holds exactly n bits.
    void put(unsigned n, std::uint32_t value)
    {
        acc_ = (acc_ << n) | value;
        bits_ += n;
        if (bits_ >= 32) {
            bits_ -= 32;
            const auto w = static_cast<std::uint32_t>(acc_ >> bits_);
            const std::uint8_t b[4] = {std::uint8_t(w >> 24), std::uint8_t(w >> 16), std::uint8_t(w >> 8),
                                       std::uint8_t(w)};
            out_.insert(out_.end(), b, b + 4);
        }
    }

    // Bits put so far.
    std::uint64_t bitCount() const { return std::uint64_t(out_.size()) * 8 + bits_; }

    // Writes the bits still held, the last byte padded with zero bits.
    void flush()
    {
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(std::uint8_t(acc_ >> bits_));
        }
        if (bits_ > 0) {
            out_.push_back(std::uint8_t(acc_ << (8 - bits_)));
            bits_ = 0;
        }
        acc_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned bits_ = 0;
};

} // namespace costrel::lha
