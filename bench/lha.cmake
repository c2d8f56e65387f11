# Backup archives: our lh5 writer and reader against jlha, bsdtar, lhasa and 7z on the large database.
add_executable(bench_lha ${CMAKE_CURRENT_LIST_DIR}/lha/lha_bench.cpp)
target_link_libraries(bench_lha PRIVATE costrel_lha costrel_bench_common benchmark::benchmark)

# The backup against tar + gzip -6 of the same data folder: CPU, wall time, size, memory, progress gaps.
add_executable(bench_backup ${CMAKE_CURRENT_LIST_DIR}/lha/backup_bench.cpp)
target_link_libraries(bench_backup PRIVATE costrel_exchange costrel_bench_common)

# The program's own close on the large database with the automatic backup: peak memory and repaints.
add_executable(bench_backup_close ${CMAKE_CURRENT_LIST_DIR}/lha/backup_close_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_backup_close PRIVATE costrel_core costrel_bench_common Qt6::Widgets)
