#pragma once

namespace costrel::os {

// Sets up the process heap for the large in-memory lists a big database needs (record orders, row
// lists, the estimate item index): blocks up to 32 MB come from the heap rather than from a fresh
// mapping each time, freed memory is kept for the next list, and the first 30 MB of the heap may use
// 2 MB pages; every thread allocates from that one heap. Each fresh 4 KB page costs a page fault, and
// on some machines (virtual ones above all) a few thousand of them cost more than reading the whole
// items file. Call early, before other threads start (a thread that allocated before keeps a heap of
// its own); later calls do nothing. Harmless where the C library or the system offers none of this.
void PrepareHeapForLargeLists();

// Gives the heap's free memory back to the system, wherever it lies: after large lists were freed
// and before long work that will not need them again.
void GiveBackFreeHeap();

} // namespace costrel::os
