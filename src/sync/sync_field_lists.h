#pragma once

// The six per-table field lists that the record coding consults: fields not sent, server keys not
// received, rename pairs, fields read as integers and booleans that travel negated. Refilled before
// each table is exchanged; every look-up ignores letter case.

#include <QString>
#include <QStringList>

namespace costrel::sync {

enum class SyncDirection { ToServer, FromServer };

struct SyncFieldLists {
    QStringList NoSendFields;
    QStringList NoReceiveFields;
    QStringList RenameLocalNames;
    QStringList RenameServerNames; // entry i pairs with entry i of RenameLocalNames
    QStringList IntegerFields;
    QStringList InvertedBooleans;

    void clear();
    void addRename(const QString& local, const QString& server);

    bool IsExcludedOnSend(const QString& localName) const;
    bool IsSkippedOnReceive(const QString& serverKey) const;
    bool IsIntegerField(const QString& localName) const;
    // Towards the server: the paired server name of a renamed local field; from the server: the
    // paired local name of a renamed server key; else the name itself. Always in lower case; the
    // first matching pair wins.
    QString MapSyncFieldName(const QString& name, SyncDirection direction) const;
    bool MapInvertedBoolean(bool value, const QString& localName) const;
};

} // namespace costrel::sync
