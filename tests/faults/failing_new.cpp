/*
 * Routes the global new and delete forms through one malloc-backed pair, Allocate and Free, which
 * share plain globals with the run controls. Starting a run resets the count but not the live
 * total, which carries over between runs. The guard's flag decides which allocations touch either.
 */
#include "failing_new.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace faults {

namespace {

bool g_inPlugin = false;
uint64_t g_count = 0;
uint64_t g_failAt = 0;
AllocFault g_mode = AllocFault::kOnce;
int64_t g_live = 0;

// In front of every block, keeping the block's alignment.
struct alignas(std::max_align_t) Header {
  bool fromPlugin;
};

// Whether this allocation is to fail; counts it when a plug-in call makes it.
bool Fails() {
  if (!g_inPlugin) return false;
  ++g_count;
  if (g_failAt == 0) return false;
  // With g_failAt 3, kOnce fails the third counted allocation alone, kFromThenOn the third, fourth
  // and so on.
  return g_mode == AllocFault::kOnce ? g_count == g_failAt : g_count >= g_failAt;
}

void* Allocate(std::size_t size) {
  // Fails() goes first so that an oversized request is still counted; the size check keeps
  // malloc's sum from wrapping.
  if (Fails() || size > SIZE_MAX - sizeof(Header)) return nullptr;
  Header* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (header == nullptr) return nullptr;
  header->fromPlugin = g_inPlugin;
  if (g_inPlugin) ++g_live;
  return header + 1;
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  Header* header = static_cast<Header*>(p) - 1;
  // The block's own mark decides, not g_inPlugin, which may have changed since the allocation.
  if (header->fromPlugin) --g_live;
  std::free(header);
}

}  // namespace

void StartAllocationRun(uint64_t failAt, AllocFault mode) {
  g_count = 0;
  g_failAt = failAt;
  g_mode = mode;
}

uint64_t AllocationsInRun() { return g_count; }

int64_t LivePluginBlocks() { return g_live; }

InPluginCall::InPluginCall() { g_inPlugin = true; }
// Clears the flag whatever it was before, so guards must not nest.
InPluginCall::~InPluginCall() { g_inPlugin = false; }

}  // namespace faults

void* operator new(std::size_t size) { return faults::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return faults::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
void operator delete(void* p) noexcept { faults::Free(p); }
void operator delete[](void* p) noexcept { faults::Free(p); }
// The size is not needed: Free finds the header right before p.
void operator delete(void* p, std::size_t) noexcept { faults::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { faults::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { faults::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { faults::Free(p); }
