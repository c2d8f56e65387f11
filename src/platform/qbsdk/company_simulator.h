#pragma once

// Answers requests from a simulated company file as the accounting program would: queries, added
// customers and estimates, changed group items and estimates, with the program's status codes.

#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/qb_requests.h"

namespace costrel::qbsdk {

class CompanySimulator {
public:
    explicit CompanySimulator(CompanyFile& file) : file_(file) {}

    Response execute(const Request& request);
    // Whether a request changed the file since the simulator was made.
    bool changed() const { return changed_; }

private:
    Response customerQuery(const CustomerQueryRq& rq);
    Response customerAdd(const CustomerAddRq& rq);
    Response itemQuery(const ItemQueryRq& rq, bool groupsOnly);
    Response itemGroupMod(const ItemGroupModRq& rq);
    Response estimateAdd(const EstimateAddRq& rq);
    Response estimateMod(const EstimateModRq& rq);
    CustomerRet returned(const CustomerRet& customer) const;

    CompanyFile& file_;
    bool changed_ = false;
};

} // namespace costrel::qbsdk
