#pragma once

namespace costrel::bench {

// Drops the estimate item benchmarks' workplace while the application object still exists.
void releaseEstimateItemsWorkplace();

} // namespace costrel::bench
