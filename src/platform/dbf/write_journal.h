#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace costrel::dbf {

// Which records of which file this process wrote, by the change counter each write left. An
// in-memory index over a table catches up by re-reading only the records written since it last
// looked, when the journal accounts for every step of the counter in between; a gap (another
// process, a pack, a repair, or entries that aged out) means it must rescan.
class WriteJournal {
public:
    // Called by the table layer after each write, deletion flag and append of a record.
    static void note(const QString& path, std::uint32_t counterAfter, int recno);
    // The records written in (from, to], in counter order, when the journal holds every counter value
    // of that range for path; nullopt otherwise.
    static std::optional<std::vector<int>> writtenBetween(const QString& path, std::uint32_t from,
                                                          std::uint32_t to);
};

} // namespace costrel::dbf
