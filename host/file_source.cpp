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
}  // namespace

FileSource::FileSource()
    : fd_(-1),
      size_(0),
      pos_(0),
      multiThread_(1),
      bufferStart_(0),
      bufferLength_(0),
      previousEnd_(0),
      previousSmall_(false) {}

FileSource::~FileSource() { Close(); }

bool FileSource::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  previousSmall_ = false;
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

bool FileSource::WorthReadingAhead(uint32_t count) const {
  // Reads ahead only for a run of small reads close together: chunk headers
  // walked one after another, or small samples stored side by side. A small
  // read after a large one (a sound chunk between two pictures) is no such
  // run: what followed it would be the next picture, read straight through,
  // so a read-ahead there would copy bytes that are read again.
  return count < kSmallRead && previousSmall_ && pos_ >= previousEnd_ && pos_ - previousEnd_ < kReadAhead;
}

uint32_t FileSource::Read(uint8_t* out, uint32_t count) {
  if (fd_ < 0 || out == nullptr || count == 0 || pos_ < 0 || pos_ >= size_) return 0;
  // The common case first: the whole read inside the buffer.
  if (pos_ >= bufferStart_ && pos_ - bufferStart_ < bufferLength_ &&
      count <= bufferLength_ - static_cast<uint32_t>(pos_ - bufferStart_)) {
    std::memcpy(out, buffer_.data() + (pos_ - bufferStart_), count);
    pos_ += count;
    previousSmall_ = count < kSmallRead;
    previousEnd_ = pos_;
    return count;
  }
  return ReadOutsideBuffer(out, count);
}

uint32_t FileSource::ReadOutsideBuffer(uint8_t* out, uint32_t count) {
  const bool readAhead = WorthReadingAhead(count);
  uint32_t done = CopyFromBuffer(out, count);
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
      got = CopyFromBuffer(out + done, rest);
    } else {
      got = ReadAt(pos_, out + done, rest);
    }
    pos_ += got;
    done += got;
  }
  previousSmall_ = count < kSmallRead;
  previousEnd_ = pos_;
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
