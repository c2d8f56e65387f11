// The company file as a JSON document. Absent members read as absent values; a member of the wrong
// type is an error that names it, so a hand-edited file never loads half.
#include "platform/qbsdk/company_file.h"

#include "platform/os/exception_text.h"
#include "platform/os/file_replace.h"
#include "platform/os/found_file.h"

#include <QFile>

#include <jansson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace costrel::qbsdk {

namespace {

// readHead rejects any document whose Format member differs from this, and CompanyFileJson writes
// it first.
constexpr const char* FormatName = "costrel-simulated-company-file";
// Written into every document. The readers here do not check it.
constexpr int FormatVersion = 1;

// Drops one jansson reference, so a JsonPtr owns exactly the reference it was given.
struct JsonDeleter {
    void operator()(json_t* value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// Carries "<where>: <what>" text. parseDocument turns it into the result's error and stops
// reading.
struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `where` is a path such as "Items[3].Type", built up as the readers descend.
[[noreturn]] void bad(const QString& where, const char* what)
{
    throw BadDocument((where + QStringLiteral(": ") + QLatin1String(what)).toStdString());
}

// Reading.

std::optional<QString> optText(json_t* object, const char* key, const QString& where)
{
    // An absent member and a JSON null both read as nullopt. Any other non-string type is an error
    // naming "where.key".
    json_t* v = json_object_get(object, key);
    if (!v || json_is_null(v))
        return std::nullopt;
    if (!json_is_string(v))
        bad(where + QLatin1Char('.') + QLatin1String(key), "a text is expected");
    // Passes the stored length, so text holding a NUL byte is kept whole.
    return QString::fromUtf8(json_string_value(v), static_cast<int>(json_string_length(v)));
}

QString text(json_t* object, const char* key, const QString& where)
{
    return optText(object, key, where).value_or(QString());
}

std::optional<double> optNumber(json_t* object, const char* key, const QString& where)
{
    json_t* v = json_object_get(object, key);
    if (!v || json_is_null(v))
        return std::nullopt;
    // Integers and reals both pass, and json_number_value gives either one as a double.
    if (!json_is_number(v))
        bad(where + QLatin1Char('.') + QLatin1String(key), "a number is expected");
    return json_number_value(v);
}

bool flag(json_t* object, const char* key, bool fallback, const QString& where)
{
    json_t* v = json_object_get(object, key);
    if (!v || json_is_null(v))
        return fallback;
    if (!json_is_boolean(v))
        bad(where + QLatin1Char('.') + QLatin1String(key), "true or false is expected");
    return json_is_true(v);
}

// An absent list gives null, which eachObject takes as empty. Unlike the other readers, an
// explicit JSON null here is an error.
json_t* array(json_t* object, const char* key, const QString& where)
{
    json_t* v = json_object_get(object, key);
    if (v && !json_is_array(v))
        bad(where + QLatin1Char('.') + QLatin1String(key), "a list is expected");
    return v;
}

template <typename Read> void eachObject(json_t* list, const QString& where, Read read)
{
    if (!list)
        return;
    // Each entry's path, for example "Customers[2]", names it in any error raised while reading
    // it.
    for (size_t i = 0; i < json_array_size(list); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        json_t* entry = json_array_get(list, i);
        if (!json_is_object(entry))
            bad(at, "an object is expected");
        read(entry, at);
    }
}

std::optional<Address> readAddress(json_t* object, const char* key, const QString& where)
{
    json_t* v = json_object_get(object, key);
    if (!v || json_is_null(v))
        return std::nullopt;
    const QString at = where + QLatin1Char('.') + QLatin1String(key);
    if (!json_is_object(v))
        bad(at, "an object is expected");
    Address a;
    a.Addr1 = text(v, "Addr1", at);
    a.Addr2 = text(v, "Addr2", at);
    a.Addr3 = text(v, "Addr3", at);
    a.City = text(v, "City", at);
    a.State = text(v, "State", at);
    a.Province = text(v, "Province", at);
    a.PostalCode = text(v, "PostalCode", at);
    a.Country = text(v, "Country", at);
    return a;
}

// The parent's id is stored under "ParentRef". A missing IsActive reads as true.
CustomerRet readCustomer(json_t* o, const QString& at)
{
    CustomerRet c;
    c.ListID = optText(o, "ListID", at);
    c.EditSequence = optText(o, "EditSequence", at);
    c.Name = optText(o, "Name", at);
    c.ParentListID = optText(o, "ParentRef", at);
    c.IsActive = flag(o, "IsActive", true, at);
    c.CompanyName = text(o, "CompanyName", at);
    c.Contact = text(o, "Contact", at);
    c.AltContact = text(o, "AltContact", at);
    c.Phone = text(o, "Phone", at);
    c.AltPhone = text(o, "AltPhone", at);
    c.Fax = text(o, "Fax", at);
    c.Email = text(o, "Email", at);
    c.BillAddress = readAddress(o, "BillAddress", at);
    c.ShipAddress = readAddress(o, "ShipAddress", at);
    return c;
}

QList<ItemLine> readLines(json_t* o, const QString& at)
{
    QList<ItemLine> lines;
    eachObject(array(o, "Lines", at), at + QStringLiteral(".Lines"), [&](json_t* l, const QString& where) {
        // Both members are optional, so a line may hold no item and no quantity.
        lines.append({optText(l, "ItemRef", where), optNumber(l, "Quantity", where)});
    });
    return lines;
}

ItemRet readItem(json_t* o, const QString& at)
{
    ItemRet item;
    // A missing Type reads as empty text, which matches no kind and so is an error.
    const QString type = text(o, "Type", at);
    const std::optional<ItemKind> kind = ItemKindFromName(type);
    if (!kind)
        bad(at + QStringLiteral(".Type"), "not an item kind");
    item.ortype = *kind;
    item.ListID = optText(o, "ListID", at);
    item.EditSequence = optText(o, "EditSequence", at);
    item.Name = optText(o, "Name", at);
    item.IsActive = flag(o, "IsActive", true, at);
    // The two price shapes are read independently, and a document may hold neither, one or both.
    if (json_t* sp = json_object_get(o, "SalesOrPurchase"); sp && !json_is_null(sp)) {
        const QString where = at + QStringLiteral(".SalesOrPurchase");
        if (!json_is_object(sp))
            bad(where, "an object is expected");
        item.ORSalesPurchase.SalesOrPurchase = SalesOrPurchase{
            text(sp, "Desc", where), optNumber(sp, "Price", where), optNumber(sp, "PricePercent", where)};
    }
    if (json_t* sp = json_object_get(o, "SalesAndPurchase"); sp && !json_is_null(sp)) {
        const QString where = at + QStringLiteral(".SalesAndPurchase");
        if (!json_is_object(sp))
            bad(where, "an object is expected");
        item.ORSalesPurchase.SalesAndPurchase =
            SalesAndPurchase{text(sp, "SalesDesc", where), text(sp, "PurchaseDesc", where),
                             optNumber(sp, "SalesPrice", where), optNumber(sp, "PurchaseCost", where)};
    }
    item.SalesDesc = optText(o, "SalesDesc", at);
    item.PurchaseDesc = optText(o, "PurchaseDesc", at);
    item.SalesPrice = optNumber(o, "SalesPrice", at);
    item.PurchaseCost = optNumber(o, "PurchaseCost", at);
    item.TaxRate = optNumber(o, "TaxRate", at);
    item.ItemDesc = text(o, "ItemDesc", at);
    item.Lines = readLines(o, at);
    return item;
}

EstimateLineRet readEstimateLine(json_t* o, const QString& at)
{
    EstimateLineRet line;
    line.TxnLineID = text(o, "TxnLineID", at);
    line.ItemListID = text(o, "ItemRef", at);
    line.ItemFullName = text(o, "ItemFullName", at);
    line.Desc = text(o, "Desc", at);
    // A missing Quantity, Rate or Amount reads as 0, whereas MarkupRatePercent stays absent.
    line.Quantity = optNumber(o, "Quantity", at).value_or(0);
    line.Rate = optNumber(o, "Rate", at).value_or(0);
    line.Amount = optNumber(o, "Amount", at).value_or(0);
    line.MarkupRatePercent = optNumber(o, "MarkupRatePercent", at);
    line.SalesTaxCodeListID = text(o, "SalesTaxCodeRef", at);
    line.SalesTaxCodeName = text(o, "SalesTaxCodeName", at);
    line.TaxCodeName = text(o, "TaxCodeName", at);
    return line;
}

EstimateRet readEstimate(json_t* o, const QString& at)
{
    EstimateRet e;
    e.TxnID = text(o, "TxnID", at);
    e.EditSequence = text(o, "EditSequence", at);
    e.RefNumber = text(o, "RefNumber", at);
    e.CustomerListID = text(o, "CustomerRef", at);
    e.Memo = text(o, "Memo", at);
    e.TxnDate = text(o, "TxnDate", at);
    e.ItemSalesTaxListID = text(o, "ItemSalesTaxRef", at);
    eachObject(array(o, "Lines", at), at + QStringLiteral(".Lines"),
               [&](json_t* l, const QString& where) { e.Lines.append(readEstimateLine(l, where)); });
    eachObject(
        array(o, "GroupLines", at), at + QStringLiteral(".GroupLines"), [&](json_t* g, const QString& where) {
            EstimateGroupLineRet group;
            group.TxnLineID = text(g, "TxnLineID", where);
            group.ItemGroupListID = text(g, "ItemGroupRef", where);
            group.Desc = text(g, "Desc", where);
            // A group without a Quantity counts as one.
            group.Quantity = optNumber(g, "Quantity", where).value_or(1);
            eachObject(array(g, "Lines", where), where + QStringLiteral(".Lines"),
                       [&](json_t* l, const QString& w) { group.Lines.append(readEstimateLine(l, w)); });
            e.GroupLines.append(group);
        });
    return e;
}

// The counter of new ids: a whole number from 1 to MaxNextId, 1 when the file has none.
qint64 readNextId(json_t* root, const QString& at)
{
    const std::optional<double> value = optNumber(root, "NextId", at);
    if (!value)
        return 1;
    // The negated form also rejects NaN. Example: 42.5 fails the trunc check, and 0 fails the
    // range check.
    if (!(*value >= 1 && *value <= static_cast<double>(MaxNextId)) || std::trunc(*value) != *value)
        bad(at + QStringLiteral(".NextId"), "a whole number from 1 to 281474976710655 is expected");
    return static_cast<qint64>(*value);
}

// The four lists of the document, each entry read on its own.
const char* const ListNames[] = {"Customers", "Items", "SalesTaxCodes", "Estimates"};

// Anything that is not one of the first three lists is taken as an estimate, so `list` must come
// from ListNames.
void readListEntry(CompanyFile& file, const char* list, json_t* o, const QString& where)
{
    if (!json_is_object(o))
        bad(where, "an object is expected");
    if (std::strcmp(list, "Customers") == 0)
        file.Customers.append(readCustomer(o, where));
    else if (std::strcmp(list, "Items") == 0)
        file.Items.append(readItem(o, where));
    else if (std::strcmp(list, "SalesTaxCodes") == 0)
        file.SalesTaxCodes.append(
            {text(o, "ListID", where), text(o, "Name", where), flag(o, "IsTaxable", false, where)});
    else
        file.Estimates.append(readEstimate(o, where));
}

// The document's own members; lists it holds are read too (a document read whole).
CompanyFile readHead(json_t* root)
{
    const QString at = QStringLiteral("document");
    if (!json_is_object(root))
        bad(at, "an object is expected");
    // The format is checked before any other member, so a foreign JSON file fails with this one
    // message.
    if (text(root, "Format", at) != QLatin1String(FormatName))
        bad(at, "not a simulated company file");
    CompanyFile file;
    file.CompanyName = text(root, "CompanyName", at);
    file.NextId = readNextId(root, at);
    for (const char* list : ListNames)
        eachObject(array(root, list, at), QLatin1String(list),
                   [&](json_t* o, const QString& where) { readListEntry(file, list, o, where); });
    return file;
}

// A file edited by hand, or without a counter, may hold ids at or above it: new ones go above every
// id in the file.
void raiseCounter(CompanyFile& file)
{
    // Example: NextId 5 in a file whose highest id counter is 41 becomes 42. A NextId already
    // above every id is kept.
    file.NextId = std::max(file.NextId, HighestIdCounter(file) + 1);
}

// Reading the lists entry by entry. The whole document as one tree of values takes about twenty
// times its size; read an entry at a time it takes the entries' own size. A document whose shape
// this reader does not follow is read whole, which also finds the place of any syntax error.

bool isSpace(char c)
{
    // JSON's four whitespace bytes. No other byte counts as space here.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

qsizetype skipSpace(const QByteArray& json, qsizetype i)
{
    while (i < json.size() && isSpace(json[i]))
        ++i;
    return i;
}

// The end of the string that opens at i, just past its closing quote; -1 when it never closes.
qsizetype skipString(const QByteArray& json, qsizetype i)
{
    // A backslash skips the byte after it, so an escaped quote does not close the string.
    for (++i; i < json.size(); ++i) {
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i + 1;
    }
    return -1;
}

// The end of the value that starts at i; -1 when it runs past the end.
qsizetype skipValue(const QByteArray& json, qsizetype i)
{
    if (i >= json.size())
        return -1;
    if (json[i] == '"')
        return skipString(json, i);
    // A number, true, false or null ends at space, a comma or a closing bracket. It is not checked
    // here, but parseSpan rejects it later if it is malformed.
    if (json[i] != '{' && json[i] != '[') {
        while (i < json.size() && !isSpace(json[i]) && json[i] != ',' && json[i] != '}' && json[i] != ']')
            ++i;
        return i;
    }
    // Brackets inside strings are skipped whole. "{" and "[" are not matched against their kind of
    // closer, so a mismatch only shows when json_loadb rejects the span.
    int depth = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            i = skipString(json, i);
            if (i < 0)
                return -1;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
        ++i;
    }
    return -1;
}

JsonPtr parseSpan(const QByteArray& json, qsizetype from, qsizetype to)
{
    json_error_t error;
    // JSON_DECODE_ANY lets a bare scalar such as a NextId value parse on its own. Any failure
    // gives null, and the error text is dropped.
    return JsonPtr(
        json_loadb(json.constData() + from, static_cast<size_t>(to - from), JSON_DECODE_ANY, &error));
}

// Carries no text: it only sends the document to the whole reading, which reports syntax errors
// itself.
struct NotFollowed {};

// Past the comma before every member or entry but the first.
qsizetype skipSeparator(const QByteArray& json, qsizetype i, bool& first)
{
    // The first member or entry needs no comma. Every later one must start with one.
    if (std::exchange(first, false))
        return i;
    if (json[i] != ',')
        throw NotFollowed{};
    return skipSpace(json, i + 1);
}

// Reads the document member by member and the lists entry by entry. Throws NotFollowed for a shape
// it leaves to the whole reading, BadDocument for a member of the wrong kind.
// passedBefore(n) says that the bytes before n are not read again.
CompanyFile readByEntries(const QByteArray& json, const std::function<void(qsizetype)>& passedBefore)
{
    // Collects the document's members that are not lists, each parsed on its own, so that readHead
    // can check them as for a whole document.
    JsonPtr head(json_object());
    struct Entry {
        const char* list;
        qsizetype from, to;
    };
    // Only spans are kept in the first pass. Each entry is parsed in the second pass and freed
    // before the next one is parsed.
    std::vector<Entry> entries;
    qsizetype i = skipSpace(json, 0);
    if (i >= json.size() || json[i] != '{')
        throw NotFollowed{};
    i = skipSpace(json, i + 1);
    bool first = true;
    while (i < json.size() && json[i] != '}') {
        i = skipSeparator(json, i, first);
        const qsizetype keyEnd = i < json.size() && json[i] == '"' ? skipString(json, i) : -1;
        if (keyEnd < 0)
            throw NotFollowed{};
        // The raw bytes between the quotes. A key with an escape is sent to the whole reading
        // rather than decoded here.
        const QByteArray key = json.mid(i + 1, keyEnd - i - 2);
        if (key.contains('\\'))
            throw NotFollowed{};
        i = skipSpace(json, keyEnd);
        if (i >= json.size() || json[i] != ':')
            throw NotFollowed{};
        i = skipSpace(json, i + 1);
        const char* list = nullptr;
        for (const char* name : ListNames)
            if (key == name)
                list = name;
        // A list member whose value is not "[" (null, for example) is stored in head like any
        // other member, and readHead's array() then judges it.
        if (list && i < json.size() && json[i] == '[') {
            i = skipSpace(json, i + 1);
            bool firstEntry = true;
            while (i < json.size() && json[i] != ']') {
                i = skipSeparator(json, i, firstEntry);
                const qsizetype end = skipValue(json, i);
                if (end < 0)
                    throw NotFollowed{};
                entries.push_back({list, i, end});
                // First pass: bytes up to the entry's end have been scanned.
                if (passedBefore)
                    passedBefore(end);
                i = skipSpace(json, end);
            }
            // A list that never closes leaves the whole reading to report where.
            if (i >= json.size())
                throw NotFollowed{};
            i = skipSpace(json, i + 1);
            continue;
        }
        const qsizetype end = skipValue(json, i);
        if (end < 0)
            throw NotFollowed{};
        JsonPtr value = parseSpan(json, i, end);
        if (!value)
            throw NotFollowed{};
        // json_object_set_new takes the reference that release() gives up. A repeated key replaces
        // the earlier value.
        json_object_set_new(head.get(), key.constData(), value.release());
        i = skipSpace(json, end);
    }
    // After the closing brace only whitespace may follow.
    if (i >= json.size() || skipSpace(json, i + 1) != json.size())
        throw NotFollowed{};

    // The head's Format, CompanyName and NextId are checked before any entry is parsed, so a
    // foreign document fails early.
    CompanyFile file = readHead(head.get());
    // Counts entries per list, so error paths number them as the whole reading does.
    int index[std::size(ListNames)] = {};
    for (const Entry& entry : entries) {
        JsonPtr value = parseSpan(json, entry.from, entry.to);
        if (!value)
            throw NotFollowed{};
        // Comparing pointers works because entry.list was taken from ListNames itself.
        const size_t n =
            static_cast<size_t>(std::find_if(std::begin(ListNames), std::end(ListNames),
                                             [&](const char* name) { return name == entry.list; }) -
                                std::begin(ListNames));
        readListEntry(file, entry.list, value.get(),
                      QStringLiteral("%1[%2]").arg(QLatin1String(entry.list)).arg(index[n]++));
        // Second pass: `passed` falls back to the start, which ReadCompanyFile counts as a new
        // pass.
        if (passedBefore)
            passedBefore(entry.to);
    }
    return file;
}

// The document from its bytes; passedBefore as for readByEntries.
CompanyFileResult parseDocument(const QByteArray& document,
                                const std::function<void(qsizetype)>& passedBefore)
{
    // A byte order mark before the document, as some editors save one, is no part of it.
    const QByteArray json = document.startsWith("\xEF\xBB\xBF")
                                ? QByteArray::fromRawData(document.constData() + 3, document.size() - 3)
                                : document;
    try {
        // A BadDocument here is final. Only NotFollowed falls through to the whole reading below.
        CompanyFile file = readByEntries(json, passedBefore);
        raiseCounter(file);
        return {std::move(file), QString()};
    } catch (const BadDocument& e) {
        return {std::nullopt, os::exceptionText(e)};
    } catch (const NotFollowed&) {
    }
    json_error_t error;
    // With no flags jansson accepts only an object or an array at the top level. Anything else
    // gives a syntax error with its place.
    JsonPtr root(json_loadb(json.constData(), static_cast<size_t>(json.size()), 0, &error));
    if (!root)
        return {std::nullopt, QStringLiteral("line %1, column %2: %3")
                                  .arg(error.line)
                                  .arg(error.column)
                                  .arg(QString::fromUtf8(error.text))};
    try {
        CompanyFile file = readHead(root.get());
        raiseCounter(file);
        return {std::move(file), QString()};
    } catch (const BadDocument& e) {
        return {std::nullopt, os::exceptionText(e)};
    }
}

// Writing.

void put(json_t* o, const char* key, json_t* value)
{
    // json_object_set_new takes over the caller's reference to `value`.
    json_object_set_new(o, key, value);
}
void putText(json_t* o, const char* key, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    put(o, key, json_stringn(utf8.constData(), static_cast<size_t>(utf8.size())));
}
void putOpt(json_t* o, const char* key, const std::optional<QString>& value)
{
    if (value)
        putText(o, key, *value);
}
// Empty text is left out, and text() reads a missing member back as empty, so the value survives a
// round trip.
void putNonEmpty(json_t* o, const char* key, const QString& value)
{
    if (!value.isEmpty())
        putText(o, key, value);
}
// Written as a real even when it is a whole number. optNumber reads either kind back.
void putOpt(json_t* o, const char* key, const std::optional<double>& value)
{
    if (value)
        put(o, key, json_real(*value));
}

// Each field is optional. An address whose fields are all empty is still written, as {}, and reads
// back as a present address.
json_t* addressJson(const Address& a)
{
    json_t* o = json_object();
    putNonEmpty(o, "Addr1", a.Addr1);
    putNonEmpty(o, "Addr2", a.Addr2);
    putNonEmpty(o, "Addr3", a.Addr3);
    putNonEmpty(o, "City", a.City);
    putNonEmpty(o, "State", a.State);
    putNonEmpty(o, "Province", a.Province);
    putNonEmpty(o, "PostalCode", a.PostalCode);
    putNonEmpty(o, "Country", a.Country);
    return o;
}

json_t* customerJson(const CustomerRet& c)
{
    json_t* o = json_object();
    putOpt(o, "ListID", c.ListID);
    putOpt(o, "EditSequence", c.EditSequence);
    putOpt(o, "Name", c.Name);
    putOpt(o, "ParentRef", c.ParentListID);
    // IsActive is written whether it is true or false, so a written customer never falls back to
    // the reader's default.
    put(o, "IsActive", json_boolean(c.IsActive));
    putNonEmpty(o, "CompanyName", c.CompanyName);
    putNonEmpty(o, "Contact", c.Contact);
    putNonEmpty(o, "AltContact", c.AltContact);
    putNonEmpty(o, "Phone", c.Phone);
    putNonEmpty(o, "AltPhone", c.AltPhone);
    putNonEmpty(o, "Fax", c.Fax);
    putNonEmpty(o, "Email", c.Email);
    if (c.BillAddress)
        put(o, "BillAddress", addressJson(*c.BillAddress));
    if (c.ShipAddress)
        put(o, "ShipAddress", addressJson(*c.ShipAddress));
    return o;
}

json_t* itemJson(const ItemRet& item)
{
    json_t* o = json_object();
    putText(o, "Type", ItemKindName(item.ortype));
    putOpt(o, "ListID", item.ListID);
    putOpt(o, "EditSequence", item.EditSequence);
    putOpt(o, "Name", item.Name);
    put(o, "IsActive", json_boolean(item.IsActive));
    if (const auto& sp = item.ORSalesPurchase.SalesOrPurchase) {
        json_t* s = json_object();
        putText(s, "Desc", sp->Desc);
        putOpt(s, "Price", sp->Price);
        putOpt(s, "PricePercent", sp->PricePercent);
        put(o, "SalesOrPurchase", s);
    }
    if (const auto& sp = item.ORSalesPurchase.SalesAndPurchase) {
        json_t* s = json_object();
        putText(s, "SalesDesc", sp->SalesDesc);
        putText(s, "PurchaseDesc", sp->PurchaseDesc);
        putOpt(s, "SalesPrice", sp->SalesPrice);
        putOpt(s, "PurchaseCost", sp->PurchaseCost);
        put(o, "SalesAndPurchase", s);
    }
    putOpt(o, "SalesDesc", item.SalesDesc);
    putOpt(o, "PurchaseDesc", item.PurchaseDesc);
    putOpt(o, "SalesPrice", item.SalesPrice);
    putOpt(o, "PurchaseCost", item.PurchaseCost);
    putOpt(o, "TaxRate", item.TaxRate);
    putNonEmpty(o, "ItemDesc", item.ItemDesc);
    // The lines member is left out when there are none, and readLines reads a missing list as
    // empty.
    if (!item.Lines.isEmpty()) {
        json_t* lines = json_array();
        for (const ItemLine& line : item.Lines) {
            json_t* l = json_object();
            putOpt(l, "ItemRef", line.ItemListID);
            putOpt(l, "Quantity", line.Quantity);
            json_array_append_new(lines, l);
        }
        put(o, "Lines", lines);
    }
    return o;
}

json_t* estimateLineJson(const EstimateLineRet& line)
{
    json_t* l = json_object();
    putText(l, "TxnLineID", line.TxnLineID);
    putText(l, "ItemRef", line.ItemListID);
    putNonEmpty(l, "ItemFullName", line.ItemFullName);
    putNonEmpty(l, "Desc", line.Desc);
    // Quantity, Rate and Amount are always written, so the reader's 0 defaults apply only to files
    // edited by hand.
    put(l, "Quantity", json_real(line.Quantity));
    put(l, "Rate", json_real(line.Rate));
    putOpt(l, "MarkupRatePercent", line.MarkupRatePercent);
    put(l, "Amount", json_real(line.Amount));
    putNonEmpty(l, "SalesTaxCodeRef", line.SalesTaxCodeListID);
    putNonEmpty(l, "SalesTaxCodeName", line.SalesTaxCodeName);
    putNonEmpty(l, "TaxCodeName", line.TaxCodeName);
    return l;
}

json_t* estimateJson(const EstimateRet& e)
{
    json_t* o = json_object();
    putText(o, "TxnID", e.TxnID);
    putText(o, "EditSequence", e.EditSequence);
    putNonEmpty(o, "RefNumber", e.RefNumber);
    putText(o, "CustomerRef", e.CustomerListID);
    putNonEmpty(o, "Memo", e.Memo);
    putNonEmpty(o, "TxnDate", e.TxnDate);
    putNonEmpty(o, "ItemSalesTaxRef", e.ItemSalesTaxListID);
    // Lines and GroupLines are written even when empty.
    json_t* lines = json_array();
    for (const EstimateLineRet& line : e.Lines)
        json_array_append_new(lines, estimateLineJson(line));
    put(o, "Lines", lines);
    json_t* groups = json_array();
    for (const EstimateGroupLineRet& g : e.GroupLines) {
        json_t* go = json_object();
        putText(go, "TxnLineID", g.TxnLineID);
        putText(go, "ItemGroupRef", g.ItemGroupListID);
        putNonEmpty(go, "Desc", g.Desc);
        put(go, "Quantity", json_real(g.Quantity));
        json_t* inner = json_array();
        for (const EstimateLineRet& line : g.Lines)
            json_array_append_new(inner, estimateLineJson(line));
        put(go, "Lines", inner);
        json_array_append_new(groups, go);
    }
    put(o, "GroupLines", groups);
    return o;
}

} // namespace

CompanyFileResult ParseCompanyFile(const QByteArray& json)
{
    // No progress is reported and no pages are released: the bytes belong to the caller.
    return parseDocument(json, {});
}

CompanyFileResult ReadCompanyFile(const QString& path, const ReadProgress& progress)
{
    QFile f(path);
    QString reason;
    if (!os::OpenFoundFile(f, QIODevice::ReadOnly, &reason))
        return {std::nullopt, reason};
    // Mapped rather than read, so that the pages already parsed can be let go: the file then
    // takes memory only for the entry in hand.
    const qint64 size = f.size();
    // An empty file, or one that cannot be mapped, is read into memory instead.
    uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    CompanyFileResult result;
    if (mapped) {
        // fromRawData does not copy, so `json` must not be used after unmap. The parsed strings in
        // the result are copies.
        const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
        const qsizetype page = static_cast<qsizetype>(::sysconf(_SC_PAGESIZE));
        qsizetype released = 0;
        // The entries are passed twice, once to find them and once to read them.
        qint64 pass = 0;
        qsizetype last = 0;
        result = parseDocument(json, [&](qsizetype passed) {
            if (passed < last)
                ++pass;
            last = passed;
            if (progress)
                progress(pass * size + passed, 2 * size);
            // Rounded down to a page boundary, since madvise works on whole pages.
            const qsizetype upTo = passed / page * page;
            if (upTo < released) // the entries' second pass, from the start again
                released = 0;
            // Released in steps of at least 256 pages, 1 MiB with 4096-byte pages, to keep madvise
            // calls few. Pages touched again are read back in from the file.
            if (upTo - released >= 256 * page) {
                ::madvise(mapped + released, static_cast<size_t>(upTo - released), MADV_DONTNEED);
                released = upTo;
            }
        });
        f.unmap(mapped);
    } else {
        // This path reports no progress, and it holds the whole file in memory.
        result = ParseCompanyFile(f.readAll());
    }
    if (!result.file)
        result.error = path + QStringLiteral(": ") + result.error;
    return result;
}

namespace {

// 17 significant digits let every double read back unchanged. JSON_ENCODE_ANY lets a bare string
// or number be dumped alone as a member's value.
constexpr size_t DumpFlags = JSON_INDENT(2) | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(17) | JSON_ENCODE_ANY;

// One value as text, its lines after the first indented by `indent` blanks.
void appendValue(QByteArray& out, json_t* value, int indent)
{
    // Takes over the reference the caller passed, so the value is freed once it has been dumped.
    JsonPtr owned(value);
    // json_dumps returns a malloc'd buffer, which is freed with free once it has been copied.
    char* dumped = json_dumps(owned.get(), DumpFlags);
    QByteArray text(dumped);
    free(dumped);
    // Example: with indent 4, each inner line of an entry gains four blanks so that it sits under
    // the list's own indentation.
    text.replace("\n", "\n" + QByteArray(indent, ' '));
    out += text;
}

void appendMember(QByteArray& out, bool& first, const char* key, json_t* value)
{
    // Commas go before every member but the first, matching skipSeparator on the way back in.
    out += first ? "\n  \"" : ",\n  \"";
    first = false;
    out += key;
    out += "\": ";
    appendValue(out, value, 2);
}

// A list written entry by entry: the whole document as one tree of values would take about twenty
// times its size.
template <typename T, typename ToJson>
void appendList(QByteArray& out, bool& first, const char* key, const QList<T>& list, ToJson toJson)
{
    out += first ? "\n  \"" : ",\n  \"";
    first = false;
    out += key;
    if (list.isEmpty()) {
        out += "\": []";
        return;
    }
    // Each entry's tree is built, dumped and freed before the next one, so only one entry's tree
    // exists at a time.
    out += "\": [";
    for (qsizetype i = 0; i < list.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        appendValue(out, toJson(list[i]), 4);
    }
    out += "\n  ]";
}

json_t* taxCodeJson(const SalesTaxCodeRet& code)
{
    json_t* c = json_object();
    putText(c, "ListID", code.ListID);
    putText(c, "Name", code.Name);
    // IsTaxable is always written, so the reader's false default applies only to files edited by
    // hand.
    put(c, "IsTaxable", json_boolean(code.IsTaxable));
    return c;
}

} // namespace

QByteArray CompanyFileJson(const CompanyFile& file)
{
    QByteArray out = "{";
    bool first = true;
    const QByteArray name = file.CompanyName.toUtf8();
    // The head members come before the lists, so readByEntries has all of them in head before it
    // parses any entry.
    appendMember(out, first, "Format", json_string(FormatName));
    appendMember(out, first, "FormatVersion", json_integer(FormatVersion));
    appendMember(out, first, "CompanyName", json_stringn(name.constData(), static_cast<size_t>(name.size())));
    // Written as an integer, and readNextId accepts it through optNumber.
    appendMember(out, first, "NextId", json_integer(file.NextId));
    appendList(out, first, "Customers", file.Customers, customerJson);
    appendList(out, first, "Items", file.Items, itemJson);
    appendList(out, first, "SalesTaxCodes", file.SalesTaxCodes, taxCodeJson);
    appendList(out, first, "Estimates", file.Estimates, estimateJson);
    out += "\n}\n";
    return out;
}

bool WriteCompanyFile(const CompanyFile& file, const QString& path, QString* error)
{
    QString reason;
    // CompanyFileJson builds the complete text in memory before the file is touched.
    if (os::ReplaceFileContents(path, CompanyFileJson(file), &reason))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + reason;
    return false;
}

} // namespace costrel::qbsdk
