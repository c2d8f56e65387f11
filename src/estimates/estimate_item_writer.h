#pragma once

// The one writer of new estimate rows: every row added from the catalog, an assembly or a duplicate
// goes through AppendEstimateItem, so that all carry the same stamps and field rules.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QString>

#include <cstdint>

namespace costrel::dbf {
class Table;
}
namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::estimates {

class EstimateItemIndex;
using data::RecordId;

// The values of one new row. Numbers from the catalog are kept as the catalog stores them (a
// member's quantity the exact product of its line's and the assembly's); a header's PRICE is a
// money sum already rounded to cents.
struct EstimateItemValues {
    RecordId pid = 0;
    RecordId assyId = 0;
    RecordId partId = 0;
    RecordId laborId = 0;
    QString code, assy, vendor, section, location, desc, typeStr;
    double weightPer = 0, hours = 0, qty = 0, feet = 0, inches = 0, meters = 0, rate = 0, price = 0;
    int type = 0, lenType = 0, weiType = 0, volType = 0;
    std::int64_t order = 0;
    bool isPart = false, s1 = false, s3 = false, s4 = true, s5 = true, markup = false;
    // SECTION as given (a duplicate); otherwise the setup's default section from CODE.
    bool keepSection = false;
};

// Stamps and key of one new row.
struct NewRowStamps {
    RecordId estid = 0;
    data::UpdateStamp update = 0;
    RecordId organisation = 0;
};

// Appends the row to the file and returns its record number; the section must already be decided.
int WriteEstimateItem(dbf::Table& items, const EstimateItemValues& values, const NewRowStamps& stamps);

// The writer as the program uses it: new ESTID unique in the whole file, update stamp, organisation,
// default section, the busy guard around the append, and the row noted in the
// item index at once. The row goes straight into the file; the caller refreshes the item view once
// it has written all its rows.
class EstimateItemWriter {
public:
    EstimateItemWriter(data::MainState& state, data::TEstimateData& data, EstimateItemIndex& index)
        : state_(state), data_(data), index_(index)
    {
    }

    // Returns the new ESTID.
    RecordId AppendEstimateItem(EstimateItemValues values);

private:
    data::MainState& state_;
    data::TEstimateData& data_;
    EstimateItemIndex& index_;
};

} // namespace costrel::estimates
