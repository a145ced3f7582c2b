#include "host_session.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "readable.h"

namespace tool {

OpenedFile::~OpenedFile() {
  if (info_ != nullptr) MFIRelease(info_);
}

bool OpenedFile::Open(const Plugin& plugin, const Input& input, std::string& error) {
  const std::string& path = input.name;
  if (!source_.Open(input.path)) {
    error = CannotReadText(path, errno);
    return false;
  }
  const FILE_INFO_ENTRY* type = plugin.FindFileType(aviplug::FourCC("AVI "));
  if (type == nullptr) {
    error = "the plug-in offers no AVI file type";
    return false;
  }
  info_ = type->GetFileInfo(source_.Reader());
  if (info_ == nullptr) {
    error = NotAviText(path);
    return false;
  }
  return true;
}

const ProgramInfo* OpenedFile::Program() const {
  return info_ != nullptr && info_->programCount > 0 ? &info_->programs[0] : nullptr;
}

const StreamInfo* OpenedFile::FindStream(AV_STREAM_TYPE type, uint32_t id) const {
  const ProgramInfo* p = Program();
  if (p == nullptr) return nullptr;
  const StreamInfo* list = type == AV_STREAM_TYPE_VIDEO ? p->videoStreams : p->audioStreams;
  const int32_t count = type == AV_STREAM_TYPE_VIDEO ? p->videoCount : p->audioCount;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].streamId == id) return &list[i];
  }
  return nullptr;
}

DemuxStream::~DemuxStream() {
  if (handle_ != nullptr) demux_->Destroy(handle_);
}

bool DemuxStream::Open(const Plugin& plugin, STREAM_READER reader, AV_STREAM_TYPE type, uint32_t id,
                       std::string& error) {
  demux_ = plugin.FindDemux(aviplug::FourCC("AVI "));
  if (demux_ == nullptr) {
    error = "the plug-in offers no AVI demultiplexer";
    return false;
  }
  handle_ = demux_->Create(reader, 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  if (handle_ == nullptr) {
    error = "the demultiplexer cannot open the file";
    return false;
  }
  type_ = type;
  id_ = id;
  // Blocks start on a page boundary: the system copies the file's bytes
  // into such a buffer some 3 % faster than into one 16 bytes past it,
  // where the C library puts a large allocation.
  constexpr size_t kPage = 4096;
  // The largest block is as large as the file claims: in a 32-bit process
  // it may not fit (nor, with the page, in a size_t), which is a failure
  // to report, not an abort or a buffer shorter than the blocks.
  const uint64_t largest = demux_->GetMaxBlockSize(handle_);
  auto tooLarge = [&] {
    error = "the largest block (" + std::to_string(largest) + " bytes) does not fit in memory";
    return false;
  };
  if (largest + kPage > buffer_.max_size()) return tooLarge();
  try {
    buffer_.resize(static_cast<size_t>(largest + kPage));
  } catch (const std::bad_alloc&) {
    return tooLarge();
  }
  const size_t misalignment = reinterpret_cast<uintptr_t>(buffer_.data()) % kPage;
  blockBytes_ = buffer_.data() + (misalignment != 0 ? kPage - misalignment : 0);
  return true;
}

bool DemuxStream::Next() {
  block_ = MEDIA_BLOCK{};
  block_.streamType = type_;
  block_.streamId = id_;
  block_.buffer = blockBytes_;
  return demux_->GetBlock(handle_, &block_, STREAM_GET_NEXT) != 0;
}

int64_t DemuxStream::Seek(int64_t time) { return demux_->Seek(handle_, time, 0, 0); }

AV_STREAM_TYPE ResolveStreamType(const OpenedFile& file, const std::string& typeOption, uint32_t id) {
  if (typeOption == "video") return AV_STREAM_TYPE_VIDEO;
  if (typeOption == "audio") return AV_STREAM_TYPE_AUDIO;
  return file.FindStream(AV_STREAM_TYPE_VIDEO, id) != nullptr ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
}

}  // namespace tool
