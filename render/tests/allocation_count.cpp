/*
 * While a flag is up, operator new bumps one plain counter; its memory comes from malloc, so the
 * deletes hand it to free.
 */
#include "render/tests/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

bool Counting = false;
int Allocations = 0;

}  // namespace

void StartCountingAllocations() {
    Allocations = 0;
    Counting = true;
}

int StopCountingAllocations() {
    Counting = false;
    return Allocations;
}

void* operator new(std::size_t size) {
    if (Counting) ++Allocations;
    // malloc(0) may return null, which would throw here as if memory had run out.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Counted once, in the operator it forwards to.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
