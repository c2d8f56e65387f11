// Copies of many fields' stored bytes between two tables' record buffers, planned once.

#include "platform/dbf/field_decode.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"

#include <algorithm>
#include <cstring>

namespace costrel::dbf {

// Each pair is (field of this table, field of `from`); both are checked, and only character,
// numeric and logical fields alike in type, width and decimals pass, others throwing
// InvalidDefinition. Numeric and logical targets are listed so copyStored() can repair their bytes
// after the copy.
Table::StoredCopyPlan Table::planStoredCopy(const Table& from,
                                            const std::vector<std::pair<int, int>>& fields) const
{
    StoredCopyPlan plan;
    std::vector<StoredCopyPlan::Range> ranges;
    for (const auto& [to, source] : fields) {
        d->checkField(to);
        from.d->checkField(source);
        const FieldDef& f = d->header.fields[to];
        const FieldDef& g = from.d->header.fields[source];
        const bool plain =
            f.type == FieldType::Character || f.type == FieldType::Numeric || f.type == FieldType::Logical;
        if (!plain || f.type != g.type || f.width != g.width || f.decimals != g.decimals)
            throw DbfError(ErrorCode::InvalidDefinition,
                           QStringLiteral("%1 cannot take the stored value of %2")
                               .arg(QString::fromStdString(f.name), QString::fromStdString(g.name)));
        ranges.push_back({from.d->header.offsets[source], d->header.offsets[to], f.width});
        if (f.type == FieldType::Numeric)
            plan.numbers.push_back(to);
        else if (f.type == FieldType::Logical)
            plan.logicals.push_back(to);
    }
    // Fields next to each other in both records are copied as one range.
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.to < b.to; });
    // Sorted by target offset, a range joins the previous one when both its target and its source
    // follow on: targets 10+5 and 15+3 with sources 40 and 45 become one 8-byte range from 40 to
    // 10.
    for (const auto& r : ranges) {
        if (!plan.ranges.empty()) {
            auto& last = plan.ranges.back();
            if (last.to + last.length == r.to && last.from + last.length == r.from) {
                last.length += r.length;
                continue;
            }
        }
        plan.ranges.push_back(r);
    }
    return plan;
}

// Uses the offsets taken when the plan was made, so both tables must keep the structure they had
// then.
void Table::copyStored(const Table& from, const StoredCopyPlan& plan)
{
    d->requireOpen();
    from.d->requireOpen();
    const char* source = from.d->bytes();
    char* target = d->writable();
    for (const auto& r : plan.ranges)
        std::memcpy(target + r.to, source + r.from, static_cast<size_t>(r.length));
    // After the raw copy, a numeric field whose bytes do not decode is set to 0; one that decodes
    // is left as copied.
    for (int field : plan.numbers) {
        const FieldDef& f = d->header.fields[field];
        double number = 0;
        std::int64_t integer = 0;
        if (!decodeNumericIn(target, d->header.offsets[field], f.width, f.decimals, number, integer))
            setInteger(field, 0);
    }
    for (int field : plan.logicals) {
        // A blank or '?' logical byte becomes 'F'; every other byte stays as copied.
        const char c = target[d->header.offsets[field]];
        if (c == ' ' || c == '?')
            target[d->header.offsets[field]] = 'F';
    }
}

} // namespace costrel::dbf
