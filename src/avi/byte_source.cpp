// The byte source's reads, moves and size.
#include "avi/byte_source.h"

namespace avi {

bool ByteSource::Attach(const STREAM_READER& record) {
  if (!CanRead(record)) return false;
  record_ = record;
  away_ = false;
  size_ = -1;
  SeekTo(0);
  return true;
}

// The measured size stays: it is the size of the file the owner parsed, by
// which a record the owner is handed later is read (ForgetSize drops it with
// the headers).
void ByteSource::Detach() {
  record_ = STREAM_READER{};
  away_ = false;
}

void ByteSource::Return() {
  if (!away_) return;
  away_ = false;
  if (HasSource()) record_.Seek(record_.handle, pos_, 0);
}

uint32_t ByteSource::ReadHere(void* buffer, uint32_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint32_t got = record_.Read(record_.handle, out + done, count - done);
    if (got == 0) break;
    if (got > count - done) got = count - done;  // never trust more than was asked
    done += got;
  }
  return done;
}

// A read that brings nothing short of the file's end is an error of the
// source, never the end of the data: taken for data it would turn a frame
// into another DV system or an index into a shorter one. Before the size is
// measured (the few header reads of an open) a short read fails what it
// reads by itself.
bool ByteSource::ShortBeforeEnd(uint32_t done, uint32_t count, int64_t end) {
  if (done == count || size_ < 0 || end >= size_) return false;
  fault_ = true;
  return true;
}

uint32_t ByteSource::Read(void* buffer, uint32_t count) {
  if (!HasSource()) return 0;
  Return();
  const uint32_t done = ReadHere(buffer, count);
  pos_ += done;
  return ShortBeforeEnd(done, count, pos_) ? 0 : done;
}

uint32_t ByteSource::ReadAt(int64_t offset, void* buffer, uint32_t count) {
  if (!HasSource()) return 0;
  // Only a source known to stand at the offset is read without a seek.
  if (away_ || offset != pos_) record_.Seek(record_.handle, offset, 0);
  const uint32_t done = ReadHere(buffer, count);
  away_ = offset + done != pos_;
  return ShortBeforeEnd(done, count, offset + done) ? 0 : done;
}

uint32_t ByteSource::ReadAtKeepingHostPlace(int64_t offset, void* buffer, uint32_t count) {
  if (!HasSource()) return 0;
  const int64_t hostPlace = record_.Tell(record_.handle);
  record_.Seek(record_.handle, offset, 0);
  const uint32_t done = ReadHere(buffer, count);
  record_.Seek(record_.handle, hostPlace, 0);
  away_ = hostPlace != pos_;
  return done;
}

void ByteSource::SeekTo(int64_t offset) {
  away_ = false;  // the seek below moves it
  if (HasSource()) record_.Seek(record_.handle, offset, 0);
  pos_ = offset;
}

void ByteSource::Skip(int64_t count) {
  if (count <= 0) return;
  Return();
  if (HasSource()) record_.Seek(record_.handle, count, 1);
  pos_ += count;
}

void ByteSource::Back(int64_t count) {
  if (count <= 0) return;
  if (HasSource()) record_.Seek(record_.handle, Tell() - count, 0);
  pos_ -= count;
}

int64_t ByteSource::Tell() {
  Return();
  return HasSource() ? record_.Tell(record_.handle) : pos_;
}

// The size a source tells is taken when its data ends there: the last byte
// reads and the byte after it does not. A source that cannot tell (below 0:
// a pipe), or tells wrong, still shows by what it reads where its data ends:
// the first position at which a byte no longer comes, found by doubling and
// then halving, some 4 x 62 one-byte reads at most. Every bound on sizes
// (block sizes, index tables, extra data) then holds as for a true size.
int64_t ByteSource::Size() {
  if (size_ >= 0 || !HasSource()) return size_ >= 0 ? size_ : 0;
  // A byte that does not come is asked for twice: one failed read must not
  // move the end.
  auto readable = [&](int64_t at) {
    uint8_t byte = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      record_.Seek(record_.handle, at, 0);
      if (record_.Read(record_.handle, &byte, 1) == 1) return true;
    }
    return false;
  };
  int64_t size = record_.GetSize(record_.handle);
  if (size < 0 || (size > 0 && !readable(size - 1)) || readable(size)) {
    // The end E lies in [low, high - 1] throughout.
    int64_t low = 0;
    int64_t high = 1;
    while (high < (int64_t{1} << 62) && readable(high - 1)) {
      low = high;
      high *= 2;
    }
    while (high - low > 1) {
      const int64_t mid = low + (high - low) / 2;
      if (readable(mid - 1)) {
        low = mid;
      } else {
        high = mid;
      }
    }
    size = low;
  }
  record_.Seek(record_.handle, pos_, 0);
  away_ = false;
  size_ = size;
  return size;
}

uint32_t ByteSource::SetMultiThread(uint32_t on) {
  if (!HasSource() || record_.EnableMultiThread == nullptr) return 0;
  return record_.EnableMultiThread(record_.handle, on);
}

}  // namespace avi
