#pragma once

#include <QDateTime>
#include <QString>

namespace costrel::reports {

// The e-mailed bid document's file name: the bid's title made safe for a file name, or "Document"
// when nothing is left, followed by ".pdf". Path separators, control characters and the characters
// other systems refuse in names become '_'; a name of dots alone becomes "Document".
QString BidAttachmentName(const QString& bidTitle);

// The subject and file stem the title gives: the title trimmed, or "Document" when it is empty.
QString BidDocumentName(const QString& bidTitle);

// The user's own folder for e-mailed documents, made when missing with access for the user alone.
// Empty, with the reason in *error, when it cannot be made or belongs to someone else.
QString MailAttachmentFolder(QString* error = nullptr);

// Removes the files of that folder last changed more than a day before `now`: a desktop mail program
// gives no sign of when it has read the document it was handed.
void RemoveOldMailAttachments(const QDateTime& now = QDateTime::currentDateTime());

} // namespace costrel::reports
