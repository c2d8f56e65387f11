// Costing a large estimate: the grid, the quick total and the bid pricing cost every line this way.
#include "estimates/estimate_sums.h"
#include "estimates/line_cost.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace costrel::estimates;

namespace {

// Both the row table and the throughput counters use this count.
constexpr int LineCount = 1'000'000;

// A mix like a real estimate: mostly per-item and per-foot parts, some weight-by-length and metric
// parts, named bases and labor, with every length unit.
std::vector<EstimateItemRow> makeRows()
{
    // A fixed seed, so every run costs the same rows.
    std::mt19937 random(20240501);
    std::uniform_real_distribution<float> amount(0.01f, 250);
    std::uniform_int_distribution<int> typeOf(0, 11);
    std::uniform_int_distribution<int> unit(0, 3);
    std::vector<EstimateItemRow> rows(LineCount);
    for (EstimateItemRow& row : rows) {
        LineInputs& line = row.line;
        const int pick = typeOf(random);
        line.isPart = pick != 0;
        // pick 0 is labor, 1–3 per item and 4–6 per foot, while 7–11 use the pick itself as the
        // type; for example, pick 9 gives type 9.
        line.type = pick == 0 ? LaborItemType : pick <= 3 ? PerItemType : pick <= 6 ? PerFootType : pick;
        // Quantities are whole numbers from 1 to 40.
        line.qty = static_cast<float>(1 + random() % 40);
        line.price = amount(random);
        line.weightPer = amount(random) / 100;
        line.hours = amount(random) / 50;
        line.rate = amount(random);
        line.lenType = unit(random);
        // About one line in ten is priced by weight, one in twenty has s4 false and one in fifty
        // is deleted.
        line.tType = random() % 10 == 0 ? PricedByWeightTType : 0;
        line.feet = static_cast<float>(random() % 500);
        line.inches = amount(random) / 21;
        line.meters = amount(random);
        row.s4 = random() % 20 != 0;
        row.s5 = true;
        row.deleted = random() % 50 == 0;
    }
    return rows;
}

// The rows are built on the first call and shared by both benchmarks; both call this before their
// timed loops.
const std::vector<EstimateItemRow>& rows()
{
    static const std::vector<EstimateItemRow> made = makeRows();
    return made;
}

void BM_ComputeLineTotal(benchmark::State& state)
{
    const std::vector<EstimateItemRow>& lines = rows();
    for (auto _ : state) {
        // A fresh cost state each pass, so every pass starts from the same state.
        LineCostState side;
        float total = 0;
        for (const EstimateItemRow& row : lines)
            total += ComputeLineTotal(row.line, side);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(side);
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * LineCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputeLineTotal)->Unit(benchmark::kMillisecond);

void BM_SumQuickTotal(benchmark::State& state)
{
    const std::vector<EstimateItemRow>& lines = rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(SumQuickTotal(lines));
    state.SetItemsProcessed(state.iterations() * LineCount);
}
BENCHMARK(BM_SumQuickTotal)->Unit(benchmark::kMillisecond);

} // namespace
