// A replacement of the global operator new for one test executable, that
// makes the plug-in's allocations fail on purpose: the allocations made while
// plug-in calls run are counted from 1 over a run, and the one numbered
// `failAt` fails (std::bad_alloc, or null for the nothrow forms), alone or
// with every later one. Allocations outside plug-in calls (the test's own)
// are neither counted nor failed. One thread at a time.
//
// Each block carries a header that says whether a plug-in call allocated
// it, so that the blocks still held can be counted without ASan.
#ifndef AVIPLUG_TEST_FAILING_NEW_H
#define AVIPLUG_TEST_FAILING_NEW_H

#include <cstdint>

namespace faults {

enum class AllocFault { kOnce, kFromThenOn };

// Starts a run: the count from 0; failAt 0 fails nothing (a clean run).
void StartAllocationRun(uint64_t failAt, AllocFault mode);
// The allocations the run's plug-in calls have asked for so far.
uint64_t AllocationsInRun();
// The blocks allocated inside plug-in calls and not freed yet, whoever frees
// them: what a leak leaves behind.
int64_t LivePluginBlocks();

// Marks the plug-in calls made while it lives.
class InPluginCall {
 public:
  InPluginCall();
  ~InPluginCall();
  InPluginCall(const InPluginCall&) = delete;
  InPluginCall& operator=(const InPluginCall&) = delete;
};

}  // namespace faults

#endif
