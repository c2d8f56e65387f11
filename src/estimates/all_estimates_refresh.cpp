/*
 * Refreshes every live estimate from the catalog files. It first collects the customers whose
 * records carry neither the engine's deletion mark nor DELETEDX. It then keeps the live estimates
 * of those customers and hands that id set to CatalogRefresher. Last, it clears the refresh flags
 * of the same estimates with one new stamp. The estimates table is closed before the refresh and
 * opened again for the clearing.
 */
#include "estimates/all_estimates_refresh.h"

#include "estimates/catalog_refresh.h"
#include "platform/dbf/table.h"

#include <QFileInfo>

#include <unordered_set>

namespace costrel::estimates {

namespace {

dbf::Table openAt(const QString& path)
{
    dbf::Table table;
    const QFileInfo file(path);
    table.open(file.absolutePath(), file.fileName());
    return table;
}

// The optional catalog files: a database without one refreshes nothing from it.
dbf::Table openIfThere(const QString& path)
{
    // An empty path gives an unopened default Table, and the refresher still gets its address like
    // the others.
    return path.isEmpty() ? dbf::Table() : openAt(path);
}

std::unordered_set<std::int64_t> liveCustomers(dbf::Table& company)
{
    std::unordered_set<std::int64_t> live;
    const int cid = company.field("CID");
    const int deleted = company.field("DELETEDX");
    // Scans records 1 to recordCount; a customer counts only when both the engine's deletion mark
    // and DELETEDX are clear.
    company.forEachRecord(1, company.recordCount(), [&] {
        if (!company.isDeleted() && !company.boolean(deleted))
            live.insert(company.integer(cid));
    });
    return live;
}

std::unordered_set<std::int64_t> liveEstimatesOf(dbf::Table& projects,
                                                 const std::unordered_set<std::int64_t>& customers)
{
    std::unordered_set<std::int64_t> estimates;
    const int pid = projects.field("PID");
    const int cid = projects.field("CID");
    const int deleted = projects.field("DELETEDX");
    projects.forEachRecord(1, projects.recordCount(), [&] {
        // An estimate whose customer is not live is left out, even when the estimate itself is
        // live.
        if (!projects.isDeleted() && !projects.boolean(deleted) && customers.count(projects.integer(cid)))
            estimates.insert(projects.integer(pid));
    });
    return estimates;
}

} // namespace

int RefreshAllEstimates(const AllEstimatesFiles& files, SectionFillMode& sections,
                        const std::function<data::UpdateStamp()>& stamp, const os::AsideProgress& tell)
{
    std::unordered_set<std::int64_t> customers;
    {
        // The scope closes the customer table before the estimates are read.
        dbf::Table company = openAt(files.customers);
        customers = liveCustomers(company);
    }
    dbf::Table projects = openAt(files.estimates);
    const std::unordered_set<std::int64_t> estimates = liveEstimatesOf(projects, customers);
    projects.close();
    dbf::Table items = openAt(files.items);
    dbf::Table parts = openIfThere(files.parts);
    dbf::Table labor = openIfThere(files.labor);
    dbf::Table rates = openIfThere(files.rates);
    RefreshFiles refreshed;
    refreshed.itemsFile = &items;
    refreshed.parts = &parts;
    refreshed.labor = &labor;
    refreshed.rates = &rates;
    CatalogRefresher refresh(refreshed, sections, stamp);
    // Progress is passed on only when tell holds a target, so an empty tell is allowed.
    const int rows = refresh.RefreshEstimates(estimates, true, [&tell](int done, int total) {
        if (tell)
            tell(done, total);
    });
    // Every estimate was rewritten whole, so their flags are spent.
    dbf::Table spent = openAt(files.estimates);
    // The stamp is taken once, after the refresh; the result is the refresher's row count, not the
    // number of estimates.
    ClearRefreshAllFlags(spent, estimates, stamp());
    return rows;
}

} // namespace costrel::estimates
