add_executable(bench_bids ${CMAKE_CURRENT_LIST_DIR}/bids/bid_contents_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bids/bid_pricing_bench.cpp)
target_link_libraries(bench_bids PRIVATE costrel_bids costrel_reports costrel_bench_common benchmark::benchmark)
