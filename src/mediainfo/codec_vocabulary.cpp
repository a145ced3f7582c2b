/*
 * Names the codec of an AVI stream for display, working only from values in its headers. For
 * video, the upper-cased handler picks between a path for uncompressed pictures, which looks at
 * compression and bit depth, and a table search that falls back to the four characters themselves.
 * For audio, the format tag is looked up in a second table, and an unlisted tag is reported to the
 * caller instead of being named. Results go straight into the caller's StreamInfo, with both texts
 * cut to the size of their fields.
 */
#include "mediainfo/codec_vocabulary.h"

#include <iterator>

#include "aviplug/file_info_api.h"
#include "aviplug/fourcc.h"
#include "avi/avi_vocabulary.h"

using aviplug::FourCC;
using namespace avi;

namespace mediainfo {

namespace {

// The key is compared for equality with the upper-cased handler, so a row with a lower-case letter
// in its key could not match.
struct VideoCodec {
  uint32_t fourcc;  // upper-cased
  const wchar_t* name;
  const wchar_t* description;
};

// Searched from the top, first match wins. A row supplies only the texts: the stream keeps its own
// upper-cased handler as fourcc, so M4S2 and DIVF share a name but stay distinct there.
const VideoCodec kVideoCodecs[] = {
    {FourCC("H263"), L"H263 Video", L"H263 Video Stream"},
    {FourCC("H264"), L"H264 Video", L"H264 Video Stream"},
    {FourCC("DX50"), L"DX50 Video", L"DX50 Video Stream"},
    {FourCC("DIVX"), L"DIVX Video", L"DIVX Video Stream"},
    {FourCC("DIV3"), L"DIV3 Video", L"DIV3 Video Stream"},
    {FourCC("DIV4"), L"DIV4 Video", L"DIV4 Video Stream"},
    {FourCC("MPG4"), L"MPG4 Video", L"MPG4 Video Stream"},
    {FourCC("MP42"), L"MP42 Video", L"MP42 Video Stream"},
    {FourCC("MP43"), L"MP43 Video", L"MP43 Video Stream"},
    {FourCC("VP31"), L"VP31 Video", L"VP31 Video Stream"},
    {FourCC("VP60"), L"VP60 Video", L"VP60 Video Stream"},
    {FourCC("XVID"), L"XVID Video", L"XVID Video Stream"},
    {FourCC("BLZ0"), L"BLZ0 Video", L"BLZO Video Stream"},  // the letter O, as it always read
    {FourCC("3IV2"), L"3IV2 Video", L"3IV2 Video Stream"},
    {FourCC("3IVX"), L"3IVX Video", L"3IVX Video Stream"},
    {FourCC("WMV3"), L"WMV3 Video", L"WMV3 Video Stream"},
    {FourCC("M4S2"), L"MPEG4 Video", L"MPEG4 Video Stream"},
    {FourCC("DIVF"), L"MPEG4 Video", L"MPEG4 V3 Video Stream"},
};
// The row count is checked at compile time, so adding or removing a row means changing this number
// too.
static_assert(std::size(kVideoCodecs) == 18, "");

struct AudioCodec {
  uint16_t tag;
  uint32_t fourcc;  // as the bytes of the file order
  // When true, 16 replaces the bits per sample the caller stored before the lookup; when false,
  // the caller's value stands.
  bool forceSixteenBits;
  const wchar_t* name;
  const wchar_t* description;
};

// Tag 1 with 8 bits per sample is "PCM8"; see DescribeAudio.
const AudioCodec kAudioCodecs[] = {
    {kWavePcm, FourCC("PCM "), false, L"PCM Audio", L"PCM Stream"},
    {kWaveAdpcmMs, FourCC("PMMS"), true, L"ADPCM_MS Audio", L"ADPCM_MS Audio Stream"},
    {kWaveAlaw, FourCC("PCMA"), false, L"PCM ALAW Audio", L"PCM ALAW Stream"},
    {kWaveMulaw, FourCC("PCMM"), false, L"PCM MULAW Audio", L"PCM MULAW"},
    {kWaveAdpcmIma, FourCC("PMIW"), true, L"ADPCM_IMA_WAV  Audio", L"ADPCM_IMA_WAV Audio Stream"},
    {kWaveAdpcmYamaha, FourCC("PMYA"), true, L"ADPCM_YAMAHA  Audio", L"ADPCM_YAMAHA Audio Stream"},
    {kWaveTrueSpeech, FourCC("TSPC"), false, L"truespeech", L"truespeech"},
    {kWaveAdpcmG726, FourCC("PMG7"), true, L"ADPCM_G726  Audio", L"ADPCM_G726 Audio Stream"},
    {kWaveMpeg, FourCC("MP2A"), false, L"MPEG-2 AUDIO", L"MPEG-1 Layer-2 Audio"},
    {kWaveMp3, FourCC("MP3 "), false, L"MP3 AUDIO", L"MPEG-1 Layer-3 Audio"},
    {kWaveAdpcmImaDk4, FourCC("PMI4"), true, L"ADPCM_IMA_DK4 AUDIO", L"ADPCM_IMA_DK4 Audio Stream"},
    {kWaveAdpcmImaDk3, FourCC("PMI3"), true, L"ADPCM_IMA_DK3 AUDIO", L"ADPCM_IMA_DK3 Audio Stream"},
    {kWaveAac, FourCC("AAC "), true, L"AAC", L"AAC"},
    {kWaveWma2, FourCC("WMA2"), true, L"wmav2", L"Windows Media Audio 2"},
    {kWaveAdpcmCt, FourCC("PMCT"), true, L"ADPCM_CT AUDIO", L"ADPCM_CT Audio Stream"},
    {kWaveAc3, FourCC("AC3 "), false, L"AC-3 Audio", L"AC-3 Audio Stream"},
    {kWaveDts, FourCC("DTS "), false, L"DTS Audio", L"DTS Audio Stream"},
    {kWaveAdpcmSwf, FourCC("PMSW"), true, L"ADPCM_SWF AUDIO", L"ADPCM_SWF Audio Stream"},
    {kWaveExtensible, FourCC("fdnu"), false, L"UNDF AUDIO", L"UNDF Audio Stream"},
};
static_assert(std::size(kAudioCodecs) == 19, "");

void Name(StreamInfo& stream, const wchar_t* name, const wchar_t* description) {
  CopyWide(stream.name, std::size(stream.name), name);
  CopyWide(stream.description, std::size(stream.description), description);
}

// Uncompressed and RLE video, by bit depth.
void DescribeUncompressed(const BITMAPINFOHEADER& format, StreamInfo& stream) {
  const uint32_t compression = format.biCompression;
  // The format's own compression field is tested here, not the handler. A handler that led to this
  // path with a compression of 4 or more is therefore named unknown.
  if (compression < 4) {
    switch (format.biBitCount) {
      case 8:
        if (compression == 1) {
          stream.fourcc = FourCC("mrle");
          return Name(stream, L"Microsoft RLE", L"Microsoft RLE");
        }
        stream.fourcc = FourCC("rle ");
        return Name(stream, L"QuickTime Animation (RLE) video", L"QuickTime Animation (RLE) video");
      case 16:
        // Compression 3 (bit fields) alone selects 565; any other value below 4 gives 555.
        if (compression == 3) {
          stream.fourcc = FourCC("565 ");
          return Name(stream, L"RGB565 Video", L"RGB565 Video Stream");
        }
        stream.fourcc = FourCC("555 ");
        return Name(stream, L"RGB555 Video", L"RGB555 Video Stream");
      case 24:
        stream.fourcc = FourCC("BGR ");
        return Name(stream, L"BGR24 Video", L"BGR24 Video Stream");
      case 32:
        stream.fourcc = FourCC("RGB0");
        return Name(stream, L"RGB32 Video", L"RGB32 Video Stream");
      default:
        break;
    }
  }
  // Reached for other bit depths and for compression codes of 4 and above. The fourcc is left as
  // DescribeVideo stored it, the upper-cased handler.
  Name(stream, L"Unknown Video", L"Unknown Video Stream");
}

}  // namespace

// Works on one byte at a time without the locale. For example, "xvid" is 0x64697678 and becomes
// 0x44495658. Digits, spaces and bare codes below 4 come back unchanged, and DescribeVideo relies
// on the last of these for its test.
uint32_t UpperFcc(uint32_t fourcc) {
  uint32_t upper = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t c = (fourcc >> (8 * i)) & 0xFF;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    upper |= c << (8 * i);
  }
  return upper;
}

