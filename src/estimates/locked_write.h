#pragma once

#include "platform/dbf/table.h"

#include <type_traits>

namespace costrel::estimates {

// Reads one record under its lock, lets change set fields in the buffer and stores it. A change
// that returns bool stores the record only when it returns true; returns whether it was stored.
template <typename Change> bool WriteLocked(dbf::Table& file, int recno, Change&& change)
{
    bool store = true;
    file.lockRecord(recno);
    try {
        file.read(recno);
        if constexpr (std::is_same_v<std::invoke_result_t<Change>, bool>)
            store = change();
        else
            change();
        if (store)
            file.write();
    } catch (...) {
        file.unlockRecord(recno);
        throw;
    }
    file.unlockRecord(recno);
    return store;
}

} // namespace costrel::estimates
