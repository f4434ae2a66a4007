// Process-wide counts of allocator and mutex calls, taken only while counting
// is on.  Linked into an executable that exports its symbols, it also sees the
// calls of modules loaded with dlopen.
#pragma once

#include <atomic>

namespace callcounter {

extern std::atomic<bool> counting;
extern std::atomic<long> allocations;  // malloc, calloc, realloc, aligned forms, operator new
extern std::atomic<long> releases;     // free, operator delete (of non-null pointers)
extern std::atomic<long> locks;        // pthread_mutex_lock, pthread_mutex_trylock

void start();  // zeroes the counts and starts counting
void stop();

}  // namespace callcounter
