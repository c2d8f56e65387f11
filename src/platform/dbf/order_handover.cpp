// Orders built by an open of their own and handed to the table in use: the table a window shows keeps
// answering while another open of its file reads and sorts it on another thread.

#include "platform/dbf/side_file.h"
#include "platform/dbf/table_impl.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

namespace costrel::dbf {

struct BuiltOrder::Parts {
    QString path;
    std::vector<TagDef> tags;
    std::uint32_t counter = 0;
    int count = 0;
    QString name; // upper case, as orders are kept
    TagOrder order;
    LiveRecords live;
};

BuiltOrder::BuiltOrder() = default;
BuiltOrder::~BuiltOrder() = default;
BuiltOrder::BuiltOrder(BuiltOrder&&) noexcept = default;
BuiltOrder& BuiltOrder::operator=(BuiltOrder&&) noexcept = default;

// An empty tag builds the live records alone.
BuiltOrder BuiltOrder::build(const QString& path, std::string_view tag, bool withLiveRecords)
{
    const QFileInfo file(path);
    Table table;
    table.open(file.path(), file.fileName());
    if (!tag.empty())
        table.order(tag);
    if (withLiveRecords)
        table.liveRecords();
    TableAccess::Impl& t = TableAccess::impl(table);
    auto parts = std::make_unique<Parts>();
    parts->path = t.path;
    parts->tags = t.tags;
    parts->counter = t.header.changeCounter;
    parts->count = static_cast<int>(t.header.recordCount);
    parts->name = QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())).toUpper();
    if (!tag.empty())
        parts->order = std::move(t.orders[parts->name]);
    parts->live = std::move(t.live);
    table.close();
    BuiltOrder built;
    built.d = std::move(parts);
    return built;
}

bool Table::hasOrder(std::string_view tag)
{
    d->requireOpen();
    refresh();
    const auto it =
        d->orders.find(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())).toUpper());
    return it != d->orders.end() && it->second.built;
}

bool Table::hasLiveRecords()
{
    d->requireOpen();
    refresh();
    const LiveRecords& live = d->live;
    return live.built && live.counter == d->header.changeCounter &&
           live.count == static_cast<int>(d->header.recordCount) && live.stamp == fileStamp(d->path);
}

bool Table::readWaitingKeys(std::string_view tag, const std::function<void()>& between)
{
    if (!hasOrder(tag))
        return false;
    const QString name = QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())).toUpper();
    const std::shared_ptr<const SideFileSection> waiting = d->orders[name].waitingKeys;
    if (!waiting)
        return true;
    std::string keys;
    bool read = false;
    // The section keeps its own descriptor, which the other thread alone reads meanwhile.
    os::runAside([&] { read = waiting->read(keys); }, between);
    const auto it = d->orders.find(name);
    if (!read || it == d->orders.end() || it->second.waitingKeys != waiting ||
        keys.size() != it->second.recnos.size() * std::size_t(it->second.keyWidth))
        return false;
    it->second.keys = std::move(keys);
    it->second.waitingKeys.reset();
    return true;
}

bool Table::takeOrder(BuiltOrder built)
{
    d->requireOpen();
    refresh();
    BuiltOrder::Parts* parts = built.d.get();
    if (!parts || parts->path != d->path || parts->tags != d->tags ||
        parts->counter != d->header.changeCounter || parts->count != static_cast<int>(d->header.recordCount))
        return false;
    // Read whole at one stamp of the file this table reads: a write in place by another program moves
    // the stamp and not the counter.
    TagOrder& order = parts->order;
    const FileStamp now = fileStamp(d->file);
    const LiveRecords& live = parts->live;
    const bool liveHolds =
        live.built && live.counter == parts->counter && live.count == parts->count && live.stamp == now;
    if (parts->name.isEmpty()) {
        // Live records alone.
        if (liveHolds)
            d->live = std::move(parts->live);
        return liveHolds;
    }
    if (!order.built || !order.kept || order.stamp != now || order.counter != parts->counter ||
        order.recnos.size() != static_cast<size_t>(parts->count))
        return false;
    d->orders[parts->name] = std::move(order);
    if (liveHolds)
        d->live = std::move(parts->live);
    return true;
}

} // namespace costrel::dbf
