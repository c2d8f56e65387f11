/*
 * Keeps per-kind lists of record ids edited on the main window, and later gives each noted record
 * a fresh UPDATE stamp. Note checks that the edit can be real, then adds the id once to the list
 * held in MainState. FlushChangeLists walks eleven kinds in a fixed order, pairing each with its
 * view component, work component and key field. It hands each list to StampNotedRecords, which
 * stamps through a private cursor and then refreshes the components.
 */
#include "data/change_tracking.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"

namespace costrel::data {
namespace {

// Kind-to-page map: assemblies count on the labor-rate or materials page, and bids on either bid
// page. Any kind not listed is never noted.
bool pageEdits(RecordKind kind, MainPage page)
{
    switch (kind) {
    case RecordKind::Customers:
        return page == MainPage::Customers;
    case RecordKind::MyCompany:
    case RecordKind::Estimators:
        return page == MainPage::MySelf;
    case RecordKind::EstimateItems:
    case RecordKind::Estimates:
        return page == MainPage::Estimate;
    case RecordKind::Parts:
        return page == MainPage::Materials;
    case RecordKind::LaborItems:
    case RecordKind::LaborRates:
        return page == MainPage::LaborRates;
    case RecordKind::Assemblies:
        return page == MainPage::LaborRates || page == MainPage::Materials;
    case RecordKind::OtherItems:
        return page == MainPage::BidContents;
    case RecordKind::Bids:
        return page == MainPage::BidContents || page == MainPage::BidDocument;
    default:
        return false;
    }
}

} // namespace

ChangeTracking::ChangeTracking(TEstimateData& data, MainState& state) : data_(data), state_(state) {}

bool ChangeTracking::Note(RecordKind kind, std::int64_t id)
{
    // My company has no grid and so no scrolling flag of its own.
    bool moving = kind != RecordKind::MyCompany && state_.ScrollingFlags[kind];
    // Each guard rejects a change the user cannot be typing, such as a grid scrolling through
    // records or a page that does not show the kind.
    if (id == 0 || !state_.DatabaseOpen || !state_.TrackingOn || moving ||
        !pageEdits(kind, state_.ActivePage))
        return false;
    QList<std::int64_t>& list = state_.ChangeLists[kind];
    // Duplicates are refused, so each id is stamped once per flush however often it was edited.
    if (list.contains(id))
        return false;
    list.append(id);
    return true;
}

void ChangeTracking::FlushChangeLists()
{
    struct Step {
        RecordKind kind;
        dataset::TableComponent& view;
        dataset::TableComponent& work;
        const char* key;
    };
    TEstimateData& d = data_;
    // An exception in one step stops the loop. Lists of earlier steps are already cleared, and
    // later lists keep their ids for the next flush.
    const Step steps[] = {
        {RecordKind::Assemblies, d.AssyTable, d.AssyTable2, "ASSYID"},
        {RecordKind::Customers, d.CompanyTable, d.CompanyTable2, "CID"},
        {RecordKind::EstimateItems, d.EstimateTable, d.EstimateTable5, "ESTID"},
        {RecordKind::Estimators, d.EstimatorTable, d.EstimatorTable2, "PID"},
        {RecordKind::Estimates, d.ProjectsTable, d.ProjectsTable3, "PID"},
        {RecordKind::Parts, d.PartsTable, d.PartsTable3, "PARTID"},
        {RecordKind::LaborItems, d.LaborTable, d.LaborTable3, "LABORID"},
        {RecordKind::LaborRates, d.RatesTable, d.RatesTable2, "RATEID"},
        {RecordKind::OtherItems, d.OtherTable, d.OtherTable2, "OTHERID"},
        {RecordKind::Bids, d.BidTable, d.BidTable2, "BIDID"},
        {RecordKind::MyCompany, d.MyCompanyTable, d.MyCompanyTable2, "CID"},
    };
    for (const Step& step : steps)
        StampNotedRecords(step.view, step.work, QString::fromLatin1(step.key), state_.ChangeLists[step.kind]);
}

void ChangeTracking::StampNotedRecords(dataset::TableComponent& view, dataset::TableComponent& work,
                                       const QString& keyField, QList<std::int64_t>& list)
{
    // Refreshing stores an edit still open in a view or work component, so that the stamps (and the
    // backup or sync that follows) see it; with nothing noted there is nothing to open for.
    if (list.isEmpty()) {
        // Only components that are already open are refreshed; closed ones are not opened just to
        // store nothing.
        for (dataset::TableComponent* table : {&view, &work})
            if (table->isOpen())
                table->refresh();
        return;
    }
    // Remembers whether the view was open so it can be closed again afterwards, including on
    // error.
    const bool viewWasOpen = view.isOpen();
    if (viewWasOpen)
        view.refresh();
    else
        view.open();
    if (work.isOpen())
        work.refresh();

    // The work component may be filtered or bound to a master right now (EstimateTable5 serves the
    // add-notes dialog): a cursor of our own sees every record of the file.
    dataset::TableComponent cursor(work.name() + QStringLiteral("Flush"));
    cursor.setDatabase(work.database());
    cursor.setTableName(work.tableName());
    const QString update = QStringLiteral("UPDATE");
    try {
        cursor.open();
        for (std::int64_t id : list) {
            // An id no longer in the file, for example a deleted record, is skipped; it is still
            // cleared with the rest.
            if (!cursor.locate(keyField, id))
                continue;
            cursor.edit();
            // Each record gets its own CurrentUpdateStamp call rather than one stamp shared by the
            // whole list.
            cursor.setNumber(update, CurrentUpdateStamp(state_.NoDaylightSaving));
            cursor.post();
        }
    } catch (...) {
        cursor.close();
        if (!viewWasOpen)
            view.close();
        // The list is not cleared on error, so its ids are stamped again next time, including
        // those already posted.
        throw;
    }
    cursor.close();
    // Cleared only after every id was posted.
    list.clear();

    // The second refresh lets the view show the new stamps. A view that was closed before returns
    // to closed.
    view.refresh();
    if (!viewWasOpen)
        view.close();
    if (work.isOpen())
        work.refresh();
}

} // namespace costrel::data
