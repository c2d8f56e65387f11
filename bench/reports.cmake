add_executable(bench_reports ${CMAKE_CURRENT_LIST_DIR}/reports/reports_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/reports/bid_document_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/reports/bid_item_lines_bench.cpp)
target_link_libraries(bench_reports PRIVATE costrel_reports costrel_bids costrel_report costrel_data costrel_costing
                                            costrel_bench_common benchmark::benchmark Qt6::Widgets)
