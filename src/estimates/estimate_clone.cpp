/*
 * Copies one estimate: the source's header record in projects.dbf is read, a fresh header is
 * appended for the requested customer and PID, and then each live row of the source, reached
 * through the item index, is appended again as a copy. A copied row keeps only the fields in
 * CopiedItemFields; every other field is blanked, and the bookkeeping fields (ORGID, UPDATE,
 * CREATION, DELETEDX, PID, ESTID) are set from the request. Each appended row is passed to the
 * index under the new PID.
 */
#include "estimates/estimate_clone.h"

#include "estimates/estimate_item_index.h"
#include "estimates/estimate_rules.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <array>
#include <string_view>
#include <vector>

namespace costrel::estimates {

namespace {

// The fields a copied row keeps from its source. TTYPE is kept as well: it decides how a per-item
// row is priced, and a copy must cost what its source costs.
constexpr std::array<std::string_view, 32> CopiedItemFields{
    "ORDER",    "WEIGHTPER", "HOURS",     "TYPE",    "LENTYPE", "WEITYPE", "VOLTYPE", "FEET",
    "INCHES",   "QTY",       "CODE",      "TYPESTR", "ASSY",    "ASSYID",  "VENDOR",  "SECTION",
    "LOCATION", "DESC",      "METERS",    "RATE",    "PRICE",   "PARTID",  "LABORID", "ISPART",
    "S1",       "MARKUP",    "OUTOFDATE", "S3",      "S4",      "S5",      "TTYPE",   "PID"};

} // namespace

QString CloneDescription(const QString& sourceDescription)
{
    // The blanks are trimmed before the cut, so "  Roof  " gives "Dup of Roof", and a long source
    // loses its end rather than the prefix.
    return (QStringLiteral("Dup of ") + sourceDescription.trimmed()).left(EstimateDescriptionWidth);
}

CloneResult CloneEstimate(dbf::Table& projects, EstimateItemIndex& items, const CloneRequest& request)
{
    CloneResult result;
    // Refreshing before the read makes the copy start from what is on file now.
    projects.refresh();
    // The source's values are held in locals because clearBuffer below empties the record buffer
    // that the new header is built in.
    projects.read(request.sourceRecord);
    const RecordId sourcePid = projects.integer("PID");
    const QString estName = projects.text("ESTNAME");
    const bool s1 = projects.boolean("S1");
    const QString description = CloneDescription(projects.text("DESC"));

    projects.clearBuffer();
    projects.setInteger("ORGID", request.organisation);
    projects.setNumber("UPDATE", request.stamp);
    // CREATION is zero on the copy, as it is on every copied row below.
    projects.setNumber("CREATION", 0);
    projects.setBoolean("DELETEDX", false);
    projects.setText("SDATE", EstimateDateText(request.today));
    projects.setNumber("ADATE", request.stamp);
    projects.setDate("DATE", request.today);
    projects.setInteger("CID", request.targetCid);
    projects.setInteger("PID", request.newPid);
    projects.setText("ESTNAME", estName);
    projects.setBoolean("S1", s1);
    projects.setText("DESC", description);
    result.estimateRecord = projects.append();

    // With no walker, no rows can be reached; the header has already been appended, so the result
    // reports 0 items.
    if (!items.walker())
        return result;
    dbf::Table& file = items.walker()->engineTable();
    std::vector<int> kept;
    for (const std::string_view name : CopiedItemFields)
        kept.push_back(file.field(name));
    // The flags are indexed by field number, so the loop over each row tests every field without
    // looking up names.
    std::vector<bool> copied(static_cast<std::size_t>(file.fieldCount()), false);
    for (int f : kept)
        copied[static_cast<std::size_t>(f)] = true;

    // The list is a copy taken before any append, so rows appended in the loop are never visited
    // again.
    const std::vector<int> sourceRows = items.recordsOf(sourcePid);
    for (int recno : sourceRows) {
        file.read(recno);
        // A listed record can be deleted, marked DELETEDX, or hold another PID by now; each of
        // these is skipped and is not counted.
        if (file.isDeleted() || file.boolean("DELETEDX") || file.integer("PID") != sourcePid)
            continue;
        // The buffer keeps the source's copied fields; every other field is written afresh.
        for (int f = 0; f < file.fieldCount(); ++f)
            if (!copied[static_cast<std::size_t>(f)])
                file.setBlank(f);
        file.setInteger("ORGID", request.organisation);
        file.setNumber("UPDATE", request.stamp);
        file.setNumber("CREATION", 0);
        file.setBoolean("DELETEDX", false);
        file.setInteger("PID", request.newPid);
        file.setInteger("ESTID", request.newItemId());
        // The new record is registered under the new PID so that the index also lists it for the
        // copy.
        items.noteRecord(file.append(), request.newPid);
        ++result.items;
    }
    return result;
}

} // namespace costrel::estimates
