# Settings reads, true-case look-ups and the network-path test of platform/os.
add_executable(bench_os os/os_bench.cpp)
target_link_libraries(bench_os PRIVATE costrel_os benchmark::benchmark)
