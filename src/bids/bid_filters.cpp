#include "bids/bid_filters.h"

#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::bids {

std::vector<RecordId> LinkedIds(dataset::TableComponent& links, const QString& itemField)
{
    std::vector<RecordId> ids;
    if (!links.isOpen())
        return ids;
    // The file is read record by record instead of moving the view's cursor, which would run the
    // view's scroll handlers for every link.
    dbf::Table& file = links.engineTable();
    const QByteArray name = itemField.toLatin1();
    const int item = file.field(std::string_view(name.constData(), static_cast<size_t>(name.size())));
    const int deleted = file.field("DELETEDX");
    for (int recno : links.visibleRecords()) {
        file.read(recno);
        if (!file.boolean(deleted))
            ids.push_back(file.integer(item));
    }
    return ids;
}

QString BidEstimatesFilterText(dataset::TableComponent& estimateLinks)
{
    return data::ViewFilter(QStringLiteral("PID"), LinkedIds(estimateLinks, QStringLiteral("PID")));
}

QString OtherItemsToBidFilterText(dataset::TableComponent& otherLinks)
{
    return data::ViewFilter(QStringLiteral("OTHERID"), LinkedIds(otherLinks, QStringLiteral("OTHERID")));
}

} // namespace costrel::bids
