#pragma once

// The texts of the connection and session error codes, and the qbXML version that the session's
// request sets ask for and that the running QuickBooks must accept.

#include <QString>

namespace costrel::quickbooks {

class QuickBooksLink;

// The message for a code that OpenConnection or BeginSession returned.
QString QuickBooksErrorText(long code);

// The qbXML major version of every request set: Canada 3; US 3 with group items, 2 while the item
// import dialog is open on sales tax items, else 1.
int QuickBooksEditionCode(const QuickBooksLink& link);

// The version the country needs for the features in use, and the message when it is missing.
struct RequiredVersion {
    QString version;
    QString message;
};
// country: 0 Canada, 1 US (Other needs nothing and is never asked).
RequiredVersion RequiredVersionFor(const QuickBooksLink& link, int country);

} // namespace costrel::quickbooks
