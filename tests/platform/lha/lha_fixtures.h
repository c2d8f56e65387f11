#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

namespace costrel::test {

inline QByteArray RandomBytes(int size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

// Text, table-like records, zero runs and noise in turn, like a data folder's files.
inline QByteArray MixedBytes(int size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray out;
    out.reserve(size);
    int section = 0;
    while (out.size() < size) {
        switch (section++ % 4) {
        case 0:
            for (int i = 0; i < 300; ++i)
                out += QByteArray("Line ") + QByteArray::number(int(rng() % 1000)) +
                       " of the estimate, copper pipe\r\n";
            break;
        case 1:
            for (int i = 0; i < 400; ++i) {
                QByteArray record = QByteArray::number(int(rng() % 100000)).leftJustified(12, ' ');
                record += QByteArray("PARTS").leftJustified(40, ' ') +
                          QByteArray::number(rng() % 999).rightJustified(9);
                out += record;
            }
            break;
        case 2:
            out += QByteArray(int(rng() % 5000), '\0');
            break;
        default:
            out += RandomBytes(int(rng() % 3000), rng());
            break;
        }
    }
    out.truncate(size);
    return out;
}

} // namespace costrel::test
