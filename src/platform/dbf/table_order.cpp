// Index tags: orders of record numbers built in memory from the tag definitions.

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace costrel::dbf {

namespace {

QString upperName(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUpper();
}

void appendNumberKey(std::string& out, bool blank, double v)
{
    std::uint64_t bits = 0;
    if (blank) {
        bits = 0; // below every number's key
    } else {
        if (v == 0)
            v = 0; // -0 sorts with 0
        std::memcpy(&bits, &v, 8);
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        if (bits == 0)
            bits = 1;
    }
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<char>(bits >> (8 * i)));
}

std::uint64_t prefixOf(const unsigned char* p, int width)
{
    if (width >= 8) {
        // One load: a key far from the last one costs a wait for memory, and a loop of byte loads
        // would let only a few such waits overlap.
        std::uint64_t v = 0;
        std::memcpy(&v, p, 8);
        return std::endian::native == std::endian::big ? v : __builtin_bswap64(v);
    }
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | (i < width ? p[i] : 0);
    return v;
}

} // namespace

const TagDef& tagNamed(const std::vector<TagDef>& tags, std::string_view tag, const QString& path)
{
    const QString name = upperName(tag);
    const TagDef* def = nullptr;
    for (const TagDef& t : tags)
        if (upperName(t.name) == name)
            def = &t;
    if (!def)
        throw DbfError(ErrorCode::TagNotFound, name + QStringLiteral(" of ") + path);
    return *def;
}

int sortKeyWidth(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Numeric:
        return 8;
    case FieldType::Logical:
        return 1;
    default:
        return field.width;
    }
}

void appendSortKey(std::string& out, const char* p, const FieldDef& field, bool upper, bool descending,
                   const CodePage& codePage)
{
    const size_t start = out.size();
    switch (field.type) {
    case FieldType::Numeric: {
        double v = 0;
        std::int64_t unused = 0;
        const bool blank = !decodeNumeric(p, field.width, field.decimals, v, unused);
        appendNumberKey(out, blank, v);
        break;
    }
    case FieldType::Logical: {
        const char c = p[0];
        const bool t = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        const bool f = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        out.push_back(t ? 2 : (f ? 1 : 0));
        break;
    }
    default:
        out.append(p, static_cast<size_t>(field.width));
        if (upper)
            for (size_t i = start; i < out.size(); ++i)
                out[i] = static_cast<char>(codePage.upper(static_cast<unsigned char>(out[i])));
        break;
    }
    if (descending)
        for (size_t i = start; i < out.size(); ++i)
            out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
}

