// Reads the input as an archive: lists it, decodes every entry and extracts it into a scratch folder.
#include "command_line.h"
#include "platform/lha/lh5_decoder.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    costrel::fuzz::readCommandLine(*argc, *argv,
                                   "Reads each input as an archive, lists it, decodes and extracts every "
                                   "entry; any failure but an\nLhaError is a fault.");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace costrel::lha;
    // The bare stream too, with an output size taken from the first bytes.
    if (size >= 3) {
        static const int windows[] = {12, 13, 15, 16};
        std::vector<std::uint8_t> out(((data[0] << 8) | data[1]) + 1);
        try {
            DecodeLzh(data + 3, size - 3, windows[data[2] % 4], out.data(), out.size());
        } catch (const LhaError&) {
        }
    }
    QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("input.lzh"));
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    f.close();
    try {
        LhaReader reader(archive);
        std::uint64_t total = 0;
        for (const LhaEntry& e : reader.entries())
            total += e.originalSize;
        // Sizes are the header's word; keep the run's memory bounded.
        if (total > (64u << 20))
            return 0;
        for (const LhaEntry& e : reader.entries())
            reader.contents(e);
        const QString target = scratch.filePath(QStringLiteral("out"));
        QDir().mkpath(target);
        reader.extractAll(target);
    } catch (const LhaError&) {
    }
    return 0;
}
