// Costing a large estimate: the grid, the quick total and the bid pricing cost every line this way.
#include "costing/estimate_sums.h"
#include "costing/line_cost.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

using namespace costrel::estimates;

namespace {

constexpr int LineCount = 1'000'000;

// A figure as a table field holds it: a decimal of a few places.
double stored(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A mix like a real estimate: mostly per-item and per-foot parts, some weight-by-length and metric
// parts, named bases and labor, with every length unit.
std::vector<EstimateItemRow> makeRows()
{
    std::mt19937 random(20240501);
    std::uniform_real_distribution<double> amount(0.01, 250);
    std::uniform_int_distribution<int> typeOf(0, 11);
    std::uniform_int_distribution<int> unit(0, 3);
    std::vector<EstimateItemRow> rows(LineCount);
    for (EstimateItemRow& row : rows) {
        LineInputs& line = row.line;
        const int pick = typeOf(random);
        line.isPart = pick != 0;
        line.type = pick == 0 ? LaborItemType : pick <= 3 ? PerItemType : pick <= 6 ? PerFootType : pick;
        line.qty = random() % 4 == 0 ? stored(amount(random) / 10, 3) : double(1 + random() % 40);
        line.price = stored(amount(random), 2);
        line.weightPer = stored(amount(random) / 100, 4);
        line.hours = stored(amount(random) / 50, 2);
        line.rate = stored(amount(random), 2);
        line.lenType = unit(random);
        line.tType = random() % 10 == 0 ? PricedByWeightTType : 0;
        line.feet = double(random() % 500);
        line.inches = stored(amount(random) / 21, 2);
        line.meters = stored(amount(random), 3);
        row.s4 = random() % 20 != 0;
        row.s5 = true;
        row.deleted = random() % 50 == 0;
    }
    return rows;
}

const std::vector<EstimateItemRow>& rows()
{
    static const std::vector<EstimateItemRow> made = makeRows();
    return made;
}

void BM_ComputeLineTotal(benchmark::State& state)
{
    const std::vector<EstimateItemRow>& lines = rows();
    for (auto _ : state) {
        LineCostState side;
        costrel::money::Cents total = 0;
        for (const EstimateItemRow& row : lines)
            total += LineCents(row.line, side);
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
