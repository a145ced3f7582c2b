// The byte source: everything the library does with a host's STREAM_READER.
//
// A host's source is a handle and five callbacks (host_records.h). The
// checks before any call, the position the parser reads from, sequential
// and positioned reads that judge a short read, the size the source tells
// (checked, else found by reading) and the multi-thread switch are done here
// and nowhere else: the parser owns one, the index stage and the
// demultiplexer read through the parser's.
//
// Storage: the position, the record and the read-fault flag stay where the
// exported class CAVInfo has always kept them (m_Reader, m_llPos,
// m_bReadFault are public members that hosts and tests read, and that a
// caller may set: a record assigned to m_Reader is the one read through).
// The byte source refers to them rather than holding copies, so that there
// is one value of each and the public members keep meaning what they say.
// Its own state is what only it knows: whether the source stands elsewhere
// than the position (after bytes were taken from memory, or a positioned
// read) and the size it measured.
//
// Nothing here throws; one thread at a time.
#ifndef AVIPLUG_AVI_BYTE_SOURCE_H
#define AVIPLUG_AVI_BYTE_SOURCE_H

#include <cstdint>

#include "aviplug/host_records.h"

namespace avi {

class ByteSource {
 public:
  // A record with a callback missing is a host's mistake: refused, never
  // called through, so that it becomes a failed open instead of a crash.
  // The parser reads through the handle and four of the callbacks; the
  // demultiplexer also turns the host's multi-thread switch.
  static bool CanRead(const STREAM_READER& record) {
    return record.handle != nullptr && record.Read != nullptr && record.Seek != nullptr &&
           record.Tell != nullptr && record.GetSize != nullptr;
  }
  static bool CanDemux(const STREAM_READER& record) {
    return CanRead(record) && record.EnableMultiThread != nullptr;
  }

  // Reads through `record` from `pos`, marking failed reads in `fault`; all
  // three belong to the owner and outlive this object.
  ByteSource(STREAM_READER& record, int64_t& pos, bool& fault) : record_(record), pos_(pos), fault_(fault) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Takes a checked record (false, nothing called, when CanRead refuses it)
  // and moves it to the start of its data.
  bool Attach(const STREAM_READER& record);
  // Drops the record and what was known of the source; the position stays,
  // as a parser that no longer keeps its source still tells where it was.
  void Detach();
  bool HasSource() const { return record_.handle != nullptr; }
  const STREAM_READER& Record() const { return record_; }

  // Reads count bytes at the position and moves it by the count read. A
  // source may deliver less than asked without being at its end: it is asked
  // again until the count is read or a read brings nothing. Fewer only at
  // the file's end; fewer before the end (once the size is known) is a
  // failed read: 0, with the fault marked.
  uint32_t Read(void* buffer, uint32_t count);
  // The same read at `offset`; the position stays where it was, and the
  // next read puts the source back there.
  uint32_t ReadAt(int64_t offset, void* buffer, uint32_t count);
  // ReadAt for the host's sake: the source is left where the host had it
  // (asked with Tell before, put back after), so that the host's own reading
  // of its source goes on where it was. It marks no fault: the host's call it
  // serves fails by itself when fewer bytes come, and leaves the parser's
  // answers alone.
  uint32_t ReadAtKeepingHostPlace(int64_t offset, void* buffer, uint32_t count);

  // Moves the source and the position to `offset`.
  void SeekTo(int64_t offset);
  // Moves both count bytes on from the position (a relative seek); nothing
  // for count <= 0.
  void Skip(int64_t count);
  // Moves both back count bytes, from where the source tells it stands.
  void Back(int64_t count);
  int64_t Pos() const { return pos_; }
  // Where the source tells it stands, once it stands at the position.
  int64_t Tell();
  // The bytes up to `end` were taken from memory held earlier: the position
  // moves there without the source, which the next read puts back.
  void PassHeldBytes(int64_t end) {
    pos_ = end;
    away_ = true;
  }

  // The size of the source, measured at the first call since it was
  // attached or since ForgetSize: what GetSize says when the data ends there,
  // else (below 0: a pipe; or a wrong size) the end found by reading. From
  // then on a read that comes short before it has failed.
  int64_t Size();
  // The next Size measures again; until then no short read is judged.
  void ForgetSize() { size_ = -1; }
  // The size measured by another byte source of the same file: a snapshot's
  // copy of the parsed file's size.
  void KnowSize(int64_t size) { size_ = size; }

  bool Faulted() const { return fault_; }
  // Read for bytes nothing depends on (a look ahead that may reach bytes the
  // source cannot give): the same count, but a short read marks no fault.
  uint32_t ReadUnjudged(void* buffer, uint32_t count) {
    const bool before = fault_;
    const uint32_t done = Read(buffer, count);
    fault_ = before;
    return done;
  }

  // The host's multi-thread mode turned off for a scope and set again when
  // the scope ends, on every way out of it: the library moves the source's
  // position itself while it opens, reads extra data or seeks, so the host's
  // reader threads must stand still. kOn turns it on afterwards; kAsBefore
  // puts back what the source had. A record without a handle or a switch is
  // not called.
  class MultiThreadOff {
   public:
    enum class Then { kOn, kAsBefore };
    MultiThreadOff(const STREAM_READER& record, Then then) : record_(record), restore_(1) {
      if (record_.handle == nullptr || record_.EnableMultiThread == nullptr) record_ = STREAM_READER{};
      if (record_.handle == nullptr) return;
      const uint32_t before = record_.EnableMultiThread(record_.handle, 0);
      if (then == Then::kAsBefore) restore_ = before;
    }
    MultiThreadOff(const ByteSource& source, Then then) : MultiThreadOff(source.Record(), then) {}
    ~MultiThreadOff() {
      if (record_.handle != nullptr) record_.EnableMultiThread(record_.handle, restore_);
    }
    MultiThreadOff(const MultiThreadOff&) = delete;
    MultiThreadOff& operator=(const MultiThreadOff&) = delete;

   private:
    // A copy: the owner may drop its record inside the scope (a failed
    // open), and the switch must still be set again.
    STREAM_READER record_;
    uint32_t restore_;
  };
  // The host's switch set to `on`; the previous setting, 0 without a source.
  uint32_t SetMultiThread(uint32_t on);

 private:
  // Puts the source back at the position when it stands elsewhere.
  void Return();
  // Reads until count or nothing, from where the source stands.
  uint32_t ReadHere(void* buffer, uint32_t count);
  // A short read ending at `end` before the measured size: the fault.
  bool ShortBeforeEnd(uint32_t done, uint32_t count, int64_t end);

  STREAM_READER& record_;
  int64_t& pos_;
  bool& fault_;
  // The source stands elsewhere than pos_.
  bool away_ = false;
  int64_t size_ = -1;  // below 0: not measured
};

}  // namespace avi

#endif
