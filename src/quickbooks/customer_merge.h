#pragma once

// Merging the active QuickBooks customers into company.dbf: a customer already linked is left alone,
// one whose name matches an unlinked customer links that customer, any other is added.

#include "exchange/import_target.h"
#include "platform/qbsdk/qb_types.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;

namespace costrel::data {
struct MainState;
}
namespace costrel::dataset {
class TableComponent;
}

namespace costrel::quickbooks {

class QuickBooksLink;

enum class MergeResult { Skipped, AlreadyLinked, Linked, Added };

// One merge run over a customer table (CompanyTable2). The table's live records are read once; the
// run keeps that picture up to date with its own links and additions. The file is written through an
// import target, so that a customer costs the same however many came before it; the table's
// components are opened again when the merge goes.
class CustomerMerge {
public:
    // A large table's reading reports its progress, records read of the file's records, to `reading`.
    CustomerMerge(data::MainState& state, dataset::TableComponent& customers, bool usCompanyFile,
                  const exchange::ImportTarget::Reading& reading = {});

    MergeResult merge(const qbsdk::CustomerRet& customer);
    // Writes what is still gathered; throws dbf::DbfError when that fails. With `progress`, what the
    // merge gathered of a large table is then let go of beside the caller, which hears it meanwhile.
    void finish(const exchange::ImportTarget::Reading& progress = {});

    // Panel 1's text for the last customer added ("Addr1" of its bill address), kept across customers.
    QString lastAddressLine() const { return lastAddressLine_; }

private:
    struct Known {
        int recno;
        std::int64_t cid;
        QString name, listId, fullName;
    };
    void remember(Known known);
    void setText(const char* field, const QString& text);
    void add(const qbsdk::CustomerRet& customer, const QString& listId, const QString& fullName,
             const QString& name);

    data::MainState& state_;
    exchange::ImportTarget target_;
    bool us_;
    std::vector<Known> known_;
    // Look-ups into known_, so that each customer costs the same however many came before it.
    QHash<QString, int> linked_;                // how many hold listId + '\n' + fullName
    QHash<QString, QList<int>> unlinkedByName_; // customers without a link, in table order
    QString lastAddressLine_;
};

// Hears the progress of a merge: customers done and their count; false asks it to stop after the
// customer in hand (what was merged stays).
using MergeProgress = std::function<bool(qint64 done, qint64 total)>;

// The merge of a list of customers, in order, with its status texts through link. Returns false
// when progress asked it to stop.
bool MergeCustomers(QuickBooksLink& link, dataset::TableComponent& customers, bool usCompanyFile,
                    const QList<qbsdk::CustomerRet>& list, const MergeProgress& progress = {});

// "Import customers": the confirmation, the session and the merge, with its boxes and status texts.
// The window paints meanwhile; cancel, when given, is offered while it runs and stops the merge
// between two customers (those merged stay).
void ImportCustomersClick(QuickBooksLink& link, QAbstractButton* cancel = nullptr);

} // namespace costrel::quickbooks
