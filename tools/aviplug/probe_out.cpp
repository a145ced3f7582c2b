// The probe's output: a described file as text and as its JSON record
// (docs/json.md).
#include <cinttypes>
#include <cstdio>
#include <string>

#include "file_view.h"
#include "info_tags.h"
#include "output.h"

namespace tool {

namespace {

// "video", "audio", "text", "midi" or "other", by the stream header's type
// for a stream the plug-in leaves out.
std::string KindOf(const StreamView& s) {
  // A described stream is either video or counted as audio; the header's type is consulted only
  // for the rest.
  if (s.described) return s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio";
  const std::string type = FourCCText(s.header.streamType);
  if (type == "vids") return "video";
  if (type == "auds") return "audio";
  if (type == "txts") return "text";
  if (type == "mids") return "midi";
  return "other";
}

// What names a stream's coding: an audio stream's wave format tag (the
// plug-in's FourCC for it, 'PMIW' for 0x0011, says nothing more), else the
// plug-in's FourCC.
std::string CodingText(const StreamView& s) {
  if (s.type == AV_STREAM_TYPE_AUDIO && s.header.hasWaveFormat) return HexText(s.header.formatTag);
  return "'" + FourCCText(s.fourcc) + "'";
}

std::string Counted(uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A top-down picture's record stores its height negated; it is shown as its
// size and the word.
uint32_t PictureHeight(const QNVideoInfo& v) {
  return v.height < 0 ? 0u - static_cast<uint32_t>(v.height) : static_cast<uint32_t>(v.height);
}

std::string PictureText(const StreamView& s) {
  std::string out = std::to_string(s.video.width) + "x" + std::to_string(PictureHeight(s.video));
  if (s.video.height < 0) out += " top-down";
  if (s.header.aspectX != 0) {
    out += ", display aspect " + std::to_string(s.header.aspectX) + ":" + std::to_string(s.header.aspectY);
  }
  return out;
}

// A compression code in a line of text: a FourCC in quotes, as it may end
// in a space ('DIB '); a bitmap code's name or a number as it is.
std::string CompressionWords(uint32_t compression) {
  const std::string text = CompressionText(compression);
  return text == FourCCText(compression) ? "'" + text + "'" : text;
}

// A tag's text on one line: its control characters (line breaks, tabs) as
// spaces.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

// The file's writing application and its other tags, a line each.
std::string TagsText(const FileView& view) {
  std::string out;
  if (!view.encoder.empty()) out += "  encoder: " + OneLine(view.encoder) + "\n";
  for (const auto& [key, text] : view.tags) {
    if (key != InfoTagKey(avi::kIsft)) out += "  tag " + key + ": " + OneLine(text) + "\n";
  }
  return out;
}

std::string HeaderText(const StreamHeaderView& h, uint32_t recordBits) {
  std::string out;
  if (h.hasWaveFormat && h.storedBits != recordBits) out += ", stored " + std::to_string(h.storedBits) + " bits";
  if (h.extensible) {
    out += ", extensible: sub-format " + (h.subFormatTag >= 0 ? HexText(static_cast<uint32_t>(h.subFormatTag)) : h.subFormat) +
           ", " + std::to_string(h.validBits) + " valid bits, channel mask " + HexText(h.channelMask);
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
  out += TagsText(view);
  for (const StreamView& s : view.streams) {
    if (!s.described) {
      std::snprintf(line, sizeof line, "  %s %" PRIu32 " type '%s' handler '%s'", KindOf(s).c_str(), s.id,
                    FourCCText(s.header.streamType).c_str(), FourCCText(s.header.handler).c_str());
      out += line;
      if (s.header.hasWaveFormat) out += ", format tag " + HexText(s.header.formatTag);
      if (s.header.compression != 0) out += ", compression " + CompressionWords(s.header.compression);
      out += ": not described by the plug-in\n";
      out += FiguresText(s);
      continue;
    }
    std::snprintf(line, sizeof line, "  %s %" PRIu32 " %s %s (%s): %.3f s, %" PRIu64 " bit/s\n", KindOf(s).c_str(),
                  s.id, CodingText(s).c_str(), s.name.c_str(), s.description.c_str(), s.length, ExactBitRate(s));
    out += line;
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      std::snprintf(line, sizeof line, "    %s, %.3f fps, %" PRIu32 " frames, compression %s, %" PRIu32 " bits\n",
                    PictureText(s).c_str(), s.video.frameRate, s.video.frameCount,
                    CompressionWords(s.video.compression).c_str(), s.video.bitCount);
      out += line;
    } else {
      std::snprintf(line, sizeof line, "    %" PRIu32 " Hz, %s, %" PRIu32 " bits", s.audio.sampleRate,
                    Counted(s.audio.channels, "channel", "channels").c_str(), s.audio.bitsPerSample);
      out += line;
      if (s.hasBlockAlign) out += ", block " + std::to_string(s.blockAlign);
      out += HeaderText(s.header, s.audio.bitsPerSample) + "\n";
    }
    out += FiguresText(s);
  }
  return out;
}

namespace {

// Unlike the text output, this gives the stored sample size even when it equals bits_per_sample,
// and the sub-format's text as well as its tag.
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

void WriteVideoHeaderFields(JsonWriter& json, const StreamHeaderView& h) {
  if (h.aspectX != 0) json.Field("display_aspect_ratio", std::to_string(h.aspectX) + ":" + std::to_string(h.aspectY));
}

// The writing application, and every tag by its key.
void WriteTags(JsonWriter& json, const FileView& view) {
  if (!view.encoder.empty()) json.Field("encoder", view.encoder);
  json.BeginObject("tags");
  for (const auto& [key, text] : view.tags) json.Field(key, text);
  json.EndObject();
}

// Takes its values from the stream's own header, since the plug-in supplies no record for such a
// stream.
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
      json.Field("height", PictureHeight(s.video));
      json.Field("top_down", s.video.height < 0);
      json.Field("frame_rate_fps", s.video.frameRate);
      json.Field("frame_count", s.video.frameCount);
      json.Field("compression", CompressionText(s.video.compression));
      json.Field("bit_count", s.video.bitCount);
      WriteVideoHeaderFields(json, s.header);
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
  WriteTags(json, view);
}

}  // namespace tool
