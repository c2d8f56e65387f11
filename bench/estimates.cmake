add_executable(bench_estimates ${CMAKE_CURRENT_LIST_DIR}/estimates/customer_estimates_bench.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/estimates/estimate_items_bench.cpp)
target_link_libraries(bench_estimates PRIVATE costrel_costing costrel_estimate_tabs costrel_bench_common
                                              benchmark::benchmark)

add_executable(bench_estimate_refresh ${CMAKE_CURRENT_LIST_DIR}/estimates/estimate_refresh_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_estimate_refresh PRIVATE costrel_costing costrel_estimate_tabs costrel_bench_common
                                                     benchmark::benchmark Qt6::Widgets)
