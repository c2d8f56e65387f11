#pragma once

// Packing a table with its progress told: a pack of a large table takes seconds, and the window that
// runs it paints between the calls.

#include <QString>

#include <cstdint>
#include <functional>

namespace costrel::dbf {

// Records of the pass done of total. The pack does not stop halfway: what it returns is ignored.
using PassProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// packTable (table.h), telling its progress every few thousand records.
void packTable(const QString& folder, const QString& name, const PassProgress& progress);

} // namespace costrel::dbf
