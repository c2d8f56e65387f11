# The setup dialog's opening and the change of organisation id over the large database.
add_executable(bench_setup ${CMAKE_CURRENT_LIST_DIR}/setup/setup_bench.cpp)
target_link_libraries(bench_setup PRIVATE costrel_bench_common costrel_setup benchmark::benchmark)
