#pragma once

// The four pick lists of the main window: estimators, sections, locations and vendors. Each holds
// values trimmed of blanks, never a blank one, each value once (case counts: "Ann" and "ann" are
// two), in the order of first occurrence.
#include "data/record_ids.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::estimates {

class EstimateItemIndex;
using data::RecordId;

class PickListBuilder {
public:
    void add(const QString& value);
    const QStringList& values() const { return values_; }

private:
    QStringList values_;
    QSet<QString> seen_;
};

// NAME of every estimator that is not soft-deleted, over the whole file.
QStringList EstimatorPickList(const dataset::TableComponent& estimators);
// SECTION or LOCATION of every row of the estimate (hidden members and soft-deleted rows too).
QStringList EstimateRowPickList(EstimateItemIndex& index, RecordId pid, const char* field);
// VENDOR of every part, SUBC of every labor item (soft-deleted ones too), then VENDOR of the
// estimate's rows.
QStringList VendorPickList(const dataset::TableComponent& parts, const dataset::TableComponent& labor,
                           EstimateItemIndex& index, RecordId pid);

} // namespace costrel::estimates
