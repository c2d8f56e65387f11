#pragma once

// The refresh of every estimate from the catalog (the first run's), made through handles of its own
// on the database's files: it reads the customers, estimates and items whole and rewrites the items,
// so it runs on a thread of its own while the window paints, and touches nothing the window's
// thread uses meanwhile.
#include "costing/section_rule.h"
#include "data/update_stamp.h"
#include "platform/os/work_aside.h"

#include <QString>

#include <functional>

namespace costrel::estimates {

// The files the refresh opens, each by its full path.
struct AllEstimatesFiles {
    QString customers, estimates, items, parts, labor, rates;
};

// Every live row of every live estimate of a live customer rewritten from the catalog in refresh-all
// mode, then the estimates' own refresh-all flags cleared and stamped (a failure leaves them asking).
// Writes under the same locks as any many-record change (one lock over the range a block rewrite
// covers). `tell` hears the item records passed of all of them. Returns the rows rewritten.
int RefreshAllEstimates(const AllEstimatesFiles& files, SectionFillMode& sections,
                        const std::function<data::UpdateStamp()>& stamp, const os::AsideProgress& tell);

} // namespace costrel::estimates
