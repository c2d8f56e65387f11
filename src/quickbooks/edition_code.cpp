/*
 * Turns QuickBooks connection and session result codes into messages for the user. It also picks
 * the qbXML major version for request sets and the lowest version the running QuickBooks must
 * accept. Both choices turn on the country, the group items setting and whether the item import
 * dialog is open on sales tax items; the helper below makes that last test for both.
 */
#include "quickbooks/edition_code.h"

#include "data/main_state.h"
#include "quickbooks/quickbooks_link.h"

namespace costrel::quickbooks {

namespace {

// The item import dialog open on "QB Sales tax to CW other items".
bool importingSalesTax(const QuickBooksLink& link)
{
    return link.ImportDialog.DialogOpen && link.ImportDialog.ItemType == 4;
}

} // namespace

QString QuickBooksErrorText(long code)
{
    // The cast to quint32 lets the cases be written as unsigned hex constants, so a negative long
    // compares by its low 32 bits.
    switch (static_cast<quint32>(code)) {
    case 0x8004040Au:
        return QStringLiteral(
            "The company file you specified to Costrel Works is not the one being used by QuickBooks");
    case 0x80040418u:
        return QStringLiteral(
            "Your QuickBooks user must be an administrator to initially setup Costrel Works access");
    case 0x8004041Du:
    case 0x80040430u:
        return QStringLiteral("Your QuickBooks is not running or logged into");
    case 0x80040408u:
        return QStringLiteral(
            "Your QuickBooks is not running or logged into or it's company file is not specified correctly");
    case 0x80040420u:
    case 0x8004041Au:
        return QStringLiteral("QuickBooks access for Costrel Works has been denied");
    default:
        // An unknown code shows in lowercase hex with no prefix, taken from the same unsigned
        // value.
        return QStringLiteral("QuickBooks error ") + QString::number(static_cast<quint32>(code), 16);
    }
}

int QuickBooksEditionCode(const QuickBooksLink& link)
{
    const data::MainState& state = *link.State;
    // Country 0 is Canada, as RequiredVersionFor reads it. So Canada and group items both give 3
    // before the sales tax test is reached.
    if (state.Country == 0 || state.QuickBooksSettings.UseGroupItems)
        return 3;
    return importingSalesTax(link) ? 2 : 1;
}

RequiredVersion RequiredVersionFor(const QuickBooksLink& link, int country)
{
    const bool canada = country == 0;
    // Group items are tested before anything else, so with them the US needs 3.0 even while sales
    // tax is being imported. For Canada only the message differs: it lacks "or later".
    if (link.State->QuickBooksSettings.UseGroupItems)
        return canada
                   ? RequiredVersion{QStringLiteral("CA3.0"),
                                     QStringLiteral("Canadian QuickBooks 2004 is required by Costrel Works")}
                   : RequiredVersion{
                         QStringLiteral("3.0"),
                         QStringLiteral("US QuickBooks 2004 or later is required by Costrel Works")};
    if (canada)
        return {QStringLiteral("CA3.0"),
                QStringLiteral("Canadian QuickBooks 2004 or later is required by Costrel Works")};
    // Reached only for the US without group items; the sales tax import needs 2.0, which matches
    // edition code 2.
    if (importingSalesTax(link))
        return {QStringLiteral("2.0"),
                QStringLiteral("US QuickBooks 2003 or later is required by Costrel Works")};
    return {QStringLiteral("1.0"),
            QStringLiteral("US QuickBooks 2002 or later is required by Costrel Works")};
}

} // namespace costrel::quickbooks
