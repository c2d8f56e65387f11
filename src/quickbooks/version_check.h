#pragma once

// The edition and version check of a new session: the versions that QuickBooks accepts, the
// country they show, and whether the features in use are supported.

#include <QString>
#include <QStringList>

namespace costrel::qbsdk {
class QBSessionManager;
}

namespace costrel::quickbooks {

class QuickBooksLink;

inline const QString VersionsGetFailed = QStringLiteral("get failed");

// The token of a version list: "US1", "US3", "CA2", "CA3" from the last version that names one, or
// empty. Also gives the status text (the versions joined by commas).
QString VersionToken(const QStringList& versions, QString* statusText = nullptr);

// Fills versions from the session and gives the token ("get failed" when the query failed); shows
// the versions in the setup dialog's status bar.
QString GetQbxmlVersions(QStringList& versions, qbsdk::QBSessionManager& manager, QuickBooksLink& link);

// Whether an entry of the list equals the text exactly.
bool ListContains(const QStringList& list, const QString& text);

// Checks the edition against the country and the features in use; shows its own box on failure.
// Passes at once while the check has passed this run for at least the version level now needed.
bool verify_qb_edition(qbsdk::QBSessionManager& manager, QuickBooksLink& link);

} // namespace costrel::quickbooks
