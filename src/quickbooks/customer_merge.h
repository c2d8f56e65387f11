#pragma once

// Merging the active QuickBooks customers into company.dbf: a customer already linked is left alone,
// one whose name matches an unlinked customer links that customer, any other is added.

#include "platform/qbsdk/qb_types.h"

#include <QString>

#include <cstdint>
#include <vector>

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
// run keeps that picture up to date with its own links and additions.
class CustomerMerge {
public:
    CustomerMerge(data::MainState& state, dataset::TableComponent& customers, bool usCompanyFile);

    MergeResult merge(const qbsdk::CustomerRet& customer);

    // Panel 1's text for the last customer added ("Addr1" of its bill address), kept across customers.
    QString lastAddressLine() const { return lastAddressLine_; }

private:
    struct Known {
        std::int64_t cid;
        QString name, listId, fullName;
    };
    void add(const qbsdk::CustomerRet& customer, const QString& listId, const QString& fullName,
             const QString& name);

    data::MainState& state_;
    dataset::TableComponent& customers_;
    bool us_;
    std::vector<Known> known_;
    QString lastAddressLine_;
};

// "Import customers": the confirmation, the session and the merge, with its boxes and status texts.
void ImportCustomersClick(QuickBooksLink& link);

} // namespace costrel::quickbooks
