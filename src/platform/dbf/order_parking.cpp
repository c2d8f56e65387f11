// Orders kept across a close and a reopen of the same file: a pack start closes every table and
// reopens it, most of them left as they were, and each view's order would otherwise be keyed and
// sorted again from the same bytes.

#include "platform/dbf/table_impl.h"

namespace costrel::dbf {

std::unique_ptr<ParkedOrders> parkOrders(TableAccess::Impl& closed)
{
    if (closed.orders.empty())
        return nullptr; // most tables are closed without an order ever built
    auto parked = std::make_unique<ParkedOrders>();
    for (auto& [name, order] : closed.orders)
        if (order.kept && order.counter == closed.header.changeCounter)
            parked->orders.emplace(name, std::move(order));
    if (parked->orders.empty())
        return nullptr;
    // Taken once the file is closed, so that it holds this table's own last writes.
    parked->stamp = fileStamp(closed.path);
    if (parked->stamp.size < 0)
        return nullptr;
    parked->path = closed.path;
    parked->counter = closed.header.changeCounter;
    parked->tags = closed.tags;
    return parked;
}

void adoptParkedOrders(TableAccess::Impl& opened)
{
    // Used once at most: orders built from now on replace them.
    std::unique_ptr<ParkedOrders> parked = std::move(opened.parkedOrders);
    // Any write by a table moves the change counter; anything else that writes or replaces the file
    // moves its stamp. An order follows its tag's definition.
    if (!parked || parked->path != opened.path || parked->counter != opened.header.changeCounter ||
        parked->tags != opened.tags || fileStamp(opened.path) != parked->stamp)
        return;
    opened.orders = std::move(parked->orders);
    for (auto& [name, order] : opened.orders)
        order.built = true;
}

} // namespace costrel::dbf
