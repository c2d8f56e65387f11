// A "Find" over a large catalog tests every part's description; a 200,000-part find should feel instant.
#include "data/free_text_find.h"
#include "data/view_filter.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace costrel::data;

namespace {

constexpr int PartCount = 200'000;

// Builds PartCount descriptions of 3 to 7 words each. The words are drawn with repeats from the
// list, upper-cased and joined by single spaces, giving for example "PIPE 2IN ELBOW".
std::vector<QString> makeDescriptions()
{
    const char* words[] = {"copper", "pvc",   "steel",  "elbow", "tee",    "coupling", "pipe",  "valve",
                           "1/2in",  "3/4in", "2in",    "90",    "45",     "sch40",    "brass", "galv",
                           "nipple", "cap",   "flange", "union", "gasket", "bolt",     "nut",   "washer"};
    // A fixed seed, so every run searches the same catalog and timings can be compared between
    // runs.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(words)) - 1);
    std::uniform_int_distribution<int> length(3, 7);
    std::vector<QString> descriptions;
    descriptions.reserve(PartCount);
    for (int i = 0; i < PartCount; ++i) {
        QStringList parts;
        for (int n = length(random); n > 0; --n)
            parts << QString::fromLatin1(words[pick(random)]).toUpper();
        descriptions.push_back(parts.join(QLatin1Char(' ')));
    }
    return descriptions;
}

void findInCatalog(benchmark::State& state, const QString& phrase)
{
    // Static, so the catalog is built once on first use and its cost stays out of every timed
    // loop.
    static const std::vector<QString> descriptions = makeDescriptions();
    for (auto _ : state) {
        // The FreeTextFind is made inside the timed loop, so building it from the phrase is timed
        // once per pass over the catalog.
        const FreeTextFind find(phrase);
        int found = 0;
        for (const QString& text : descriptions)
            found += find.matches(text) ? 1 : 0;
        // Keeps the match count live, so the compiler cannot drop the loop of matches.
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * PartCount);
}

void BM_FindOneWord(benchmark::State& state)
{
    findInCatalog(state, QStringLiteral("elbow"));
}
void BM_FindThreeWords(benchmark::State& state)
{
    findInCatalog(state, QStringLiteral("pipe, 2in steel"));
}

// The id-set filter of a large selection, as the find of assemblies builds it.
void BM_ViewFilterOfManyIds(benchmark::State& state)
{
    std::vector<RecordId> ids;
    for (RecordId id = 0; id < state.range(0); ++id)
        ids.push_back(40'000'000 + id * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(ViewFilter(QStringLiteral("ASSYID"), ids));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_FindOneWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindThreeWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFilterOfManyIds)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);
