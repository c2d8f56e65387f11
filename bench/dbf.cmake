add_executable(bench_dbf ${CMAKE_CURRENT_LIST_DIR}/dbf/dbf_bench.cpp)
target_link_libraries(bench_dbf PRIVATE costrel_dbf benchmark::benchmark)
