/*
 * Decides which side files of a table may keep their contents over one in-place change, and
 * restamps them at its end. The constructor keeps each side file whose head matches the table's
 * state and whose "derived from" names all resolve, and gathers their byte ranges. Then before()
 * and after() compare those bytes of each rewritten record, and ownWrite() follows the chain of
 * this process's own writes. Finally restamp() checks the counter and count against the start and
 * restamps the side files still intact.
 */
#include "platform/dbf/side_file_carry.h"

#include "platform/dbf/table_paths.h"

#include <QFileInfo>

#include <cstring>
#include <string_view>

namespace costrel::dbf {

namespace {

// The byte ranges of a record that a side file names in its "derived from" section; nullopt when it
// names a field the table does not have.
std::optional<std::vector<SideFileCarry::Range>> carriedRangesOf(std::string_view names,
                                                                 const TableHeader& header)
{
    // The section is a run of NUL-terminated names, so "A\0B\0" gives two ranges; a last name
    // without its NUL, or any field the table lacks, rejects the whole section.
    std::vector<SideFileCarry::Range> ranges;
    while (!names.empty()) {
        const std::size_t end = names.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = names.substr(0, end);
        names.remove_prefix(end + 1);
        if (name == deletionFlags) {
            ranges.push_back({0, 1});
            continue;
        }
        const int field = fieldIndex(header, name);
        if (field < 0)
            return std::nullopt;
        ranges.push_back({header.offsets[std::size_t(field)], header.fields[std::size_t(field)].width});
    }
    return ranges;
}

} // namespace

SideFileCarry::SideFileCarry(const QString& tablePath, const TableHeader& header, const TableState& now)
    : tablePath_(tablePath), start_(now), lastOwn_(now.stamp), kept_(std::size_t(header.recordLength), '\0')
{
    // A state whose count differs from the header's collects no files, so carries() is then false.
    if (now.count != static_cast<int>(header.recordCount))
        return;
    for (const QString& extension : {sideIndexExtension, sideOrderExtension}) {
        const QString path = companionPath(tablePath, extension);
        if (!QFileInfo::exists(path))
            continue;
        const SideFileReader side(path, tablePath, now);
        const std::optional<std::string_view> names = side.section(derivedFromSection);
        // Skipped when the section is absent, the side file is cut short, or its recorded state is
        // not the table's now.
        if (!names || side.cut() || side.state() != now)
            continue;
        std::optional<std::vector<Range>> ranges = carriedRangesOf(*names, header);
        if (!ranges)
            continue;
        watched_.insert(watched_.end(), ranges->begin(), ranges->end());
        files_.push_back({path, std::move(*ranges), true});
    }
}

bool SideFileCarry::hasSideFiles(const QString& tablePath)
{
    for (const QString& extension : {sideIndexExtension, sideOrderExtension})
        if (QFileInfo::exists(companionPath(tablePath, extension)))
            return true;
    return false;
}

bool SideFileCarry::carries() const
{
    if (!lastOwn_)
        return false;
    for (const Carried& file : files_)
        if (file.intact)
            return true;
    return false;
}

void SideFileCarry::before(const char* record)
{
    // kept_ holds the watched bytes of one record at a time, so before() and after() must be
    // paired for each record in turn.
    for (const Range& r : watched_)
        std::memcpy(kept_.data() + r.offset, record + r.offset, std::size_t(r.length));
}

void SideFileCarry::after(const char* record)
{
    for (Carried& file : files_)
        for (const Range& r : file.ranges)
            if (file.intact &&
                std::memcmp(kept_.data() + r.offset, record + r.offset, std::size_t(r.length)) != 0)
                file.intact = false;
}

void SideFileCarry::ownWrite(const FileStamp& before, const FileStamp& after)
{
    // Each own write must start from the stamp the previous one left, beginning with the stamp at
    // construction; a mismatch or a negative size empties lastOwn_ for good, and carries() is
    // false from then on.
    if (lastOwn_ && *lastOwn_ == before && after.size >= 0)
        lastOwn_ = after;
    else
        lastOwn_.reset();
}

int SideFileCarry::restamp(std::uint32_t counterBefore, const TableState& now)
{
    if (!carries() || counterBefore != start_.counter || now.count != start_.count)
        return 0;
    const std::uint32_t headerSum = tableHeaderSum(tablePath_);
    // The header read back must be the one just written: the same file, unchanged since.
    if (fileStamp(tablePath_) != now.stamp)
        return 0;
    int carried = 0;
    // A failing restamp of one file does not stop the others; only the successes are counted.
    for (const Carried& file : files_)
        if (file.intact && restampSideFile(file.path, start_, now, headerSum))
            ++carried;
    return carried;
}

} // namespace costrel::dbf
