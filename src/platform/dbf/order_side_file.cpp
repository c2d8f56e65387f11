// Orders and live records of a large table kept beside it, so that an open of the same file in
// another table object or another process takes them instead of reading and sorting the whole file.

#include "platform/dbf/side_file.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"

#include <atomic>
#include <cstring>

namespace costrel::dbf {

namespace {

constexpr char magic[8] = {'C', 'W', 'P', 'O', 'R', 'D', '0', '2'};
const std::string liveSection = "live";

std::atomic<int> takes{0};

// Below this many bytes of records a read of the table costs less than the side file.
constexpr std::int64_t smallestKept = std::int64_t(1) << 20;

std::string orderSection(const QString& name)
{
    return "o:" + name.toStdString();
}

// An order's keys apart from its record numbers: they are read only when something needs them.
std::string keysSection(const QString& name)
{
    return "k:" + name.toStdString();
}

bool keepsSideFile(const TableAccess::Impl& t)
{
    // Appends of a batch still in memory are not in the file the side file would describe.
    return std::int64_t(t.header.recordCount) * t.header.recordLength >= smallestKept &&
           t.flushedCount == static_cast<int>(t.header.recordCount) && !t.headerDirty;
}

const QString& sidePathOf(TableAccess::Impl& t)
{
    if (t.sidePath.isEmpty())
        t.sidePath = companionPath(t.path, sideOrderExtension);
    return t.sidePath;
}

// The table as this object last read its header, with the file's stamp of now.
TableState stateNow(const TableAccess::Impl& t)
{
    return {fileStamp(t.path), t.header.changeCounter, static_cast<int>(t.header.recordCount)};
}

template <typename T> void put(QByteArray& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads values off the front of a section; fails once past its end.
class Taker {
public:
    explicit Taker(std::string_view bytes) : at_(bytes.data()), left_(bytes.size()) {}
    template <typename T> bool take(T& value) { return take(&value, sizeof value); }
    bool take(void* into, std::size_t n)
    {
        if (n > left_)
            return false;
        std::memcpy(into, at_, n);
        at_ += n;
        left_ -= n;
        return true;
    }
    bool atEnd() const { return left_ == 0; }

private:
    const char* at_;
    std::size_t left_;
};

// Section of an order: its tag's expression and direction, key width, record count, then the record
// numbers in key order. Its keys, in record order, are a section of their own.
QByteArray encodeOrder(const TagDef& tag, const TagOrder& o, int count)
{
    QByteArray out;
    put(out, std::uint32_t(tag.expression.size()));
    out.append(tag.expression.data(), qsizetype(tag.expression.size()));
    put(out, std::uint8_t(tag.descending));
    put(out, std::int32_t(o.keyWidth));
    put(out, std::int32_t(count));
    out.append(reinterpret_cast<const char*>(o.recnos.data()), qsizetype(o.recnos.size() * sizeof(int)));
    return out;
}

// Section of the live records: the record count, then the deleted records ascending.
QByteArray encodeLive(const LiveRecords& live)
{
    QByteArray out;
    put(out, std::int32_t(live.count));
    int next = 1;
    for (int recno : live.recnos) {
        for (; next < recno; ++next)
            put(out, std::int32_t(next));
        next = recno + 1;
    }
    for (; next <= live.count; ++next)
        put(out, std::int32_t(next));
    return out;
}

// The side file, when it matches the table as read now, whole in the file.
std::unique_ptr<SideFileReader> readerFor(TableAccess::Impl& t)
{
    if (!keepsSideFile(t))
        return nullptr;
    auto reader = std::make_unique<SideFileReader>(sidePathOf(t), magic, t.path, stateNow(t));
    if (!reader->valid())
        return nullptr;
    return reader;
}

} // namespace

bool takeWaitingKeys(TagOrder& o)
{
    if (!o.waitingKeys)
        return true;
    const std::shared_ptr<const SideFileSection> keys = std::move(o.waitingKeys);
    if (keys->read(o.keys) && o.keys.size() == o.recnos.size() * std::size_t(o.keyWidth))
        return true;
    o.keys.clear();
    o.built = false;
    o.kept = false;
    return false;
}

bool loadSideOrder(TableAccess::Impl& t, const QString& name, const TagDef& tag, TagOrder& o)
{
    const std::unique_ptr<SideFileReader> reader = readerFor(t);
    if (!reader)
        return false;
    const std::optional<std::string_view> bytes = reader->section(orderSection(name));
    if (!bytes)
        return false;
    const TagExpression e = parseTagExpression(tag.expression, t.header.fields);
    const FieldDef& f = t.header.fields[e.field];
    const int count = static_cast<int>(t.header.recordCount);
    Taker in(*bytes);
    std::uint32_t expressionLength = 0;
    std::uint8_t descending = 0;
    std::int32_t keyWidth = 0, keptCount = 0;
    std::string expression;
    if (!in.take(expressionLength) || expressionLength > 256)
        return false;
    expression.resize(expressionLength);
    if (!in.take(expression.data(), expressionLength) || !in.take(descending) || !in.take(keyWidth) ||
        !in.take(keptCount))
        return false;
    // An order follows its tag's definition, which the tag file may have changed since.
    if (expression != tag.expression || bool(descending) != tag.descending || keyWidth != sortKeyWidth(f) ||
        keptCount != count)
        return false;
    TagOrder loaded;
    loaded.keyWidth = keyWidth;
    loaded.recnos.resize(std::size_t(count));
    if (!in.take(loaded.recnos.data(), loaded.recnos.size() * sizeof(int)) || !in.atEnd() || reader->cut())
        return false;
    // The keys wait in the side file until a seek or a catch-up after a write needs them.
    loaded.waitingKeys = reader->later(keysSection(name));
    if (!loaded.waitingKeys || loaded.waitingKeys->length() != std::uint64_t(count) * std::uint64_t(keyWidth))
        return false;
    // Every record once.
    std::vector<char> seen(std::size_t(count) + 1, 0);
    for (int recno : loaded.recnos) {
        if (recno < 1 || recno > count || seen[std::size_t(recno)])
            return false;
        seen[std::size_t(recno)] = 1;
    }
    loaded.built = true;
    loaded.kept = true;
    loaded.counter = t.header.changeCounter;
    loaded.stamp = reader->state().stamp;
    loaded.field = f;
    loaded.offset = t.header.offsets[e.field];
    loaded.upper = e.upper;
    loaded.descending = tag.descending;
    o = std::move(loaded);
    ++takes;
    return true;
}

bool loadSideLiveRecords(TableAccess::Impl& t)
{
    const std::unique_ptr<SideFileReader> reader = readerFor(t);
    if (!reader)
        return false;
    const std::optional<std::string_view> bytes = reader->section(liveSection);
    if (!bytes)
        return false;
    const int count = static_cast<int>(t.header.recordCount);
    Taker in(*bytes);
    std::int32_t keptCount = 0;
    if (!in.take(keptCount) || keptCount != count)
        return false;
    std::vector<int> recnos;
    recnos.reserve(std::size_t(count));
    int next = 1;
    while (!in.atEnd()) {
        std::int32_t deleted = 0;
        if (!in.take(deleted) || deleted < next || deleted > count)
            return false; // ascending, within the table
        for (; next < deleted; ++next)
            recnos.push_back(next);
        next = deleted + 1;
    }
    for (; next <= count; ++next)
        recnos.push_back(next);
    if (reader->cut())
        return false;
    t.live = {true, t.header.changeCounter, count, reader->state().stamp, std::move(recnos)};
    ++takes;
    return true;
}

int Table::sideFileTakes()
{
    return takes;
}

bool hasMatchingSideOrders(const QString& tablePath)
{
    return SideFileReader(companionPath(tablePath, sideOrderExtension), magic, tablePath).valid();
}

struct SideOrdersWrite::Pending {
    TableState before;
    SideFileWriter writer;
    Pending(const TableState& state, const QString& path, const QString& tablePath)
        : before(state), writer(path, tablePath)
    {
    }
};

SideOrdersWrite::SideOrdersWrite(TableAccess::Impl& table) : table_(table)
{
    if (!keepsSideFile(table))
        return;
    // Taken before the read, so that a change while it runs shows at the commit.
    pending_ = std::make_unique<Pending>(stateNow(table), sidePathOf(table), table.path);
    // A table written a moment ago is read again at its next open anyway: nothing is encoded for it.
    if (!pending_->writer.keeps(pending_->before))
        pending_.reset();
}

SideOrdersWrite::~SideOrdersWrite() = default;

void SideOrdersWrite::commit()
{
    if (!pending_)
        return;
    TableAccess::Impl& t = table_;
    const TableState& before = pending_->before;
    SideFileWriter& writer = pending_->writer;
    if (t.header.changeCounter != before.counter || static_cast<int>(t.header.recordCount) != before.count)
        return;
    // Only what was read at the stamp written: a list or keys of an earlier stamp may miss a record
    // that another program changed in place since.
    if (t.live.built && t.live.counter == before.counter && t.live.count == before.count &&
        t.live.stamp == before.stamp)
        writer.add(liveSection, encodeLive(t.live));
    for (const TagDef& tag : t.tags) {
        const QString name = QString::fromStdString(tag.name).toUpper();
        const auto it = t.orders.find(name);
        if (it == t.orders.end())
            continue;
        const TagOrder& o = it->second;
        // An order whose keys still wait in the old side file is carried over with them below.
        if (o.built && o.kept && !o.waitingKeys && o.counter == before.counter && o.stamp == before.stamp &&
            o.keys.size() == std::size_t(before.count) * std::size_t(o.keyWidth) &&
            o.recnos.size() == std::size_t(before.count)) {
            writer.add(orderSection(name), encodeOrder(tag, o, before.count));
            writer.add(keysSection(name), QByteArray(o.keys.data(), qsizetype(o.keys.size())));
        }
    }
    // The orders follow their tags' fields and the live records the deletion flags.
    std::vector<std::string> derivedFrom{deletionFlags};
    try {
        for (const TagDef& tag : t.tags)
            derivedFrom.push_back(
                t.header.fields[std::size_t(parseTagExpression(tag.expression, t.header.fields).field)].name);
        writer.derivesFrom(derivedFrom);
    } catch (const DbfError&) {
        // A tag that names no field: the side file is made again after any change.
    }
    // What the side file held for the same state and this object never needed stays.
    const SideFileReader old(sidePathOf(t), magic, t.path, before);
    if (old.valid())
        for (const std::string& name : old.names())
            if (!writer.has(name))
                if (std::optional<std::string_view> bytes = old.section(name))
                    writer.add(name, QByteArray(bytes->data(), qsizetype(bytes->size())));
    if (old.cut())
        return; // what was carried over may hold zeros
    writer.commit(before, magic);
}

} // namespace costrel::dbf
