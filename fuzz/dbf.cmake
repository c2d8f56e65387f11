# Feeds damaged .dbf/.dbt pairs to the table engine: every failure must be a DbfError.
add_executable(fuzz_dbf ${CMAKE_CURRENT_LIST_DIR}/dbf/dbf_fuzz.cpp)
target_compile_options(fuzz_dbf PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_dbf PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_dbf PRIVATE costrel_dbf)
# Damaged .dbt files behind a sound .dbf: reading, writing and packing memo and binary values.
add_executable(fuzz_dbt ${CMAKE_CURRENT_LIST_DIR}/dbf/memo_fuzz.cpp)
target_compile_options(fuzz_dbt PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_dbt PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_dbt PRIVATE costrel_dbf)
# The engine itself is instrumented too, so faults inside it are caught where they happen.
target_compile_options(costrel_dbf PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
