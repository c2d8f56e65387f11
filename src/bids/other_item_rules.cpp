/*
 * Holds the rules and record edits for other items that the panel and the detail dialogs use. The
 * record functions write through the view's field setters. OtherItemInUse instead scans the
 * engine's file directly, which leaves the view's cursor where it is. The choice functions map
 * stored codes to radio-group indexes and back: by country for tax kinds, by markup or commission
 * for the markup dialog, and through TaxabilityFor and TaxabilityChoice, which invert each other
 * for general and freight items. DetailButtonsFor and OtherGridCellHint turn a TYPE into button
 * states and grid tooltips.
 */
#include "bids/other_item_rules.h"

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::bids {

namespace {

// These field names are shared by more than one function below.
const QString UPDATE = QStringLiteral("UPDATE");
const QString DELETEDX = QStringLiteral("DELETEDX");

} // namespace

const QStringList& OtherTypeChoices()
{
    // The order matters, because a choice's index is the TYPE stored, as in OtherItemType.
    static const QStringList choices{"General", "Freight", "Tax", "Markup", "Commission"};
    return choices;
}

// A new item starts with ETAXI 1, OTAXI 0, every flag false and CREATION 0. Types above Freight (2
// Tax, 3 Markup and 4 Commission) get QTY 1, and general and freight items leave QTY untouched.
void FillNewOtherItem(TableComponent& items, RecordId otherId, int type, UpdateStamp stamp,
                      RecordId organisation)
{
    items.setInteger(QStringLiteral("OTHERID"), otherId);
    items.setInteger(QStringLiteral("ETAXI"), 1);
    items.setInteger(QStringLiteral("OTAXI"), 0);
    items.setText(QStringLiteral("DESC"), QString());
    for (const char* flag : {"LABOR", "DELETEDX", "UNTAX", "EPIGGY", "OPIGGY"})
        items.setBoolean(QString::fromLatin1(flag), false);
    items.setInteger(QStringLiteral("TYPE"), type);
    items.setInteger(QStringLiteral("ORGID"), organisation);
    items.setNumber(UPDATE, stamp);
    items.setNumber(QStringLiteral("CREATION"), 0);
    if (type > static_cast<int>(OtherItemType::Freight))
        items.setNumber(QStringLiteral("QTY"), 1);
}

RecordId DuplicateOtherItem(TableComponent& items, RecordId newId, UpdateStamp stamp, RecordId organisation)
{
    if (!items.hasRecord())
        return 0;
    const char* const codes[] = {"ETAXI", "OTAXI", "TYPE"};
    const char* const flags[] = {"LABOR", "UNTAX", "EPIGGY", "OPIGGY"};
    const char* const numbers[] = {"HOURS", "PRICE", "QTY"};
    // All values are read into locals before append, because after append the getters and setters
    // address the new row.
    std::int64_t codeValues[3];
    bool flagValues[4];
    double numberValues[3];
    for (int i = 0; i < 3; ++i)
        codeValues[i] = items.integer(QString::fromLatin1(codes[i]));
    for (int i = 0; i < 4; ++i)
        flagValues[i] = items.boolean(QString::fromLatin1(flags[i]));
    for (int i = 0; i < 3; ++i)
        numberValues[i] = items.number(QString::fromLatin1(numbers[i]));
    const QString desc = items.text(QStringLiteral("DESC"));

    items.append();
    items.setInteger(QStringLiteral("ORGID"), organisation);
    items.setNumber(UPDATE, stamp);
    items.setNumber(QStringLiteral("CREATION"), 0);
    // The copy is never marked deleted, and it gets its own id, organisation, stamp and CREATION
    // 0, whatever the source row held.
    items.setBoolean(DELETEDX, false);
    items.setInteger(QStringLiteral("OTHERID"), newId);
    for (int i = 0; i < 3; ++i)
        items.setInteger(QString::fromLatin1(codes[i]), codeValues[i]);
    for (int i = 0; i < 4; ++i)
        items.setBoolean(QString::fromLatin1(flags[i]), flagValues[i]);
    for (int i = 0; i < 3; ++i)
        items.setNumber(QString::fromLatin1(numbers[i]), numberValues[i]);
    items.setText(QStringLiteral("DESC"), desc);
    items.setText(QStringLiteral("ITEMLID"), QString());
    items.post();
    return newId;
}

bool OtherItemInUse(TableComponent& allLinks, RecordId otherId)
{
    // A view that is not open counts as no use, so the caller goes on to remove the item.
    if (!allLinks.isOpen())
        return false;
    // Read from the file: the view's cursor stays where it is.
    dbf::Table& file = allLinks.engineTable();
    file.refresh();
    const int item = file.field("OTHERID");
    const int deleted = file.field("DELETEDX");
    // Record numbers run from 1 to recordCount. A row counts only when it is neither deleted in
    // the engine nor flagged by DELETEDX, and the first match ends the scan.
    for (int recno = 1; recno <= file.recordCount(); ++recno) {
        file.read(recno);
        if (!file.isDeleted() && !file.boolean(deleted) && file.integer(item) == otherId)
            return true;
    }
    return false;
}

// Soft delete: the row stays in the file with DELETEDX set and UPDATE set to the given stamp.
bool RemoveOtherItem(TableComponent& items, UpdateStamp stamp)
{
    if (!items.hasRecord())
        return false;
    items.edit();
    items.setNumber(UPDATE, stamp);
    items.setBoolean(DELETEDX, true);
    items.post();
    return true;
}

void ChangeOtherItemType(TableComponent& items, int type)
{
    // The current row is edited without a check for one, so the caller must make sure a record
    // exists.
    items.edit();
    items.setBoolean(QStringLiteral("LABOR"), false);
    items.setInteger(QStringLiteral("TYPE"), type);
    // Only Tax gets QTY 1 here, whereas FillNewOtherItem sets it for markup and commission as
    // well.
    if (type == static_cast<int>(OtherItemType::Tax))
        items.setNumber(QStringLiteral("QTY"), 1);
    items.post();
}

QStringList TaxKindChoices(int country)
{
    if (country == 0)
        return {"Tax exempt",
                "GST on labor, materials and markup",
                "PST on labor, materials and markup",
                "HST on labor, materials and markup",
                "PST on materials and markup",
                "PST on materials without markup (not visible)",
                "Zero rated",
                "PST on materials without markup (visible)"};
    return {"Tax exempt", "Tax labor, materials and markup", "Tax materials and markup",
            "Tax materials without markup (not visible)", "Tax materials without markup (visible)"};
}

int TaxKindShown(int etaxi, int country)
{
    // For example, ETAXI 6 opens as 6 in Canada and as 0 for any other country.
    return etaxi >= 0 && etaxi < TaxKindChoices(country).size() ? etaxi : 0;
}

bool TaxPiggyOffered(int country)
{
    return country == 0;
}

bool TaxPiggyEnabled(int choice, int country)
{
    // Choices 2, 4, 5 and 7 are the Canadian PST choices, and only they enable the box.
    return TaxPiggyOffered(country) && (choice == 2 || choice == 4 || choice == 5 || choice == 7);
}

MarkupDialogTexts MarkupDialogTextsFor(bool markup)
{
    if (markup)
        return {QStringLiteral("Specify markup type"),
                QStringLiteral("Markup type"),
                {"Markup applies to labor and materials", "Markup applies to labor only",
                 "Markup applies to materials only"},
                true};
    // A commission shows no exempt box, so its dialog never writes OPIGGY.
    return {QStringLiteral("Specify commission type"),
            QStringLiteral("Commission type"),
            {"Fixed amount", "Percentage"},
            false};
}

const QStringList& TaxabilityChoices()
{
    static const QStringList choices{"Labor", "Material", "No tax"};
    return choices;
}

std::optional<Taxability> TaxabilityFor(int type, int choice)
{
    // Any choice outside 0 to 2 and any type other than General or Freight gives nullopt. Choice 0
    // sets LABOR only, choice 1 sets neither flag, and choice 2 sets UNTAX.
    if ((type != 0 && type != 1) || choice < 0 || choice > 2)
        return std::nullopt;
    switch (choice) {
    case 0:
        return Taxability{true, false};
    case 1:
        return Taxability{false, false};
    default:
        // A freight item taxed not at all keeps LABOR set, a general one does not.
        return Taxability{type == 1, true};
    }
}

std::optional<int> TaxabilityChoice(int type, bool labor, bool untax)
{
    // Each choice is tried through TaxabilityFor, so the two functions always agree. With four
    // flag combinations and three choices, one combination per type matches none: LABOR with UNTAX
    // for General, and UNTAX alone for Freight.
    for (int choice = 0; choice < 3; ++choice) {
        const std::optional<Taxability> flags = TaxabilityFor(type, choice);
        if (flags && flags->labor == labor && flags->untax == untax)
            return choice;
    }
    return std::nullopt;
}

DetailButtons DetailButtonsFor(int type)
{
    DetailButtons b;
    // The tests run in order: a type above 4 changes nothing; 0, 1 and any negative type enable
    // only Taxable as; 2 enables only Tax type; 3 and 4 enable the markup button with their own
    // caption and hint.
    if (type > 4) {
        b.changes = false;
    } else if (type < 2) {
        b.taxableEnabled = true;
    } else if (type == 2) {
        b.taxEnabled = true;
    } else if (type == 3) {
        b.markupEnabled = true;
        b.markupCaption = QStringLiteral("Markup type");
        b.markupHint = QStringLiteral("Specify whether markup is for all, materials or labor");
    } else {
        b.markupEnabled = true;
        b.markupCaption = QStringLiteral("Comm. type");
        b.markupHint = QStringLiteral("Specify whether commission is fixed amount or percentage");
    }
    return b;
}

std::optional<QString> OtherGridCellHint(const QString& field, int type, int helpLevel)
{
    // At help level 2 or above the grid keeps its hint. At level 1 the column's text stands alone,
    // and at any lower level the base hint follows after a blank line. The tax-type column of a
    // markup or commission returns the base hint alone at every level below 2. A field with no
    // text for the type gives nullopt, for example PRICE of type 5.
    if (helpLevel >= 2)
        return std::nullopt;
    QString text;
    if (field == QLatin1String("cType")) {
        text = QStringLiteral("To change, select Other type and click Change button");
    } else if (field == QLatin1String("cTaxType")) {
        if (type == 3 || type == 4)
            return OtherGridBaseHint;
        if (type == 2)
            text = QStringLiteral("Click Tax rate type button to change");
        else if (type == 0 || type == 1)
            text = QStringLiteral("Click Taxable as to declare this item as taxable as labor or material");
    } else if (field == QLatin1String("QTY")) {
        text = QStringLiteral("Type-in a whole or fractional quantity");
    } else if (field == QLatin1String("PRICE")) {
        switch (type) {
        case 0:
        case 4:
            text = QStringLiteral("Type-in per unit price");
            break;
        case 1:
            text = QStringLiteral("Type-in per distance unit freight charge");
            break;
        case 2:
            text = QStringLiteral("Type-in tax rate as a decimal fraction");
            break;
        case 3:
            text = QStringLiteral("Type-in markup amount as a decimal fraction");
            break;
        default:
            break;
        }
    } else if (field == QLatin1String("DESC")) {
        text = QStringLiteral("Type-in a description for this item");
    }
    if (text.isEmpty())
        return std::nullopt;
    return helpLevel == 1 ? text : text + QStringLiteral("\n\n") + OtherGridBaseHint;
}

} // namespace costrel::bids
