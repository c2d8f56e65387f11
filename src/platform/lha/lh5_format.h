#pragma once

namespace costrel::lha {

// Shared constants of the lh4 to lh7 stream: literals and match lengths share one code, positions
// have their own, and the code lengths of the former are sent with a third code.
constexpr int MinMatch = 3;
constexpr int MaxMatch = 256;
constexpr int CharCodes = 256 + MaxMatch - MinMatch + 1; // 510
constexpr int LengthCodes = 19;                          // code lengths 0..16 plus three zero-run codes
constexpr int MaxCodeLength = 16;
constexpr int CharCountBits = 9;
constexpr int LengthCountBits = 5;

// Per method: the window is 1 << windowBits bytes; positions are coded by their bit length.
struct MethodShape {
    int windowBits;
    int positionCodes; // windowBits + 1; the 4 KiB window uses the 8 KiB window's codes
    int positionCountBits;
};

constexpr MethodShape ShapeForWindow(int windowBits)
{
    return {windowBits, (windowBits < 13 ? 13 : windowBits) + 1, windowBits <= 13 ? 4 : 5};
}

} // namespace costrel::lha