namespace {

struct SortEntry {
    std::uint64_t prefix; // the key's first eight bytes, big-endian: compares as the bytes do
    int index;
};

// Sorts by prefix, keeping the entries' order among equal prefixes: a byte of the prefix at a time from
// the last, each pass stable. A pass whose byte is the same in every entry is skipped (the high bytes of
// a number's key mostly are).
void radixSortByPrefix(std::vector<SortEntry>& entries)
{
    std::vector<SortEntry> other(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> at{};
        for (const SortEntry& e : entries)
            ++at[((e.prefix >> shift) & 0xFF) + 1];
        if (std::any_of(at.begin() + 1, at.end(), [&](size_t n) { return n == entries.size(); }))
            continue;
        for (size_t b = 1; b < at.size(); ++b)
            at[b] += at[b - 1];
        for (const SortEntry& e : entries)
            other[at[(e.prefix >> shift) & 0xFF]++] = e;
        entries.swap(other);
    }
}

// std::sort by a total order, on a few threads for a large list: the parts of the list sorted side by
// side, then merged. The result is the same as one sort's, the order having no ties.
template <typename Less> void sortOnThreads(std::vector<SortEntry>& entries, Less less)
{
    constexpr size_t alone = 65536; // below this a thread costs more than it saves
    const size_t parts = std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    if (entries.size() < alone || parts < 2) {
        std::sort(entries.begin(), entries.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= parts; ++i)
        bounds.push_back(entries.size() * i / parts);
    auto begin = [&](size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(bounds[i]); };
    std::vector<std::thread> threads;
    try {
        for (size_t i = 1; i < parts; ++i)
            threads.emplace_back([&, i] { std::sort(begin(i), begin(i + 1), less); });
    } catch (const std::system_error&) {
        for (std::thread& t : threads)
            t.join();
        std::sort(entries.begin(), entries.end(), less);
        return;
    }
    std::sort(begin(0), begin(1), less);
    for (std::thread& t : threads)
        t.join();
    for (size_t width = 1; width < parts; width *= 2)
        for (size_t i = 0; i + width < parts; i += 2 * width)
            std::inplace_merge(begin(i), begin(i + width), begin(std::min(parts, i + 2 * width)), less);
}

} // namespace

namespace {

// The entries 0..count-1 in the order of their keys, keyAt(i) giving entry i's keyWidth bytes; ties keep
// the entries' order.
template <typename KeyAt> std::vector<SortEntry> entriesInKeyOrder(KeyAt keyAt, int keyWidth, int count)
{
    std::vector<SortEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[i] = SortEntry{prefixOf(keyAt(i), keyWidth), i};
    const int rest = std::max(0, keyWidth - 8);
    const auto less = [&](const SortEntry& a, const SortEntry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (rest > 0) {
            const int c = std::memcmp(keyAt(a.index) + 8, keyAt(b.index) + 8, static_cast<size_t>(rest));
            if (c != 0)
                return c < 0;
        }
        return a.index < b.index;
    };
    // Records are often in their key's order already (a running number, an order field): one look
    // along the list tells.
    if (!std::is_sorted(entries.begin(), entries.end(), less)) {
        if (rest == 0)
            radixSortByPrefix(entries); // the prefix is the whole key, and ties keep the record order
        else
            sortOnThreads(entries, less);
    }
    return entries;
}

// Sorts and drops repeats, unless the numbers already rise one after another (as a pass over a file
// gives them).
void sortUnique(std::vector<int>& recnos)
{
    if (std::adjacent_find(recnos.begin(), recnos.end(), std::greater_equal<>()) == recnos.end())
        return;
    std::sort(recnos.begin(), recnos.end());
    recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
}

} // namespace

std::vector<int> sortByKeys(const std::string& keys, int keyWidth, int count)
{
    const auto* base = reinterpret_cast<const unsigned char*>(keys.data());
    const std::vector<SortEntry> entries = entriesInKeyOrder(
        [base, keyWidth](int i) { return base + std::int64_t(i) * keyWidth; }, keyWidth, count);
    std::vector<int> recnos(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        recnos[i] = entries[i].index + 1;
    return recnos;
}

namespace {

// Builds an order from the table's records, and the side file again for the next open.
void readOrder(TableAccess::Impl& d, const TagDef& def, TagOrder& o)
{
    SideOrdersWrite side(d); // before the read
    o.kept = false;          // until the keys below are whole
    o.waitingKeys.reset();
    o.stamp = fileStamp(d.path);
    const TagExpression e = parseTagExpression(def.expression, d.header.fields);
    const FieldDef& f = d.header.fields[e.field];
    const int offset = d.header.offsets[e.field];
    const bool descending = def.descending;
    const int count = static_cast<int>(d.header.recordCount);
    o.keyWidth = sortKeyWidth(f);
    o.keys.clear();
    o.keys.reserve(static_cast<size_t>(count) * o.keyWidth);
    maintenanceStep("order read");
    d.scan([&](int, const char* rec) {
        appendSortKey(o.keys, rec + offset, f, e.upper, descending, *d.codePage);
    });
    o.recnos = sortByKeys(o.keys, o.keyWidth, count);
    o.built = true;
    o.kept = true;
    o.counter = d.header.changeCounter;
    o.field = f;
    o.offset = offset;
    o.upper = e.upper;
    o.descending = descending;
    side.commit();
}

// The order of a tag as order() gives it, with its keys read: built from the table when the keys kept
// beside it cannot be read.
TagOrder& keyedOrder(Table& table, TableAccess::Impl& d, std::string_view tag)
{
    table.order(tag);
    TagOrder& o = d.orders[upperName(tag)];
    if (!takeWaitingKeys(o))
        readOrder(d, tagNamed(d.tags, tag, d.path), o);
    return o;
}

} // namespace

const std::vector<int>& Table::order(std::string_view tag)
{
    d->requireOpen();
    refresh();
    const QString name = upperName(tag);
    const TagDef* def = &tagNamed(d->tags, tag, d->path);
    TagOrder& o = d->orders[name];
    if (o.built)
        return o.recnos;
    if (catchUpOrder(*d, o)) {
        o.built = true;
        return o.recnos;
    }
    if (!loadSideOrder(*d, name, *def, o))
        readOrder(*d, *def, o);
    return o.recnos;
}

const std::vector<int>& Table::liveRecords()
{
    d->requireOpen();
    refresh();
    LiveRecords& live = d->live;
    const int count = static_cast<int>(d->header.recordCount);
    const FileStamp stamp = fileStamp(d->path);
    if (live.built && live.counter == d->header.changeCounter && live.count == count && live.stamp == stamp)
        return live.recnos;
    if (loadSideLiveRecords(*d))
        return live.recnos;
    SideOrdersWrite side(*d); // before the read
    live = LiveRecords{};
    live.stamp = stamp;
    live.recnos.reserve(static_cast<size_t>(count));
    maintenanceStep("live records read");
    d->scan([&](int recno, const char* rec) {
        if (rec[0] != '*')
            live.recnos.push_back(recno);
    });
    live.built = true;
    live.counter = d->header.changeCounter;
    live.count = count;
    side.commit();
    return live.recnos;
}

std::vector<int> Table::inTagOrder(std::string_view tag, std::vector<int> recnos)
{
    d->requireOpen();
    refresh();
    const TagDef* def = &tagNamed(d->tags, tag, d->path);
    sortUnique(recnos);
    const TagExpression e = parseTagExpression(def->expression, d->header.fields);
    const FieldDef& f = d->header.fields[e.field];
    const int offset = d->header.offsets[e.field];
    const int keyWidth = sortKeyWidth(f);
    const int count = static_cast<int>(recnos.size());
    // The keys of an order already built are those of the records as they are now: no record is read.
    const auto built = d->orders.find(upperName(tag));
    const TagOrder* kept =
        built != d->orders.end() && built->second.built && built->second.keyWidth == keyWidth ? &built->second
                                                                                              : nullptr;
    const auto keptHolds = [&](int recno) {
        return recno >= 1 && std::int64_t(recno) * keyWidth <= static_cast<std::int64_t>(kept->keys.size());
    };
    if (kept && (recnos.empty() || (keptHolds(recnos.front()) && keptHolds(recnos.back())))) {
        // Every key is there: compared where it lies, none copied.
        const auto* keys = reinterpret_cast<const unsigned char*>(kept->keys.data());
        const std::vector<SortEntry> entries = entriesInKeyOrder(
            [&](int i) { return keys + std::int64_t(recnos[static_cast<size_t>(i)] - 1) * keyWidth; },
            keyWidth, count);
        std::vector<int> sorted(recnos.size());
        for (int i = 0; i < count; ++i)
            sorted[i] = recnos[static_cast<size_t>(entries[i].index)];
        return sorted;
    }
    std::string keys;
    keys.reserve(recnos.size() * static_cast<size_t>(keyWidth));
    for (int recno : recnos) {
        if (kept && keptHolds(recno)) {
            keys.append(kept->keys, static_cast<size_t>(recno - 1) * keyWidth, static_cast<size_t>(keyWidth));
            continue;
        }
        read(recno);
        appendSortKey(keys, d->bytes() + offset, f, e.upper, def->descending, *d->codePage);
    }
    // Keys as order() compares them; sortByKeys breaks ties by position, which is record order here.
    std::vector<int> sorted = sortByKeys(keys, keyWidth, count);
    for (int& at : sorted)
        at = recnos[static_cast<size_t>(at - 1)];
    return sorted;
}

std::vector<int> Table::inTagOrder(std::string_view tag, const std::vector<int>& recnos,
                                   std::string_view keys)
{
    d->requireOpen();
    const TagDef& def = tagNamed(d->tags, tag, d->path);
    const int keyWidth =
        sortKeyWidth(d->header.fields[parseTagExpression(def.expression, d->header.fields).field]);
    if (keys.size() != recnos.size() * static_cast<size_t>(keyWidth) ||
        std::adjacent_find(recnos.begin(), recnos.end(), std::greater_equal<>()) != recnos.end())
        throw std::invalid_argument("the keys do not fit the records named");
    // Ties keep the records' order, which is record order: as order() breaks them.
    const auto* base = reinterpret_cast<const unsigned char*>(keys.data());
    const int count = static_cast<int>(recnos.size());
    const std::vector<SortEntry> entries = entriesInKeyOrder(
        [base, keyWidth](int i) { return base + std::int64_t(i) * keyWidth; }, keyWidth, count);
    std::vector<int> sorted(recnos.size());
    for (int i = 0; i < count; ++i)
        sorted[static_cast<size_t>(i)] = recnos[static_cast<size_t>(entries[static_cast<size_t>(i)].index)];
    return sorted;
}

std::string_view Table::orderKey(std::string_view tag, int recno)
{
    TagOrder* o = nullptr;
    auto it = d->orders.find(upperName(tag));
    if (it != d->orders.end() && it->second.built)
        o = &it->second;
    if (o && !takeWaitingKeys(*o))
        readOrder(*d, tagNamed(d->tags, tag, d->path), *o);
    if (!o || recno < 1 || std::int64_t(recno) * o->keyWidth > static_cast<std::int64_t>(o->keys.size()))
        throw DbfError(
            ErrorCode::RecordOutOfRange,
            QStringLiteral("no key of record %1 in order %2 of %3").arg(recno).arg(upperName(tag), d->path));
    return {o->keys.data() + std::int64_t(recno - 1) * o->keyWidth, static_cast<size_t>(o->keyWidth)};
}

int Table::seek(std::string_view tag, const QVariant& key)
{
    const TagOrder& o = keyedOrder(*this, *d, tag);
    const std::vector<int>& recnos = o.recnos;
    const QString name = upperName(tag);
    const TagDef* def = nullptr;
    for (const TagDef& t : d->tags)
        if (upperName(t.name) == name)
            def = &t;
    const TagExpression e = parseTagExpression(def->expression, d->header.fields);
    const FieldDef& f = d->header.fields[e.field];

    std::string search;
    size_t length = static_cast<size_t>(o.keyWidth);
    if (f.type == FieldType::Character) {
        QByteArray bytes = d->codePage->encode(key.toString());
        if (bytes.size() > f.width)
            bytes.truncate(f.width);
        search.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        length = search.size();
        if (e.upper)
            for (char& c : search)
                c = static_cast<char>(d->codePage->upper(static_cast<unsigned char>(c)));
        if (def->descending)
            for (char& c : search)
                c = static_cast<char>(~static_cast<unsigned char>(c));
    } else {
        std::string field(static_cast<size_t>(f.width), ' ');
        if (f.type == FieldType::Numeric && !key.isNull()) {
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, key.toDouble());
            field.assign(buf, r.ptr);
            field.resize(std::max<size_t>(field.size(), static_cast<size_t>(f.width)), ' ');
            FieldDef wide = f;
            wide.width = static_cast<int>(field.size());
            appendSortKey(search, field.data(), wide, false, def->descending, *d->codePage);
        } else if (f.type == FieldType::Date && key.toDate().isValid()) {
            const QByteArray s = key.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            appendSortKey(search, s.constData(), f, false, def->descending, *d->codePage);
        } else if (f.type == FieldType::Logical && !key.isNull()) {
            const char c = key.toBool() ? 'T' : 'F';
            appendSortKey(search, &c, f, false, def->descending, *d->codePage);
        } else {
            appendSortKey(search, field.data(), f, false, def->descending, *d->codePage);
        }
    }
    auto it = std::lower_bound(recnos.begin(), recnos.end(), search, [&](int r, const std::string& s) {
        const char* k = o.keys.data() + std::int64_t(r - 1) * o.keyWidth;
        return std::memcmp(k, s.data(), length) < 0;
    });
    return it == recnos.end() ? -1 : static_cast<int>(it - recnos.begin());
}

void Table::addTag(const TagDef& tag)
{
    d->requireOpen();
    if (d->mode != OpenMode::Exclusive)
        throw DbfError(ErrorCode::NeedsExclusive, d->path);
    std::vector<TagDef> tags = d->legacyTags ? std::vector<TagDef>{} : d->tags;
    tags.push_back(tag);
    validateTags(tags, d->header.fields);
    writeTagFile(d->tagPath, tags);
    d->tags = tags;
    d->legacyTags = false;
}

} // namespace costrel::dbf
