#include "reports/estimate_copy.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/pack_reindex.h"
#include "data/record_copy.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "estimates/estimate_item_index.h"
#include "platform/dbf/table.h"
#include "platform/widgets/message_box.h"

namespace costrel::reports {
namespace {

// Index tags of the estimate sort choices and the sort order identities they stand for.
QString identityOfTag(const QString& tag)
{
    static const QHash<QString, QString> identities{
        {"CODE", "Code"},     {"ORDER", "Index"},     {"ASSY", "Assembly"},
        {"VENDOR", "Vendor"}, {"SECTION", "Section"}, {"LOCATION", "Location"},
        {"DESC", "Desc"},     {"TYPE", "Type"},       {"QTY", "Quantity"},
    };
    return identities.value(tag.trimmed().toUpper());
}

} // namespace

EstimateItemWalk scanEstimateItems(dataset::TableComponent& items)
{
    return [&items](std::int64_t pid, const std::function<void()>& visit) {
        items.refresh();
        for (items.first(); !items.eof(); items.next()) {
            if (items.integer(QStringLiteral("PID")) == pid && !items.boolean(QStringLiteral("DELETEDX")))
                visit();
        }
    };
}

EstimateItemWalk indexedEstimateItems(dataset::TableComponent& items, estimates::EstimateItemIndex& index)
{
    return [&items, &index](std::int64_t pid, const std::function<void()>& visit) {
        struct Restore {
            dataset::TableComponent& items;
            QString filter = items.filter();
            bool filtered = items.filtered();
            ~Restore()
            {
                items.setFiltered(false);
                items.setRecordSource({});
                items.setFilter(filter);
                items.setFiltered(filtered);
                items.refresh();
            }
        } restore{items};
        items.setFiltered(false);
        items.setRecordSource([&index, pid] { return index.recordsOf(pid); });
        items.setFilter(QStringLiteral("(PID = %1) AND (NOT DELETEDX)").arg(pid));
        items.setFiltered(true);
        items.refresh();
        for (items.first(); !items.eof(); items.next())
            visit();
    };
}

EstimateCopy::EstimateCopy(data::MainState& state, data::TEstimateData& data)
    : state_(state), data_(data), walk_(scanEstimateItems(data.EstimateTable2))
{
}

void EstimateCopy::Empty()
{
    dataset::TableComponent* components[] = {&data_.CestTable, &data_.CestTable2};
    bool wasOpen[2] = {};
    for (int i = 0; i < 2; ++i) {
        wasOpen[i] = components[i]->isOpen();
        components[i]->close();
    }
    dbf::emptyTable(data_.ParametersDatabase.folder(), data_.CestTable.tableName());
    for (int i = 0; i < 2; ++i) {
        if (wasOpen[i])
            components[i]->open();
    }
}

void EstimateCopy::AppendRow(dataset::TableComponent& source)
{
    dataset::TableComponent& copy = data_.CestTable;
    const data::RecordId id = data::NewUniqueId(state_, data_.CestTable2, QStringLiteral("CESTID"));
    copy.append();
    copy.setInteger(QStringLiteral("ORGID"), state_.OrganizationId);
    copy.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
    copy.setInteger(QStringLiteral("CESTID"), id);
    data::copy_record(source, copy);
    copy.post();
}

QString EstimateCopy::SortIdentityOfChoice(int choice) const
{
    const QStringList& tags = state_.SortIndexNames.EstimateItems;
    if (choice <= 0 || choice >= tags.size())
        return QString();
    return identityOfTag(tags[choice]);
}

bool EstimateCopy::SortByNamedOrder(const QString& identity)
{
    dataset::TableComponent& sorts = data_.SortTable;
    const bool wasOpen = sorts.isOpen();
    if (!wasOpen)
        sorts.open();
    const bool found = !identity.isEmpty() && sorts.locate(QStringLiteral("ONAME"), identity);
    std::vector<data::SortKeySpec> keys;
    if (found) {
        for (int key = 1; key <= 4; ++key) {
            const QString direction = sorts.text(QStringLiteral("SO%1").arg(key)).trimmed();
            keys.push_back({int(sorts.integer(QStringLiteral("SF%1").arg(key))),
                            !direction.startsWith(QLatin1Char('A'), Qt::CaseInsensitive)});
        }
    }
    if (!wasOpen)
        sorts.close();
    if (!found) {
        widgets::showMessage(QStringLiteral("Internal sort error"), QStringLiteral("Costrel Works"),
                             widgets::MessageIcon::Error);
        return false;
    }
    return data::SortTableInPlace(state_, data_.ParametersDatabase, data_.CestTable, keys) == 1;
}

bool EstimateCopy::FillEstimateCopyTable(std::int64_t pid, int sortChoice)
{
    if (state_.EstimateCopyCurrent)
        return true;
    data_.ProjectsTable.refresh();
    Empty();
    walk_(pid, [this] { AppendRow(data_.EstimateTable2); });
    data_.CestTable.refresh();
    const QString identity = SortIdentityOfChoice(sortChoice);
    const bool sorted = sortChoice <= 0 ? true : SortByNamedOrder(identity);
    state_.EstimateCopyCurrent = sorted;
    return sorted;
}

} // namespace costrel::reports
