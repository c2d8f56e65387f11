#pragma once

// Answers requests from a simulated company file as the accounting program would: queries, added
// customers and estimates, changed group items and estimates, with the program's status codes.

#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/qb_requests.h"

#include <optional>

namespace costrel::qbsdk {

class CompanySimulator {
public:
    explicit CompanySimulator(CompanyFile& file) : file_(file) {}

    Response execute(const Request& request);
    // Whether a request changed the file since the simulator was made.
    bool changed() const { return changes_ > 0; }
    // How many requests changed the file so far.
    int changes() const { return changes_; }

private:
    Response customerQuery(const CustomerQueryRq& rq);
    Response customerAdd(const CustomerAddRq& rq);
    Response itemQuery(const ItemQueryRq& rq, bool groupsOnly);
    Response itemGroupMod(const ItemGroupModRq& rq);
    Response estimateAdd(const EstimateAddRq& rq);
    Response estimateMod(const EstimateModRq& rq);
    CustomerRet returned(const CustomerRet& customer) const;
    // The item with the full names of its lines' items.
    ItemRet returned(const ItemRet& item) const;
    // A refusal when a tax code named in a line is not in the file.
    std::optional<Response> checkTaxCodes(const std::optional<QString>& salesTaxCode,
                                          const std::optional<QString>& taxCode) const;
    std::optional<Response> applyLineMod(const EstimateLineMod& mod, EstimateLineRet& line) const;

    CompanyFile& file_;
    int changes_ = 0;
};

} // namespace costrel::qbsdk
