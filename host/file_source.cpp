#include "aviplug/host/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

static_assert(sizeof(off_t) == 8, "the file source needs 64-bit file offsets");

namespace aviplug_host {

namespace {
// Reads of fewer bytes than this go through the read-ahead buffer.
constexpr uint32_t kSmallRead = 16 * 1024;
constexpr uint32_t kReadAhead = 64 * 1024;
// The longest run of small reads a read-ahead may wait for.
constexpr uint8_t kLongestRunNeeded = 16;
}  // namespace

FileSource::FileSource()
    : fd_(-1),
      size_(0),
      pos_(0),
      multiThread_(1),
      bufferStart_(0),
      bufferLength_(0),
      previousEnd_(0),
      smallRun_(0),
      runNeeded_(1),
      bufferUse_(0) {}

FileSource::~FileSource() { Close(); }

bool FileSource::Open(const std::string& path) {
  Close();
  // Opened without waiting: a FIFO put in the file's place after a caller
  // looked at it would otherwise wait for a writer, and is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int saved = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = saved;
    return false;
  }
  fd_ = fd;
  size_ = static_cast<int64_t>(st.st_size);
  pos_ = 0;
  bufferStart_ = 0;
  bufferLength_ = 0;
  previousEnd_ = 0;
  smallRun_ = 0;
  runNeeded_ = 1;
  bufferUse_ = 0;
  fileReads_ = 0;
  fileBytes_ = 0;
  return true;
}

void FileSource::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  pos_ = 0;
  bufferLength_ = 0;
}

STREAM_READER FileSource::Reader() {
  STREAM_READER reader{};
  reader.handle = this;
  reader.Read = &FileSource::ReadCallback;
  reader.Seek = &FileSource::SeekCallback;
  reader.Tell = &FileSource::TellCallback;
  reader.GetSize = &FileSource::SizeCallback;
  reader.EnableMultiThread = &FileSource::MultiThreadCallback;
  return reader;
}

uint32_t FileSource::ReadAt(int64_t offset, uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
    ++fileReads_;
    fileBytes_ += static_cast<uint64_t>(got);
  }
  return done;
}

uint32_t FileSource::CopyFromBuffer(uint8_t* out, uint32_t count) {
  if (bufferLength_ == 0 || pos_ < bufferStart_ || pos_ - bufferStart_ >= bufferLength_) return 0;
  uint32_t skip = static_cast<uint32_t>(pos_ - bufferStart_);
  uint32_t n = bufferLength_ - skip;
  if (n > count) n = count;
  std::memcpy(out, buffer_.data() + skip, n);
  return n;
}

bool FileSource::WorthReadingAhead(uint32_t count, bool close) const {
  // Reads ahead only for a run of small reads close together: chunk headers
  // walked one after another, or small samples stored side by side. A small
  // read after a large one (a sound chunk between two pictures) is no such
  // run: what followed it would be the next picture, read straight through,
  // so a read-ahead there would copy bytes that are read again.
  return count < kSmallRead && close && smallRun_ >= runNeeded_;
}

void FileSource::JudgeReadAhead() {
  // A read-ahead that served only the read that made it copied a block for
  // nothing: two sound chunks side by side between large pictures make
  // such pairs all through a file. The next one then waits for a run twice
  // as long; one that served more halves the run again.
  if (bufferUse_ == 0) return;
  if (bufferUse_ > 1) {
    runNeeded_ = static_cast<uint8_t>(std::max(1, runNeeded_ / 2));
  } else {
    runNeeded_ = static_cast<uint8_t>(std::min<int>(kLongestRunNeeded, runNeeded_ * 2));
  }
  bufferUse_ = 0;
}

void FileSource::NoteBufferUse() {
  if (bufferUse_ == 1) bufferUse_ = 2;
}

void FileSource::NoteRead(uint32_t count, bool close) {
  if (count >= kSmallRead) {
    smallRun_ = 0;
  } else {
    smallRun_ = close && smallRun_ != 0 ? static_cast<uint8_t>(std::min(255, smallRun_ + 1)) : 1;
  }
  previousEnd_ = pos_;
}

uint32_t FileSource::Read(uint8_t* out, uint32_t count) {
  if (fd_ < 0 || out == nullptr || count == 0 || pos_ < 0 || pos_ >= size_) return 0;
  // The common case first: the whole read inside the buffer.
  if (pos_ >= bufferStart_ && pos_ - bufferStart_ < bufferLength_ &&
      count <= bufferLength_ - static_cast<uint32_t>(pos_ - bufferStart_)) {
    std::memcpy(out, buffer_.data() + (pos_ - bufferStart_), count);
    pos_ += count;
    NoteBufferUse();
    NoteRead(count, true);
    return count;
  }
  return ReadOutsideBuffer(out, count);
}

uint32_t FileSource::ReadOutsideBuffer(uint8_t* out, uint32_t count) {
  const bool close = pos_ >= previousEnd_ && pos_ - previousEnd_ < kReadAhead;
  uint32_t done = CopyFromBuffer(out, count);
  if (done != 0) NoteBufferUse();
  // The buffer cannot serve this read whole: what it was worth is known.
  JudgeReadAhead();
  // A read from the start of the file begins a new walk of its headers,
  // whatever the reads before it (the samples of an earlier parse) showed.
  if (pos_ == 0) runNeeded_ = 1;
  const bool readAhead = WorthReadingAhead(count, close);
  pos_ += done;
  if (done < count) {
    // Never past the size the source reports (Read stops there too): a read
    // that would reach beyond it would end with one more call that finds
    // nothing.
    const int64_t left = size_ - pos_;
    const uint32_t rest = static_cast<uint32_t>(std::min<int64_t>(count - done, left));
    uint32_t got;
    if (readAhead) {
      // Made at the first read-ahead: a source that never reads ahead (a
      // small file probed in a batch) allocates and clears nothing.
      if (buffer_.empty()) buffer_.resize(kReadAhead);
      bufferStart_ = pos_;
      bufferLength_ = ReadAt(pos_, buffer_.data(), static_cast<uint32_t>(std::min<int64_t>(kReadAhead, left)));
      // A fill that holds no more than the read (the file ends there) read
      // nothing ahead, and says nothing of the pattern.
      bufferUse_ = bufferLength_ > rest ? 1 : 0;
      got = CopyFromBuffer(out + done, rest);
    } else {
      got = ReadAt(pos_, out + done, rest);
    }
    pos_ += got;
    done += got;
  }
  NoteRead(count, close);
  return done;
}

uint32_t FileSource::ReadCallback(void* handle, void* buffer, uint32_t count) {
  return static_cast<FileSource*>(handle)->Read(static_cast<uint8_t*>(buffer), count);
}

int32_t FileSource::SeekCallback(void* handle, int64_t offset, uint32_t origin) {
  FileSource* self = static_cast<FileSource*>(handle);
  self->pos_ = origin == 1 ? self->pos_ + offset : offset;
  return 0;
}

int64_t FileSource::TellCallback(void* handle) { return static_cast<FileSource*>(handle)->pos_; }

int64_t FileSource::SizeCallback(void* handle) { return static_cast<FileSource*>(handle)->size_; }

uint32_t FileSource::MultiThreadCallback(void* handle, uint32_t on) {
  FileSource* self = static_cast<FileSource*>(handle);
  uint32_t previous = self->multiThread_;
  self->multiThread_ = on;
  return previous;
}

}  // namespace aviplug_host
