#include "exchange/live_key_index.h"

#include <utility>

namespace costrel::exchange {

namespace {

// 32 well-mixed bits of a key (the finaliser of splitmix64).
std::uint32_t HashOf(std::int64_t key)
{
    auto x = static_cast<std::uint64_t>(key);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<std::uint32_t>(x >> 32);
}

// Slots for n keys at most three quarters full.
std::size_t SlotsFor(std::size_t n)
{
    return n + n / 3 + 16;
}

} // namespace

LiveKeyIndex::LiveKeyIndex(std::size_t expected, KeyOf keyOf)
    : slots_(SlotsFor(expected)), keyOf_(std::move(keyOf))
{
}

std::size_t LiveKeyIndex::home(std::uint32_t hash) const
{
    // The hash scaled to the table: no division, and a slot's position follows from its hash alone, so
    // the index grows without reading any key again.
    return static_cast<std::size_t>((std::uint64_t(hash) * slots_.size()) >> 32);
}

std::size_t LiveKeyIndex::slotOf(std::int64_t key, std::uint32_t hash) const
{
    std::size_t at = home(hash);
    for (;;) {
        const Slot& slot = slots_[at];
        if (slot.recno == 0 || (slot.hash == hash && keyOf_(slot.recno) == key))
            return at;
        if (++at == slots_.size())
            at = 0;
    }
}

bool LiveKeyIndex::add(std::int64_t key, int recno)
{
    const std::uint32_t hash = HashOf(key);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.recno != 0)
        return false;
    slot = {hash, recno};
    if (++size_ * 4 > slots_.size() * 3)
        grow();
    return true;
}

int LiveKeyIndex::find(std::int64_t key) const
{
    return slots_[slotOf(key, HashOf(key))].recno;
}

void LiveKeyIndex::grow()
{
    std::vector<Slot> old(SlotsFor(slots_.size() * 2));
    std::swap(old, slots_);
    for (const Slot& slot : old) {
        if (slot.recno == 0)
            continue;
        std::size_t at = home(slot.hash);
        while (slots_[at].recno != 0)
            if (++at == slots_.size())
                at = 0;
        slots_[at] = slot;
    }
}

} // namespace costrel::exchange
