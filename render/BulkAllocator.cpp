#include "render/BulkAllocator.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t hugePage = size_t(2) << 20;
constexpr size_t bulkThreshold = 2 * hugePage;

size_t roundToHugePages(size_t bytes)
{
    return (bytes + hugePage - 1) / hugePage * hugePage;
}

} // namespace

void* allocateBulk(size_t bytes)
{
    if (bytes < bulkThreshold)
        return ::operator new(bytes);
    const size_t size = roundToHugePages(bytes);
    // Map one huge page more than needed and trim both ends to an aligned block.
    void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const size_t tail = start + size + hugePage - (aligned + size);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void releaseBulk(void* block, size_t bytes)
{
    if (bytes < bulkThreshold)
        ::operator delete(block);
    else
        munmap(block, roundToHugePages(bytes));
}

void prepareForFilling(const void* block, size_t bytes)
{
    if (bytes < (size_t(256) << 10))
        return;
    constexpr uintptr_t page = 4096;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block);
    const uintptr_t last = first + bytes;
    const uintptr_t hugeStart = (first + hugePage - 1) / hugePage * hugePage;
    const uintptr_t hugeStop = last / hugePage * hugePage;
    if (hugeStop > hugeStart)
        madvise(reinterpret_cast<void*>(hugeStart), hugeStop - hugeStart, MADV_HUGEPAGE);
    // Whole pages only: the partial ones at either end may belong to someone else and
    // will fault in by themselves. Kernels without the request simply refuse it.
    const uintptr_t start = (first + page - 1) / page * page;
    const uintptr_t stop = last / page * page;
    if (stop > start)
        madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);
}
