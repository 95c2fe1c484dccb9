// SPDX-License-Identifier: MIT
#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

extern "C" {
// The glibc allocator under its internal names. The replacements below must call these, since
// calling malloc from malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Counts the usable size, not the requested one, because `removed` can find the same figure again
// from the pointer alone.
void added(void* pointer)
{
    if (!pointer)
        return;
    const std::size_t now =
        g_live.fetch_add(malloc_usable_size(pointer), std::memory_order_relaxed) +
        malloc_usable_size(pointer);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `peak`, so the loop ends once another thread has stored a value at
    // least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(void* pointer)
{
    if (pointer)
        g_live.fetch_sub(malloc_usable_size(pointer), std::memory_order_relaxed);
}

} // namespace

namespace heap_counter {

std::size_t live()
{
    return g_live.load();
}

std::size_t peak()
{
    return g_peak.load();
}

void resetPeak()
{
    // Starts from the live bytes, not from zero.
    g_peak.store(g_live.load());
}

} // namespace heap_counter

extern "C" {

void* malloc(size_t size) noexcept
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}

void* realloc(void* pointer, size_t size) noexcept
{
    // Read beforehand, as the old block may be gone after the call.
    const std::size_t before = pointer ? malloc_usable_size(pointer) : 0;
    void* p = __libc_realloc(pointer, size);
    // On failure the old block stays allocated, so the count must not change.
    if (p || size == 0) {
        g_live.fetch_sub(before, std::memory_order_relaxed);
        added(p);
    }
    return p;
}

void free(void* pointer) noexcept
{
    // The size can only be asked while the block is still allocated.
    removed(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    // `memalign` already counts the block.
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
