#pragma once

#include "exchange/empty_choices.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::exchange {

// What emptying did: the steps finished, and the error that stopped it (empty when none did).
struct EmptyResult {
    QStringList done;
    QString error;
};

// The removals of "Empty database" on the data module's tables. Whole tables go softly or at once
// as PropagateDelete says; the selective removals always soft-delete. Removals reach the records
// that point at what goes: the assembly lines of a removed part or labor item, the lines of a
// removed assembly, the links and sum rows of removed estimates and bids.
class DatabaseEmptier {
public:
    using Ids = std::unordered_set<std::int64_t>;

    DatabaseEmptier(data::MainState& state, data::TEstimateData& data);

    // Every removal the choices ask for, in order. Stops at the first failure, which it reports in
    // the result rather than throwing.
    EmptyResult Run(const EmptyChoices& choices);

    // Empties one table: soft marks every record DELETEDX with a new UPDATE, otherwise every record
    // is deleted. A closed component is opened for it and closed again.
    void EmptyTable(dataset::TableComponent& table, bool soft);

    void DeleteInactiveCustomers();
    void DeleteEarlyEstimates(const QDate& before);
    void DeleteEarlyBids(const QDate& before);
    void DeletePartsByVendor(const QString& vendor);
    void DeleteLaborByVendor(const QString& vendor);

    // The estimates (by PID) and bids (by BIDID) soft-deleted with what points at them.
    void SoftDeleteEstimates(const Ids& estimates);
    void SoftDeleteBids(const Ids& bids);

    // The distinct vendor names of parts, labor subcontractors and estimate items, in that order.
    static QStringList VendorNames(data::TEstimateData& data);

private:
    // Empties the table's file held alone (replaced by an empty file, or every record soft-deleted);
    // false when another holds the file open.
    bool emptyWholeFile(dataset::TableComponent& table, bool soft);
    void step(EmptyResult& result, const QString& what, const std::function<void()>& work);
    // Soft-deletes the live records whose field holds one of the ids; returns their ids in keyField.
    Ids softDeleteWhere(dataset::TableComponent& table, const char* field, const Ids& ids,
                        const char* keyField = nullptr);
    // Soft-deletes the assemblies that have no live part or labor line left.
    void softDeleteEmptyAssemblies(const Ids& assemblies);

    data::MainState& state_;
    data::TEstimateData& data_;
    double stamp_ = 0;
};

} // namespace costrel::exchange
