#pragma once

// The simulated accounting company file: its lists and estimates in memory, kept on disk as a JSON
// document (extension ".qbw"). It stands in for the company file of the accounting program, whose
// SDK exists only on Windows.

#include "platform/qbsdk/qb_types.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace costrel::qbsdk {

struct CompanyFile {
    QString CompanyName;
    QList<CustomerRet> Customers;
    QList<ItemRet> Items;
    QList<SalesTaxCodeRet> SalesTaxCodes;
    QList<EstimateRet> Estimates;
    // The counter behind new list ids, transaction ids and line ids; never reused, and always above
    // the counter of every id in the file (HighestIdCounter).
    qint64 NextId = 1;

    // A new id in the SDK's form ("8000002A-1234567890").
    QString NewListId();
    QString NewTxnLineId();
    // The next edit sequence of a record whose sequence is `current`.
    static QString NextEditSequence(const QString& current);

    CustomerRet* customerByListId(const QString& listId);
    CustomerRet* customerByFullName(const QString& fullName);
    ItemRet* itemByListId(const QString& listId);
    ItemRet* itemByFullName(const QString& fullName);
    EstimateRet* estimateByTxnId(const QString& txnId);
    const SalesTaxCodeRet* taxCodeByListId(const QString& listId) const;
    // The full name of a customer: its parents' names and its own, joined by ":".
    QString fullNameOf(const CustomerRet& customer) const;

    bool operator==(const CompanyFile&) const = default;
};

// The greatest NextId a file may hold: its ids stay within 12 hexadecimal digits.
inline constexpr qint64 MaxNextId = 0xFFFFFFFFFFFFLL;

// The greatest counter among the ids of a file (list ids, transaction ids, line ids), 0 for none.
// An id's counter is its hexadecimal part before the "-" less 0x80000000, as NewListId makes them.
qint64 HighestIdCounter(const CompanyFile& file);

// Reading and writing the document. Errors come back as a text that names the fault and, for a
// document that does not parse, its line and column.
struct CompanyFileResult {
    std::optional<CompanyFile> file;
    QString error;
};
// Hears how far a long read has come, done of total; the read always runs to its end.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;
CompanyFileResult ReadCompanyFile(const QString& path, const ReadProgress& progress = {});
CompanyFileResult ParseCompanyFile(const QByteArray& json);
// Written whole or not at all (the old file then stays as it was); false with "<path>: <reason>".
bool WriteCompanyFile(const CompanyFile& file, const QString& path, QString* error = nullptr);
QByteArray CompanyFileJson(const CompanyFile& file);

} // namespace costrel::qbsdk
