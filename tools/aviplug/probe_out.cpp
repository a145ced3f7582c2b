// The probe's output: a described file as text and as its JSON record
// (docs/json.md).
#include <cinttypes>
#include <cstdio>
#include <string>

#include "file_view.h"
#include "output.h"

namespace tool {

namespace {

// "video", "audio", "text", "midi" or "other", by the stream header's type
// for a stream the plug-in leaves out.
std::string KindOf(const StreamView& s) {
  if (s.described) return s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio";
  const std::string type = FourCCText(s.header.streamType);
  if (type == "vids") return "video";
  if (type == "auds") return "audio";
  if (type == "txts") return "text";
  if (type == "mids") return "midi";
  return "other";
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04" PRIX32, value);
  return text;
}

std::string HeaderText(const StreamHeaderView& h, uint32_t recordBits) {
  std::string out;
  if (h.hasWaveFormat) {
    out += ", format tag " + Hex(h.formatTag);
    if (h.storedBits != recordBits) out += ", stored " + std::to_string(h.storedBits) + " bits";
  }
  if (h.extensible) {
    out += ", extensible: sub-format " + (h.subFormatTag >= 0 ? Hex(static_cast<uint32_t>(h.subFormatTag)) : h.subFormat) +
           ", " + std::to_string(h.validBits) + " valid bits, channel mask " + Hex(h.channelMask);
  }
  return out;
}

// A described stream's bit rate: its figures', or where it has none of
// its own (DV type-1's sound, a stream with no header the walk finds) the
// record's.
uint64_t ExactBitRate(const StreamView& s) { return s.hasFigures ? s.figures.bitRate : s.recordBitrate; }

// "constant" or "variable"; "" for a mode not known.
std::string ModeName(BitRateMode mode) {
  if (mode == BitRateMode::kUnknown) return "";
  return mode == BitRateMode::kConstant ? "constant" : "variable";
}

// The figures of a stream, by the inspection, and the record's beside
// them: "start 0.000 s, 64783 bytes, constant bit rate (record: 127 kbit/s,
// 88200 bytes/s; stored: 16000 bytes/s)".
std::string FiguresText(const StreamView& s) {
  if (!s.hasFigures) return "";
  const StreamFigures& f = s.figures;
  char line[200];
  std::snprintf(line, sizeof line, "    start %.3f s, %" PRIu64 " bytes", f.startSeconds, f.bytes);
  std::string out = line;
  if (!s.described) out += ", " + std::to_string(f.bitRate) + " bit/s";
  if (f.mode != BitRateMode::kUnknown) out += ", " + ModeName(f.mode) + " bit rate";
  std::string record, stored;
  if (s.described) record = "record: " + std::to_string(s.recordBitrate / 1000) + " kbit/s";
  if (s.described && s.type == AV_STREAM_TYPE_AUDIO) record += ", " + std::to_string(s.audio.avgBytesPerSec) + " bytes/s";
  if (s.header.hasWaveFormat) stored = "stored: " + std::to_string(s.storedAvgBytesPerSec) + " bytes/s";
  if (!record.empty() && !stored.empty()) record += "; ";
  if (!record.empty() || !stored.empty()) out += " (" + record + stored + ")";
  return out + "\n";
}

}  // namespace

std::string ViewText(const FileView& view) {
  std::string out = view.path + "\n";
  char line[400];
  std::snprintf(line, sizeof line, "  length %.3f s, bit rate %" PRIu64 " bit/s (record: %.3f s, %" PRIu32 " kbit/s)\n",
                view.length, view.bitrate, view.recordLength, view.recordBitrate / 1000);
  out += line;
  for (const StreamView& s : view.streams) {
    if (!s.described) {
      std::snprintf(line, sizeof line, "  %s %" PRIu32 " type '%s' handler '%s'", KindOf(s).c_str(), s.id,
                    FourCCText(s.header.streamType).c_str(), FourCCText(s.header.handler).c_str());
      out += line;
      if (s.header.hasWaveFormat) out += ", format tag " + Hex(s.header.formatTag);
      if (s.header.compression != 0) out += ", compression '" + CompressionText(s.header.compression) + "'";
      out += ": not described by the plug-in\n";
      out += FiguresText(s);
      continue;
    }
    std::snprintf(line, sizeof line, "  %s %" PRIu32 " '%s' %s (%s): %.3f s, %" PRIu64 " bit/s\n", KindOf(s).c_str(),
                  s.id, FourCCText(s.fourcc).c_str(), s.name.c_str(), s.description.c_str(), s.length,
                  ExactBitRate(s));
    out += line;
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      std::snprintf(line, sizeof line,
                    "    %" PRId32 "x%" PRId32 ", %.3f fps, %" PRIu32 " frames, compression '%s', %" PRIu32 " bits\n",
                    s.video.width, s.video.height, s.video.frameRate, s.video.frameCount,
                    CompressionText(s.video.compression).c_str(), s.video.bitCount);
      out += line;
    } else {
      std::snprintf(line, sizeof line, "    %" PRIu32 " Hz, %" PRIu32 " channels, %" PRIu32 " bits", s.audio.sampleRate,
                    s.audio.channels, s.audio.bitsPerSample);
      out += line;
      if (s.hasBlockAlign) out += ", block " + std::to_string(s.blockAlign);
      out += HeaderText(s.header, s.audio.bitsPerSample) + "\n";
    }
    out += FiguresText(s);
  }
  return out;
}

