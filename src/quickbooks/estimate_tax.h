#pragma once

// The tax of an estimate as the company file works it out, so that the estimate ends on the bid's
// grand total: the bid's taxes are read once into the line tax state and the rates the company
// file charges, and what the company file adds to the lines is reckoned the way it reckons it.
// Whatever the bid's taxes come to beyond that goes on the not-taxable "Tax allowance" line.

#include "platform/money/cents.h"
#include "quickbooks/estimate_send.h"

#include <vector>

namespace costrel::quickbooks {

// What the company file charges on taxable lines, as fractions.
struct CompanyTaxRates {
    // United States: the sales tax item's rate, the bid's taxes on all or on materials and
    // markup; a tax on materials alone is left to the allowance, so it is never charged twice.
    bool salesTaxItem = false; // some counted tax names the sales tax item
    double salesTax = 0;
    // Canada, by tax code: "G" GST, "S" GST and PST, "H" HST.
    double gst = 0, pst = 0, hst = 0;
};

struct EstimateTaxes {
    EstimateTaxState state;
    CompanyTaxRates rates;
    double allowanceRate = 0; // of the last tax on materials alone
};

// The bid's tax items in the given order: the first four count, as the line tax codes take them.
EstimateTaxes CountEstimateTaxes(const std::vector<bids::BidOtherItem>& others, bool us);

// One estimate line as the company file taxes it: its amount and its tax code.
struct TaxedLine {
    money::Cents amount = 0;
    QString code;
};

// The tax the company file adds to the lines: the United States sales tax rate on the lines coded
// "Tax"; in Canada GST on "G" and "S" lines, PST on "S" lines and HST on "H" lines. Each tax is
// taken on the sum of its lines and rounded once, half away from zero.
money::Cents CompanyFileTax(const std::vector<TaxedLine>& lines, bool us, const CompanyTaxRates& rates);

// The tax code the company file gives a line of the estimate.
QString LineTaxCode(const EstimateTaxState& taxes, bool us, bool labor, bool notTaxable);

} // namespace costrel::quickbooks
