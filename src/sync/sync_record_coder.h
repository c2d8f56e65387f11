#pragma once

// One record of a synchronised table as the sync's flat JSON object, and back: the sent fields in
// stored order under their lower-case (renamed) keys, texts through EscapeSyncText, booleans as 1
// or 0 (negated when listed), numbers, dates as day numbers from 30 December 1899.

#include "sync/sync_field_lists.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

typedef struct json_t json_t;

namespace costrel::dbf {
class Table;
}

namespace costrel::sync {

// How a received value is read, by the local field it goes to.
enum class ReceivedFieldKind { Text = 1, Integer = 3, Boolean = 5, Float = 6 };

// Writes records of one table. Built once per table exchange from the table's fields and lists.
class SyncRecordEncoder {
public:
    SyncRecordEncoder(const dbf::Table& table, const SyncFieldLists& lists);

    // Appends the record text of the record in the table's buffer. False, with nothing appended and
    // the reason in error, when a value cannot be written as JSON.
    bool encode(const dbf::Table& table, QByteArray& out, QString& error) const;

    // Fields of a type that does not travel (binary), left out of every record.
    const QStringList& untravelledFields() const { return untravelled_; }

private:
    enum class Kind { Text, Memo, Integer, Boolean, Real, Date };
    struct SentField {
        int field;
        QByteArray key; // "\"name\":"
        Kind kind;
        bool inverted;
    };
    std::vector<SentField> sent_;
    QStringList untravelled_;
};

// A received key that names no field of the table: the two installations disagree about the
// table, so the exchange ends at that record rather than store part of it.
struct UnmatchedReceivedField : std::runtime_error {
    explicit UnmatchedReceivedField(const QString& receivedKey)
        : std::runtime_error("non-matching received field " + receivedKey.toStdString()), key(receivedKey)
    {
    }
    QString key;
};

// Stores received objects into records of one table.
class SyncRecordDecoder {
public:
    SyncRecordDecoder(const dbf::Table& table, const SyncFieldLists& lists);

    // Stores every key of the object into the table's buffer (a record read or a new one). Throws
    // UnmatchedReceivedField for a key that names no field, before anything of the object is stored.
    void store(json_t* object, dbf::Table& table) const;

    ReceivedFieldKind kindOf(const QString& localName) const;
    // Why store() would refuse a value of the object (a number too wide for its field, a date past
    // the year 9999), naming the field; empty when every value fits. Writes nothing.
    QString fault(json_t* object) const;

private:
    struct Target {
        int field = -1; // -1: skipped
        ReceivedFieldKind kind = ReceivedFieldKind::Text;
        bool inverted = false;
        bool date = false;
        bool memo = false;
        int width = 0;
        bool unknown = false;
    };
    const Target& targetOf(const char* key) const;

    const dbf::Table& table_;
    const SyncFieldLists& lists_;
    mutable QHash<QByteArray, Target> targets_;
};

// Values of received JSON, read leniently: a string holding a number, any JSON number, true/false.
std::int64_t ReceivedWholeNumber(json_t* value);
double ReceivedRealNumber(json_t* value);
QByteArray ReceivedText(json_t* value);

// Day numbers of the sync's dates: day 0 is 30 December 1899.
double DayNumberOf(const QDate& date);
QDate DateOfDayNumber(double dayNumber);

} // namespace costrel::sync
