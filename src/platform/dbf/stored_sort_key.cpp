/*
 * Resolves a tag's expression once to the single field it keys on, recording that field's
 * definition, offset and key width, the expression's upper-casing, the tag's descending flag and
 * the table's code page. append() then hands these, with the field's bytes in the record, to
 * appendSortKey.
 */
#include "platform/dbf/stored_sort_key.h"

#include "platform/dbf/table_impl.h"
#include "platform/dbf/tag_file.h"

namespace costrel::dbf {

StoredSortKey::StoredSortKey(Table& table, std::string_view tag)
{
    TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    const TagDef& def = tagNamed(t.tags, tag, t.path);
    const TagExpression e = parseTagExpression(def.expression, t.header.fields);
    field_ = t.header.fields[static_cast<size_t>(e.field)];
    offset_ = t.header.offsets[static_cast<size_t>(e.field)];
    width_ = sortKeyWidth(field_);
    upper_ = e.upper;
    descending_ = def.descending;
    codePage_ = t.codePage;
}

void StoredSortKey::append(std::string& out, const char* record) const
{
    appendSortKey(out, record + offset_, field_, upper_, descending_, *codePage_);
}

} // namespace costrel::dbf
