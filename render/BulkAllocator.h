#pragma once

#include <cstddef>

// Storage for the large working lists of the model reader. Blocks of several megabytes
// come straight from the kernel on huge-page boundaries and ask for transparent huge
// pages, so filling them costs one page fault per 2 MB instead of one per 4 KB (on a
// virtual machine the faults alone took a fifth of the time to read a large model).
// Small blocks use operator new as usual.
void* allocateBulk(size_t bytes);
void releaseBulk(void* block, size_t bytes);

// For storage that is not ours to allocate (a std::vector's reserved buffer) that is
// about to be filled: asks for huge pages where whole ones fit and has the kernel map
// all of it in one call, instead of one trap per 4 KB page as it is first written.
// Small blocks are left alone.
void prepareForFilling(const void* block, size_t bytes);

template <typename T>
struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <typename U>
    BulkAllocator(const BulkAllocator<U>&)
    {
    }

    T* allocate(size_t count) { return static_cast<T*>(allocateBulk(count * sizeof(T))); }
    void deallocate(T* block, size_t count) { releaseBulk(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const BulkAllocator<U>&) const
    {
        return true;
    }
};