// Text that is too long is cut: "H264" into a field of 4 becomes "H26" and the terminator. The
// capacity must be at least 1, because the terminator is written in every case.
void CopyWide(wchar_t* field, size_t capacity, const wchar_t* text) {
  size_t i = 0;
  for (; i + 1 < capacity && text[i] != 0; ++i) field[i] = text[i];
  field[i] = 0;
}

void DescribeVideo(uint32_t handler, const BITMAPINFOHEADER& format, StreamInfo& stream) {
  const uint32_t upper = UpperFcc(handler);
  // Stored before any lookup, so that a table hit and the fallback both keep it; only a recognised
  // uncompressed format replaces it.
  stream.fourcc = upper;
  // An empty handler took the format's compression; a value below 4 is such
  // a bare compression code (bit fields, RLE), not a FourCC.
  if (upper < 4 || upper == kFccDib || upper == kFccRle) {
    return DescribeUncompressed(format, stream);
  }
  for (const VideoCodec& codec : kVideoCodecs) {
    if (codec.fourcc == upper) return Name(stream, codec.name, codec.description);
  }
  // Four characters and the terminator that FourCC2StrW writes. An unlisted "mjpg" is thus named
  // "MJPG" in both fields. A zero byte inside the code ends the text early, since CopyWide stops
  // there.
  wchar_t text[5];
  FourCC2StrW(text, upper);
  Name(stream, text, text);
}

