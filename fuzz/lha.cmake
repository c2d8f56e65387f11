# Damaged and hostile archives for the LHA reader: every failure must be an LhaError.
add_executable(fuzz_lha ${CMAKE_CURRENT_LIST_DIR}/lha/lha_fuzz.cpp)
target_compile_options(fuzz_lha PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_lha PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_lha PRIVATE costrel_lha)
target_compile_options(costrel_lha PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
