/*
 * Builds cest.DBF, the physically sorted copy of one estimate's items that the estimate report and
 * the work order read. An EstimateItemWalk supplies the items, either by scanning EstimateTable2
 * or through a PID index; CopyItems truncates the file and writes each accepted item through a raw
 * dbf::Table. The sort choice is turned into a sort order name by way of its index tag, and the
 * keys of that order from SortTable drive an in-place sort. FillEstimateCopyTable runs these steps
 * in order and records in EstimateCopyCurrent that the copy is complete.
 */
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

#include <unordered_set>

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
    // The tag is trimmed and upper-cased first; an unknown tag gives an empty identity, which
    // NamedOrderKeys later reports as a sort error.
    return identities.value(tag.trimmed().toUpper());
}

} // namespace

EstimateItemWalk scanEstimateItems(dataset::TableComponent& items)
{
    // The walk holds a reference to the component, so the component must outlive it; every record
    // is read, and only live items of pid reach visit.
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
        // The filter state is captured when the walk begins, and the destructor puts it back even
        // when visit throws, after clearing the record source.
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
        // The record source limits the component to the index's records, and the filter still
        // drops rows that are deleted or belong to another PID.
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

int EstimateCopy::CopyItems(std::int64_t pid,
                            const std::function<bool(const dataset::TableComponent&)>& accept)
{
    // Truncated rather than emptied record by record, so cest.DBF never carries dead records; the
    // components see the new rows when they open again.
    dataset::TableComponent* components[] = {&data_.CestTable, &data_.CestTable2};
    // Both components are closed before the file is truncated; Reopen then reopens only those that
    // were open before, also when the copy throws.
    bool wasOpen[2] = {};
    for (int i = 0; i < 2; ++i) {
        wasOpen[i] = components[i]->isOpen();
        components[i]->close();
    }
    struct Reopen {
        dataset::TableComponent** components;
        bool* wasOpen;
        ~Reopen()
        {
            for (int i = 0; i < 2; ++i) {
                if (wasOpen[i])
                    components[i]->open();
            }
        }
    } reopen{components, wasOpen};
    const QString folder = data_.ParametersDatabase.folder();
    const QString name = data_.CestTable.tableName();
    dbf::emptyTable(folder, name);
    dbf::Table copy;
    copy.open(folder, name);

    dataset::TableComponent& items = data_.EstimateTable2;
    // The item's stored fields by position, each with the copy's field of the same name.
    struct Pair {
        QString name;
        dataset::FieldKind kind;
        int target;
    };
    std::vector<Pair> pairs;
    // Using the smaller count means only fields inside the stored structure are paired; a field
    // that cest.DBF does not have is skipped.
    const int count = std::min<int>(items.engineStructure().fieldCount(), items.fields().count());
    for (int i = 0; i < count; ++i) {
        const dataset::FieldInfo& field = items.fields().at(i);
        const int target = copy.fieldIndex(field.name.toStdString());
        if (target >= 0)
            pairs.push_back({field.name, field.kind, target});
    }
    const int keyField = copy.field("CESTID");
    // Stamps of the copy itself; an item's own stamps, when it has them, take their place.
    const int orgField = copy.field("ORGID");
    const int updateField = copy.field("UPDATE");
    const double stamp = data::CurrentUpdateStamp(state_.NoDaylightSaving);
    std::unordered_set<data::RecordId> used;
    int copied = 0;
    walk_(pid, [&] {
        if (accept && !accept(items))
            return;
        // The predicate rejects IDs already handed out in this run, so no two copied rows share a
        // CESTID.
        const data::RecordId id = state_.Ids.NewUniqueId(
            std::int64_t(used.size()), [&](data::RecordId candidate) { return used.count(candidate) > 0; });
        used.insert(id);
        // Each record starts from a cleared buffer, so a field left unset never holds the previous
        // item's value.
        copy.clearBuffer();
        copy.setInteger(orgField, state_.OrganizationId);
        copy.setNumber(updateField, stamp);
        for (const Pair& p : pairs) {
            // Blank source fields stay blank in the copy instead of becoming zero, false or empty.
            if (items.isBlank(p.name)) {
                copy.setBlank(p.target);
                continue;
            }
            switch (p.kind) {
            case dataset::FieldKind::Text:
                copy.setText(p.target, items.text(p.name));
                break;
            case dataset::FieldKind::Memo:
            case dataset::FieldKind::Binary:
                copy.setBytes(p.target, items.bytes(p.name));
                break;
            case dataset::FieldKind::Integer:
                copy.setInteger(p.target, items.integer(p.name));
                break;
            case dataset::FieldKind::Float:
                copy.setNumber(p.target, items.number(p.name));
                break;
            case dataset::FieldKind::Logical:
                copy.setBoolean(p.target, items.boolean(p.name));
                break;
            case dataset::FieldKind::Date:
                copy.setDate(p.target, items.date(p.name));
                break;
            }
        }
        // The key is written after the fields, so an item's own CESTID never survives the copy.
        copy.setInteger(keyField, id);
        copy.append();
        ++copied;
    });
    copy.close();
    return copied;
}

QString EstimateCopy::SortIdentityOfChoice(int choice) const
{
    const QStringList& tags = state_.SortIndexNames.EstimateItems;
    // Choice 0 is "Unsorted"; a negative choice or one beyond the tag list also gives no identity.
    if (choice <= 0 || choice >= tags.size())
        return QString();
    return identityOfTag(tags[choice]);
}

std::optional<std::vector<data::SortKeySpec>> EstimateCopy::NamedOrderKeys(const QString& identity)
{
    dataset::TableComponent& sorts = data_.SortTable;
    // SortTable is opened only for this lookup and closed again if it was closed before.
    const bool wasOpen = sorts.isOpen();
    if (!wasOpen)
        sorts.open();
    const bool found = !identity.isEmpty() && sorts.locate(QStringLiteral("ONAME"), identity);
    std::vector<data::SortKeySpec> keys;
    if (found) {
        // Four keys are always read. The flag is true unless the SO text begins with "A" in either
        // case, so a blank SO also gives true.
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
        return std::nullopt;
    }
    return keys;
}

bool EstimateCopy::SortByNamedOrder(const QString& identity)
{
    const std::optional<std::vector<data::SortKeySpec>> keys = NamedOrderKeys(identity);
    // The sort counts as done only when SortTableInPlace returns 1.
    return keys && data::SortTableInPlace(state_, data_.ParametersDatabase, data_.CestTable, *keys) == 1;
}

bool EstimateCopy::FillEstimateCopyTable(std::int64_t pid, int sortChoice)
{
    if (state_.EstimateCopyCurrent)
        return true;
    data_.ProjectsTable.refresh();
    CopyItems(pid);
    const QString identity = SortIdentityOfChoice(sortChoice);
    // An unsorted choice leaves the rows in the walk's order and counts as success; a choice that
    // maps to no identity ends in "Internal sort error" and false.
    const bool sorted = sortChoice <= 0 ? true : SortByNamedOrder(identity);
    state_.EstimateCopyCurrent = sorted;
    return sorted;
}

} // namespace costrel::reports