bool DescribeAudio(const WAVEFORMATEX& format, StreamInfo& stream) {
  // Must come before the table search, where the plain PCM row has the same tag and would match
  // first.
  if (format.wFormatTag == kWavePcm && format.wBitsPerSample == 8) {
    stream.fourcc = FourCC("PCM8");
    // The caller works out its byte rate after this call, so it uses the 16: 8000 Hz mono gives
    // 8000 * 1 * 16 / 8 = 16000 bytes per second.
    stream.audioInfo.bitsPerSample = 16;
    Name(stream, L"PCM Audio", L"PCM U8 Stream");
    return true;
  }
  for (const AudioCodec& codec : kAudioCodecs) {
    if (codec.tag != format.wFormatTag) continue;
    stream.fourcc = codec.fourcc;
    if (codec.forceSixteenBits) stream.audioInfo.bitsPerSample = 16;
    Name(stream, codec.name, codec.description);
    return true;
  }
  // Nothing in the stream has been changed at this point. CAVInfo::GetStreamInfo leaves such a
  // stream out of its list.
  return false;
}

}  // namespace mediainfo

// Each byte becomes the wide character of the same value: the four letters
// for a printable FourCC, and a defined character (not a print error) for
// the bytes above 0x7F that no locale-independent conversion has.
extern "C" wchar_t* FourCC2StrW(wchar_t* out, unsigned long fourcc) {
  if (out == nullptr) return out;
  // The buffer must hold five characters. The lowest byte comes first, and the mask drops anything
  // above 32 bits where unsigned long is wider.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<wchar_t>((fourcc >> (8 * i)) & 0xFF);
  out[4] = 0;
  return out;
}
