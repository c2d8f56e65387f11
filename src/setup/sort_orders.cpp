/*
 * Maintains the named report sort orders of sorts.DBF. DefaultSortOrders supplies nine templates;
 * EnsureDefaultSorts finds each by its ONAME identity, creates missing ones with their keys and
 * deletes those whose field is off, then ComputeSortColumns turns every order's four AF captions
 * into SF column numbers through SortColumnNumber. RenameSort and RenameFieldSorts rename orders
 * by identity. EnsureDefaultSorts, RenameSort and ComputeSortColumns each hold the table through
 * OpenForOperation, so a table closed on entry is closed again on return.
 */
#include "setup/sort_orders.h"

#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/message_box.h"

#include <utility>

namespace costrel::setup {

namespace {

// The off text compared with the trimmed field boxes.
const QString DoNotUse = QStringLiteral("Do not use");

// Keeps a component open for one operation and closes it again when it was closed before.
class OpenForOperation {
public:
    explicit OpenForOperation(dataset::TableComponent& table) : table_(table), wasOpen_(table.isOpen())
    {
        if (!wasOpen_)
            table_.open();
    }
    // Closes only a table this guard opened and that is still open.
    ~OpenForOperation()
    {
        if (!wasOpen_ && table_.isOpen())
            table_.close();
    }
    OpenForOperation(const OpenForOperation&) = delete;
    OpenForOperation& operator=(const OpenForOperation&) = delete;

private:
    dataset::TableComponent& table_;
    bool wasOpen_;
};

// Builds 1-based field names from a 0-based key: keyField("AF", 0) gives AF1, keyField("SO", 3)
// gives SO4.
QString keyField(const char* prefix, int key)
{
    return QString::fromLatin1(prefix) + QString::number(key + 1);
}

void createOrder(data::MainState& state, dataset::TableComponent& sorts, const DefaultSortOrder& order,
                 const QString& name)
{
    const data::RecordId id = data::NewUniqueId(state, sorts, QStringLiteral("SORTID"));
    sorts.append();
    sorts.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    sorts.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    sorts.setInteger(QStringLiteral("SORTID"), id);
    sorts.setText(QStringLiteral("NAME"), name);
    // ONAME keeps the template identity that findOrder matches later, while NAME is the shown name
    // that renaming changes.
    sorts.setText(QStringLiteral("ONAME"), QString::fromLatin1(order.identity));
    for (int key = 0; key < 4; ++key) {
        sorts.setText(keyField("SO", key),
                      QString::fromLatin1(order.keys[static_cast<size_t>(key)].direction));
        sorts.setText(keyField("AF", key), QString::fromLatin1(order.keys[static_cast<size_t>(key)].caption));
    }
    sorts.post();
}

// Leaves the cursor on the matching record, which the callers then edit or delete; with no match
// the cursor is at the end.
bool findOrder(dataset::TableComponent& sorts, const QString& identity)
{
    // Exact match: a record of another letter case is another identity.
    for (sorts.first(); !sorts.eof(); sorts.next())
        if (sorts.text(QStringLiteral("ONAME")) == identity)
            return true;
    return false;
}

} // namespace

const std::array<DefaultSortOrder, 9>& DefaultSortOrders()
{
    // fieldSlot 0 marks the orders always present, named by fixedName; the others take their field
    // box plus nameSuffix, so slot 3 with the box Assembly is named Assembly, A-Z.
    static const std::array<DefaultSortOrder, 9> orders{{
        {"Code",
         "Code, A-Z",
         "",
         0,
         {{{"Asc", "Code"}, {"Asc", "Section"}, {"Asc", "Vendor"}, {"Des", "Calc weight"}}}},
        {"Index",
         nullptr,
         "",
         2,
         {{{"Asc", "Index"}, {"Asc", "Code"}, {"Asc", "Section"}, {"Des", "Calc weight"}}}},
        {"Assembly",
         nullptr,
         ", A-Z",
         3,
         {{{"Asc", "Assembly"}, {"Asc", "Code"}, {"Asc", "Section"}, {"Des", "Calc weight"}}}},
        {"Vendor",
         nullptr,
         ", A-Z",
         4,
         {{{"Asc", "Vendor"}, {"Asc", "Section"}, {"Asc", "Location"}, {"Asc", "Code"}}}},
        {"Section",
         nullptr,
         ", A-Z",
         5,
         {{{"Asc", "Section"}, {"Asc", "Vendor"}, {"Asc", "Location"}, {"Asc", "Code"}}}},
        {"Location",
         nullptr,
         ", A-Z",
         6,
         {{{"Asc", "Location"}, {"Asc", "Section"}, {"Asc", "Vendor"}, {"Asc", "Code"}}}},
        {"Desc",
         "Desc, A-Z",
         "",
         0,
         {{{"Asc", "Desc"}, {"Asc", "Code"}, {"Asc", "Section"}, {"Asc", "Location"}}}},
        {"Type", "Type", "", 0, {{{"Asc", "Type"}, {"Asc", "Code"}, {"Asc", "Section"}, {"Asc", "Vendor"}}}},
        {"Quantity",
         "Quantity",
         "",
         0,
         {{{"Asc", "Qty"}, {"Asc", "Code"}, {"Asc", "Section"}, {"Asc", "Location"}}}},
    }};
    return orders;
}

const QStringList& SortKeyCaptions()
{
    static const QStringList captions{"Code",        "Assembly",    "Qty",       "Desc",    "Weight per",
                                      "Hours",       "Type",        "Price per", "Section", "Location",
                                      "Calc length", "Calc weight", "Calc cost", "Vendor"};
    return captions;
}

int KnownSortColumnNumber(const QString& caption)
{
    // Index is known here, though SortKeyCaptions does not offer it.
    static const std::pair<const char*, int> columns[] = {
        {"Code", 2},       {"Index", 23},       {"Assembly", 22},    {"Qty", 6},        {"Desc", 7},
        {"Weight per", 8}, {"Hours", 9},        {"Type", 10},        {"Price per", 16}, {"Section", 18},
        {"Location", 19},  {"Calc length", 42}, {"Calc weight", 41}, {"Calc cost", 43}, {"Vendor", 21},
    };
    for (const auto& [name, number] : columns)
        if (caption == QLatin1String(name))
            return number;
    return 0;
}

int SortColumnNumber(const QString& caption)
{
    // 0 means unknown, so a known caption returns at once.
    if (const int number = KnownSortColumnNumber(caption))
        return number;
    widgets::showMessage(QStringLiteral("Field ") + caption + QStringLiteral(" is unknown"),
                         QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
    // After the message the key sorts by Code's column, 2.
    return KnownSortColumnNumber(QStringLiteral("Code"));
}

void EnsureDefaultSorts(data::MainState& state, dataset::TableComponent& sorts, const SortFieldBoxes& boxes,
                        bool reset)
{
    OpenForOperation open(sorts);
    // With reset every record is deleted first, so every template is then created anew with its
    // default keys.
    if (reset) {
        data::DeleteAllRecords(state, sorts, false);
        sorts.refresh();
    }
    for (const DefaultSortOrder& order : DefaultSortOrders()) {
        const QString identity = QString::fromLatin1(order.identity);
        // findOrder scans the whole table for each of the nine templates.
        const bool found = findOrder(sorts, identity);
        if (order.fieldSlot == 0) {
            if (!found)
                createOrder(state, sorts, order, QString::fromLatin1(order.fixedName));
            continue;
        }
        const QString box = boxes[static_cast<size_t>(order.fieldSlot)].trimmed();
        // Found and off deletes the record findOrder stopped on; missing and on creates it under
        // the box name; the two other cases leave the table as it is, so keys the user changed are
        // kept.
        if (found && box == DoNotUse)
            sorts.deleteRecord();
        else if (!found && box != DoNotUse)
            createOrder(state, sorts, order, box + QString::fromLatin1(order.nameSuffix));
    }
    // Columns are recomputed for every order, so changed keys of older orders are counted too.
    ComputeSortColumns(sorts);
}

void RenameSort(dataset::TableComponent& sorts, const QString& identity, const QString& name)
{
    OpenForOperation open(sorts);
    if (!findOrder(sorts, identity))
        return;
    sorts.edit();
    // Names are cut to 15 characters: a 13-character field name with the 5 characters of ", A-Z"
    // keeps only its first 15.
    sorts.setText(QStringLiteral("NAME"), name.left(15));
    sorts.post();
    sorts.refresh();
}

void RenameFieldSorts(dataset::TableComponent& sorts, const SortFieldBoxes& boxes)
{
    for (const DefaultSortOrder& order : DefaultSortOrders())
        if (order.fieldSlot != 0)
            RenameSort(sorts, QString::fromLatin1(order.identity),
                       boxes[static_cast<size_t>(order.fieldSlot)] + QString::fromLatin1(order.nameSuffix));
}

void ComputeSortColumns(dataset::TableComponent& sorts)
{
    OpenForOperation open(sorts);
    for (sorts.first(); !sorts.eof(); sorts.next()) {
        std::array<int, 4> numbers{};
        for (int key = 0; key < 4; ++key)
            numbers[static_cast<size_t>(key)] = SortColumnNumber(sorts.text(keyField("AF", key)));
        sorts.edit();
        for (int key = 0; key < 4; ++key)
            sorts.setInteger(keyField("SF", key), numbers[static_cast<size_t>(key)]);
        sorts.post();
    }
    sorts.refresh();
}

} // namespace costrel::setup
