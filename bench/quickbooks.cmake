# The company file's figures: opening a company file of 200,000 customers, and merging its customers
# into the large database's customer table.
add_executable(bench_quickbooks ${CMAKE_CURRENT_LIST_DIR}/quickbooks/company_file_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_quickbooks PRIVATE costrel_quickbooks costrel_bench_common Qt6::Widgets)
