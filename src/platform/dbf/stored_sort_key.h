#pragma once

#include "platform/dbf/field.h"

#include <string>
#include <string_view>

namespace costrel::dbf {

class CodePage;
class Table;

// How a tag of a table keys a record as stored: the key order(tag) compares for it, built from the
// record's bytes as a block pass hands them over. A scan that picks records keys them as it meets
// them, so that putting its picks in the tag's order (Table::inTagOrder with keys) reads none of them
// again. Safe on several threads at once; valid while the table keeps its structure.
class StoredSortKey {
public:
    // TagNotFound when the table has no such tag; InvalidDefinition when its expression names no field.
    StoredSortKey(Table& table, std::string_view tag);

    // Bytes of every key.
    int width() const { return width_; }
    // Appends the key of a stored record (its deletion flag at byte 0).
    void append(std::string& out, const char* record) const;

private:
    FieldDef field_;
    int offset_ = 0;
    int width_ = 0;
    bool upper_ = false;
    bool descending_ = false;
    const CodePage* codePage_ = nullptr;
};

} // namespace costrel::dbf
