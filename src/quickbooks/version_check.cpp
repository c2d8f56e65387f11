/*
 * Checks that a session's QuickBooks edition matches the chosen country and accepts the qbXML
 * version needed by the features in use. verify_qb_edition first reuses a passed check kept in
 * link.Checked when it covers the same country and a high enough level. Otherwise it asks the
 * session for its accepted versions, reduces them to a token with VersionToken, switches the
 * country to match the token's edition, and requires the version named by RequiredVersionFor. The
 * result goes to the Verified setting and link.Checked, and a corrected country is written to
 * qbsetup.dbf at once.
 */
#include "quickbooks/version_check.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/box.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/options_record.h"
#include "quickbooks/quickbooks_link.h"

namespace costrel::quickbooks {

namespace {

// The level of a required version: its major number, Canadian versions above every US one.
int levelOf(const QString& version)
{
    // Example: "CA3.0" reads the character at index 2, '3', and gives level 13; "7.0" gives level
    // 7.
    const int major = version.mid(version.startsWith(QLatin1String("CA")) ? 2 : 0, 1).toInt();
    return version.startsWith(QLatin1String("CA")) ? 10 + major : major;
}

// USCAN of qbsetup.dbf, stored at once.
void storeCountry(data::TEstimateData* d, int country)
{
    // Nothing is stored when there is no estimate data or when EditOptionsRecord edits nothing.
    if (!d || !EditOptionsRecord(d->QBSetupTable))
        return;
    dataset::TableComponent& qb = d->QBSetupTable;
    qb.setNumber(QStringLiteral("USCAN"), country);
    qb.post();
    qb.refresh();
}

void correctCountry(QuickBooksLink& link, int country)
{
    data::MainState& state = *link.State;
    // The setup dialog's radio is moved first through the hook that does not take it as the user's
    // choice; then the state and the stored USCAN follow.
    if (link.ShowCountry)
        link.ShowCountry(country);
    state.Country = country;
    storeCountry(link.Data, country);
    // The text names the US only for country 1; callers here pass 0 or 1.
    link.mainStatus(0, country == 1
                           ? QStringLiteral("Country set to US to match the QuickBooks edition found")
                           : QStringLiteral("Country set to Canada to match the QuickBooks edition found"));
}

} // namespace

QString VersionToken(const QStringList& versions, QString* statusText)
{
    QString token, status;
    for (const QString& version : versions) {
        // Every version goes into the status text, including the short ones skipped below.
        if (!status.isEmpty())
            status += QLatin1Char(',');
        status += version;
        // Versions of two characters or fewer never give a token, and a later version that names
        // one overrides an earlier one. Example: "1.0", "2.0", "3.0" give US1 and then US3;
        // "CA2.0", "CA3.0" give CA3.
        if (version.size() <= 2)
            continue;
        const QStringView head = QStringView(version).left(3);
        if (head == u"3.0")
            token = QStringLiteral("US3");
        else if (head == u"CA3")
            token = QStringLiteral("CA3");
        else if (head == u"1.0")
            token = QStringLiteral("US1");
        else if (head == u"CA2")
            token = QStringLiteral("CA2");
    }
    if (statusText)
        *statusText = status;
    return token;
}

QString GetQbxmlVersions(QStringList& versions, qbsdk::QBSessionManager& manager, QuickBooksLink& link)
{
    QString token, status;
    // An absent list means the query failed, and versions is left as it was.
    if (const std::optional<QStringList> accepted = manager.QBXMLVersionsForSession()) {
        versions.append(*accepted);
        token = VersionToken(*accepted, &status);
    } else {
        token = VersionsGetFailed;
        status = QStringLiteral("QBXMLVersionsForSession failed");
    }
    // The status reaches the setup dialog even when the query failed.
    link.setupStatus(status);
    return token;
}

bool ListContains(const QStringList& list, const QString& text)
{
    for (const QString& entry : list)
        if (entry == text)
            return true;
    return false;
}

bool verify_qb_edition(qbsdk::QBSessionManager& manager, QuickBooksLink& link)
{
    using widgets::MessageIcon;
    data::MainState& state = *link.State;
    QuickBooksChecked& checked = link.Checked;
    // A check passed for a lower level (say before group items were switched on) does not count.
    if (state.QuickBooksSettings.Verified && checked.country == state.Country &&
        (state.Country == 2 || checked.level >= levelOf(RequiredVersionFor(link, state.Country).version)))
        return true;
    QStringList versions;
    const QString token = GetQbxmlVersions(versions, manager, link);
    if (token == VersionsGetFailed) {
        ShowBox(QStringLiteral("get versions failed"), QStringLiteral("QuickBooks advisory"),
                MessageIcon::Error);
        state.QuickBooksSettings.Verified = false;
        return false;
    }
    // A US token switches a Canadian country to the US and a CA token switches a US country to
    // Canada; country 2 is left as it is.
    if (token.startsWith(QLatin1String("US"))) {
        if (state.Country == 0)
            correctCountry(link, 1);
    } else if (token.startsWith(QLatin1String("CA"))) {
        if (state.Country == 1)
            correctCountry(link, 0);
    } else {
        // An empty token, given when no version names one, ends up here.
        ShowBox(
            QStringLiteral("An edition of QuickBooks is installed that is not supported by Costrel Works"),
            QStringLiteral("Costrel Works setup error"), MessageIcon::Error);
        state.QuickBooksSettings.Verified = false;
        return false;
    }
    bool result = true;
    int level = 0;
    // Country 2 keeps result true and level 0.
    if (state.Country != 2) {
        const RequiredVersion required = RequiredVersionFor(link, state.Country);
        result = ListContains(versions, required.version);
        level = levelOf(required.version);
        if (!result)
            ShowBox(required.message, QStringLiteral("QuickBooks advisory"), MessageIcon::Error);
    }
    state.QuickBooksSettings.Verified = result;
    // A failed check stores level 0 along with Verified false, so the next session runs the full
    // check again.
    checked = {state.Country, result ? level : 0};
    return result;
}

} // namespace costrel::quickbooks
