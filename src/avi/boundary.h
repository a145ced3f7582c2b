// The library's edges: nothing thrown crosses a C export, a component
// method or a status-returning method of an exported class. The library
// throws nothing of its own; what its calls can throw is the standard
// library's std::bad_alloc (or length_error) when memory runs out. An edge
// catches it and fails the call in that function's own way (null, 0,
// E_OUTOFMEMORY), having freed what the call built.
#ifndef AVIPLUG_AVI_BOUNDARY_H
#define AVIPLUG_AVI_BOUNDARY_H

namespace avi {

// The call's result, or `failed` when it threw.
template <typename Result, typename Call>
Result FailOnThrow(Result failed, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return failed;
  }
}

// The same inside the parser, where memory that runs out spoils what was
// being worked out as a failed read does: `failed`, with the read fault
// (CAVInfo::m_bReadFault) set, so that the entry point fails as it does
// over a failed read.
template <typename Result, typename Call>
Result FaultOnThrow(bool& readFault, Result failed, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    readFault = true;
    return failed;
  }
}

}  // namespace avi

#endif
