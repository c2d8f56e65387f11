/*
 * Holds the per-table field lists and answers the look-ups the record coding makes against them,
 * each one ignoring letter case. clear() empties all six lists before they are refilled, and
 * addRename() appends to both rename lists together so that entry i of each stays a pair.
 */
#include "sync/sync_field_lists.h"

namespace costrel::sync {

void SyncFieldLists::clear()
{
    NoSendFields.clear();
    NoReceiveFields.clear();
    RenameLocalNames.clear();
    RenameServerNames.clear();
    IntegerFields.clear();
    InvertedBooleans.clear();
}

void SyncFieldLists::addRename(const QString& local, const QString& server)
{
    RenameLocalNames.append(local);
    RenameServerNames.append(server);
}

bool SyncFieldLists::IsExcludedOnSend(const QString& localName) const
{
    return NoSendFields.contains(localName, Qt::CaseInsensitive);
}

bool SyncFieldLists::IsSkippedOnReceive(const QString& serverKey) const
{
    return NoReceiveFields.contains(serverKey, Qt::CaseInsensitive);
}

bool SyncFieldLists::IsIntegerField(const QString& localName) const
{
    return IntegerFields.contains(localName, Qt::CaseInsensitive);
}

QString SyncFieldLists::MapSyncFieldName(const QString& name, SyncDirection direction) const
{
    // Picks which side of the pairs to search and which to return. For example, ToServer with the
    // pair ("Qty", "AMOUNT") maps "QTY" to "amount".
    const QStringList& from = direction == SyncDirection::ToServer ? RenameLocalNames : RenameServerNames;
    const QStringList& to = direction == SyncDirection::ToServer ? RenameServerNames : RenameLocalNames;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
        if (from[i].compare(name, Qt::CaseInsensitive) == 0)
            return to[i].toLower();
    return name.toLower();
}

bool SyncFieldLists::MapInvertedBoolean(bool value, const QString& localName) const
{
    return InvertedBooleans.contains(localName, Qt::CaseInsensitive) ? !value : value;
}

} // namespace costrel::sync
