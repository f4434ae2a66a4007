// Counts the allocator and lock calls of the whole process while a test has
// counting switched on.  The executable exports these definitions, so a
// plug-in loaded with dlopen calls them too; each forwards to the C library.
#include "CallCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// The C library's own entry points under their internal names. They need no dlsym lookup, so
// malloc, calloc, realloc and free below work even while dlsym itself allocates.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace callcounter {

// These atomics are constant-initialised, so wrappers called by other static initialisers already
// find counting off and the counts at zero.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};
std::atomic<long> locks{0};

// Counting goes on last. Were it switched on first, a call from another thread could be counted
// and then wiped by the zeroing.
void start() {
    allocations.store(0);
    releases.store(0);
    locks.store(0);
    counting.store(true);
}

// Leaves the counts in place, so they are read after this call and before the next start.
void stop() { counting.store(false); }

}  // namespace callcounter

namespace {

// Relaxed order is enough because no other data is published through the counters. While counting
// is off the only cost is one load.
void note(std::atomic<long>& counter) {
    if (callcounter::counting.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

using LockFn = int (*)(pthread_mutex_t*);
using AlignedAllocFn = void* (*)(std::size_t, std::size_t);
using PosixMemalignFn = int (*)(void**, std::size_t, std::size_t);

// RTLD_NEXT searches the objects loaded after this one, so the result is the library's definition.
// A plain lookup could find the wrapper in this executable, which would then call itself forever.
template <class Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The function-local static resolves on first use, so a mutex locked by an earlier static
// initialiser still gets a valid pointer.
LockFn realLock() {
    static LockFn fn = next<LockFn>("pthread_mutex_lock");
    return fn;
}
LockFn realTryLock() {
    static LockFn fn = next<LockFn>("pthread_mutex_trylock");
    return fn;
}
AlignedAllocFn realAlignedAlloc() {
    static AlignedAllocFn fn = next<AlignedAllocFn>("aligned_alloc");
    return fn;
}
PosixMemalignFn realPosixMemalign() {
    static PosixMemalignFn fn = next<PosixMemalignFn>("posix_memalign");
    return fn;
}

// Resolve before any test counts, so resolving never shows up as a call.
[[maybe_unused]] const bool resolved = realLock() && realTryLock() && realAlignedAlloc() && realPosixMemalign();

// A size of zero asks for one byte, since operator new must return a non-null pointer. It calls
// the C library directly, past the counted malloc, so one new expression counts once.
void* allocate(std::size_t size) {
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    const std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc traditionally requires: size 20
    // with alignment 16 gives 35 / 16 * 16 = 32. Size 0 gives 0, which the next line replaces by
    // one alignment unit.
    const std::size_t rounded = (size + a - 1) / a * a;
    void* p = realAlignedAlloc()(a, rounded == 0 ? a : rounded);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

extern "C" {

// The count goes up before the outcome is known, so failed and zero-size requests count too.
void* malloc(std::size_t size) {
    note(callcounter::allocations);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    note(callcounter::allocations);
    return __libc_calloc(count, size);
}

// Counts as one allocation and no release, whether the block grows, moves or is freed.
void* realloc(void* pointer, std::size_t size) {
    note(callcounter::allocations);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) {
    // Freeing null does no work, so it is not counted.
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note(callcounter::allocations);
    return realAlignedAlloc()(alignment, size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    note(callcounter::allocations);
    return realPosixMemalign()(pointer, alignment, size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note(callcounter::locks);
    return realLock()(mutex);
}

// An attempt counts even when the mutex is busy and the call returns without it.
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    note(callcounter::locks);
    return realTryLock()(mutex);
}

}  // extern "C"

void* operator new(std::size_t size) {
    note(callcounter::allocations);
    return allocate(size);
}
void* operator new[](std::size_t size) {
    note(callcounter::allocations);
    return allocate(size);
}
// Goes straight to the C library instead of through allocate, because this form reports failure by
// returning null and must not throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note(callcounter::allocations);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(callcounter::allocations);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    note(callcounter::allocations);
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    note(callcounter::allocations);
    return allocateAligned(size, alignment);
}

void operator delete(void* pointer) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
// The size is ignored, as the C library finds it from the pointer.
void operator delete(void* pointer, std::size_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
// Memory from aligned_alloc is released by the ordinary free, so the alignment is not needed here.
void operator delete(void* pointer, std::align_val_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    if (pointer) note(callcounter::releases);
    __libc_free(pointer);
}
