#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::exchange {

// The record of each key of a live table, for a merge that looks up every restored record: eight
// bytes a record whatever the table's records hold. A slot keeps 32 bits of the key's hash and the
// record number, not the key; a record whose hash matches is confirmed by reading its own key from
// the table (keyOf), which the merge reads next anyway.
class LiveKeyIndex {
public:
    // Reads record recno's key from the table.
    using KeyOf = std::function<std::int64_t(int recno)>;

    // Room for about `expected` keys before the index first grows.
    LiveKeyIndex(std::size_t expected, KeyOf keyOf);

    // Records a key's record; a key already there keeps its first record. Record numbers from 1.
    // Returns whether the key was new.
    bool add(std::int64_t key, int recno);
    // The record of a key; 0 when the key is not there.
    int find(std::int64_t key) const;
    std::size_t size() const { return size_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t recno = 0; // 0: empty
    };

    std::size_t home(std::uint32_t hash) const;
    // The slot of a key, or the empty slot where it would go.
    std::size_t slotOf(std::int64_t key, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    KeyOf keyOf_;
};

} // namespace costrel::exchange
