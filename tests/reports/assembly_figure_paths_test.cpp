// An assembly inserted as a single item, at a fractional quantity, followed through every place
// its figure shows: the Estimate tab's quick total, the estimate links (MATCOST, LABORCOST), the bid
// summary's totals, the bid's stored total (GTOTAL), the three addendum modes and the project
// description. With or without markups, every path gives the same cents.
#include "bid_summary_fixture.h"
#include "bids/bid_document_rules.h"
#include "bids/bid_pricing.h"
#include "bids/estimate_summaries.h"
#include "estimates/estimate_items_view.h"
#include "platform/money/exact.h"
#include "printed_money.h"

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

struct Member {
    bool part = true;
    double price = 0;           // a part's price per item
    double hours = 0, rate = 0; // a labor member's hours and rate
};

// Members shown as $0.01, $1.01 and $0.02 whose exact costs add to $1.03 per assembly, each kind
// of mix.
const std::vector<Member> MaterialOnly = {{true, 0.01}, {true, 1.005}, {true, 0.015}};
const std::vector<Member> LaborOnly = {{false, 0, 1, 0.01}, {false, 0, 0.5, 2.02}, {false, 0, 2, 0.01}};
const std::vector<Member> Both = {{true, 0.01}, {true, 1.005}, {false, 0, 2, 0.01}};

// Eighteen members of half-cent prices: each shown rounded up, the sum per assembly $105.38.
std::vector<Member> EighteenMembers()
{
    std::vector<Member> members;
    for (int i = 0; i < 18; ++i)
        members.push_back(i % 3 == 2 ? Member{false, 0, 0.5, 11.01 + i}
                                     : Member{true, 0.105 + 0.5 * i + (i % 2 ? 0.0 : 0.3)});
    return members;
}

struct Figures {
    qint64 quick = 0;       // the Estimate tab's quick total
    qint64 material = 0;    // MATCOST of the link
    qint64 labor = 0;       // LABORCOST of the link
    qint64 summary = 0;     // the bid summary's material and labor totals
    qint64 gtotal = 0;      // the bid's stored total before taxes
    qint64 modes[3] = {};   // the last figure of each addendum mode
    qint64 description = 0; // the estimate's price in the project description
};

class AssemblyFigurePaths : public BidSummaryFixture {
protected:
    AssemblyFigurePaths() { data.ProjectsTable2.open(); }

    // A bid of its own with one estimate holding one assembly of these members at this quantity.
    void assemblyBid(RecordId id, double qty, const std::vector<Member>& members, bool markups)
    {
        estimate(id, 1, "Roof");
        bid(id, 1, "Roof works", double(id));
        estimateLink(id, id, id);
        money::Exact perAssembly;
        for (const Member& m : members) {
            line({.pid = id,
                  .kind = Row::Member,
                  .part = m.part,
                  .section = m.part ? "Deck" : "Labor",
                  .location = m.part ? "Roof" : "Attic",
                  .qty = 1,
                  .price = m.price,
                  .assyId = 7,
                  .hours = m.hours,
                  .rate = m.rate,
                  .laborId = 501});
            perAssembly += m.part ? money::Exact::OfFigure(m.price)
                                  : money::Exact::OfFigure(m.hours) * money::Exact::OfFigure(m.rate);
        }
        line({.pid = id,
              .kind = Row::Header,
              .section = "Deck",
              .location = "Roof",
              .qty = qty,
              .price = money::FromCents(perAssembly.RoundedCents()),
              .assyId = 7});
        if (markups) {
            bidItem(id, 3, "General overhead and administration", 0.1275, 1, 0, 0);
            bidItem(id, 3, "Crew", 0.05, 1, 0, 1);
            bidItem(id, 3, "Stock", 0.025, 1, 0, 2);
        }
    }

    Figures figuresOf(RecordId id)
    {
        Figures f;
        f.quick = money::ToCents(estimates::SumQuickTotal(estimates::ReadEstimateRows(index, id)).cost);
        const bids::PricingResult priced = bids::PriceBid(data, index, id, pricingOptions());
        EXPECT_TRUE(priced.ok());
        f.material = money::ToCents(numberOf(data.IProjectTable2, "IPID", id, "MATCOST"));
        f.labor = money::ToCents(numberOf(data.IProjectTable2, "IPID", id, "LABORCOST"));
        f.summary = money::ToCents(priced.totals.materialTotal) + money::ToCents(priced.totals.laborTotal);
        f.gtotal = money::ToCents(numberOf(data.BidTable2, "BIDID", id, "GTOTAL"));
        for (int mode = 1; mode <= 3; ++mode) {
            const QStringList lines = bids::BidLineList(data, index)
                                          .Build(mode, id, priced.markup, "Section", "Location",
                                                 state.CostBasisNames, bids::SpreadMarkupOf(priced.totals));
            f.modes[mode - 1] = lines.isEmpty() ? -1 : CentsIn(lines.last()).back();
        }
        data.ProjectsTable2.refresh();
        data.IProjectTable2.refresh();
        const std::vector<bids::EstimateSummary> estimates = bids::ReadEstimateSummaries(data, id);
        bids::DescriptionTotals totals;
        bids::AddEstimateMarkup(totals, estimates, data, id);
        f.description = CentsIn(bids::AddEstimateDescText({}, estimates, totals, {true, false, false})).at(0);
        return f;
    }
};

TEST_F(AssemblyFigurePaths, EveryPathGivesTheHeadersCents)
{
    const struct {
        const char* mix;
        std::vector<Member> members;
        double qty;
        qint64 line;     // quantity x exact cost per assembly, rounded once
        qint64 material; // its material share; labor takes the rest
    } cases[] = {
        // $1.03 of material per assembly, $1.04 of labor, $1.015 + $0.02 of both.
        {"material only", MaterialOnly, 2.5, 258, 258},
        {"material only", MaterialOnly, 0.5, 52, 52},
        {"material only", MaterialOnly, 1.333, 137, 137},
        {"material only", MaterialOnly, 0.125, 13, 13},
        {"labor only", LaborOnly, 2.5, 260, 0},
        {"labor only", LaborOnly, 0.125, 13, 0},
        {"both", Both, 2.5, 259, 254},
        {"both", Both, 0.5, 52, 51},
        {"both", Both, 1.333, 138, 135},
        {"both", Both, 0.125, 13, 13},
        {"eighteen members", EighteenMembers(), 2.5, 0, -1},
    };
    RecordId id = 1000;
    for (const auto& c : cases) {
        for (bool markups : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.mix << " at " << c.qty << (markups ? " with" : " without") << " markups");
            assemblyBid(++id, c.qty, c.members, markups);
            const Figures f = figuresOf(id);
            if (c.line > 0) {
                EXPECT_EQ(f.quick, c.line);
                EXPECT_EQ(f.material, c.material);
            }
            EXPECT_EQ(f.material + f.labor, f.quick);
            EXPECT_EQ(f.summary, f.quick);
            if (!markups) {
                EXPECT_EQ(f.gtotal, f.quick);
            } else {
                EXPECT_GT(f.gtotal, f.quick);
            }
            for (qint64 mode : f.modes)
                EXPECT_EQ(mode, f.gtotal);
            EXPECT_EQ(f.description, f.gtotal);
        }
    }
}

} // namespace
} // namespace costrel::reports::test