namespace {

void WriteHeaderFields(JsonWriter& json, const StreamHeaderView& h) {
  if (h.hasWaveFormat) {
    json.Field("format_tag", h.formatTag);
    json.Field("stored_bits_per_sample", h.storedBits);
  }
  if (h.extensible) {
    json.Field("sub_format", h.subFormat);
    if (h.subFormatTag >= 0) json.Field("sub_format_tag", h.subFormatTag);
    json.Field("valid_bits_per_sample", h.validBits);
    json.Field("channel_mask", h.channelMask);
  }
}

void WriteUndescribed(JsonWriter& json, const StreamView& s) {
  json.Field("stream_type", FourCCText(s.header.streamType));
  json.Field("handler", FourCCText(s.header.handler));
  if (s.header.hasWaveFormat) json.Field("format_tag", s.header.formatTag);
  if (s.header.compression != 0) json.Field("compression", CompressionText(s.header.compression));
  json.Field("note", "not described by the plug-in");
}

// The stream's figures by the inspection (bitrate_bps is the exact one),
// and the record's bit rate beside them.
void WriteFigures(JsonWriter& json, const StreamView& s) {
  if (s.described) json.Field("record_bitrate_kbps", s.recordBitrate / 1000);
  if (!s.hasFigures) return;
  const StreamFigures& f = s.figures;
  if (!s.described) json.Field("bitrate_bps", f.bitRate);
  json.Field("start_s", f.startSeconds);
  json.Field("bytes", f.bytes);
  if (f.mode != BitRateMode::kUnknown) json.Field("bitrate_mode", ModeName(f.mode));
  if (s.header.hasWaveFormat) json.Field("stored_avg_bytes_per_s", s.storedAvgBytesPerSec);
}

}  // namespace

void WriteJson(JsonWriter& json, const FileView& view) {
  json.Field("length_s", view.length);
  json.Field("bitrate_bps", view.bitrate);
  json.Field("record_length_s", view.recordLength);
  json.Field("record_bitrate_kbps", view.recordBitrate / 1000);
  json.BeginArray("streams");
  for (const StreamView& s : view.streams) {
    json.BeginObject();
    json.Field("type", KindOf(s));
    json.Field("id", s.id);
    json.Field("described", s.described);
    if (!s.described) {
      WriteUndescribed(json, s);
      WriteFigures(json, s);
      json.EndObject();
      continue;
    }
    json.Field("fourcc", FourCCText(s.fourcc));
    json.Field("name", s.name);
    json.Field("description", s.description);
    json.Field("length_s", s.length);
    json.Field("bitrate_bps", ExactBitRate(s));
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      json.Field("width", s.video.width);
      json.Field("height", s.video.height);
      json.Field("frame_rate_fps", s.video.frameRate);
      json.Field("frame_count", s.video.frameCount);
      json.Field("compression", CompressionText(s.video.compression));
      json.Field("bit_count", s.video.bitCount);
    } else {
      json.Field("sample_rate_hz", s.audio.sampleRate);
      json.Field("channels", s.audio.channels);
      json.Field("bits_per_sample", s.audio.bitsPerSample);
      json.Field("avg_bytes_per_s", s.audio.avgBytesPerSec);
      if (s.hasBlockAlign) json.Field("block_align", s.blockAlign);
      WriteHeaderFields(json, s.header);
    }
    WriteFigures(json, s);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace tool
