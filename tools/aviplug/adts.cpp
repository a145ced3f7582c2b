/*
 * Turns a stream's AudioSpecificConfig into the seven-byte ADTS header that goes before a raw AAC
 * frame. AdtsConfigFrom reads the configuration bit by bit and refuses what the header's narrow
 * fields cannot hold, giving the reason in words. AdtsHeader then packs the accepted values with
 * one frame's length, so it relies on the ranges checked in the first step.
 */
#include "adts.h"

#include <iterator>

#include "format/bit_reader.h"

namespace tool {

namespace {

using avi::BitReader;

// A rate's position is the index written to the header, so the order matters: 44100 is index 4.
constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};
static_assert(std::size(kRates) == 13, "the indexed sampling rates, 0 to 12");
constexpr uint32_t kExplicitRate = 15;
constexpr uint32_t kEscapedObjectType = 31, kSbr = 5, kPs = 29;

// Five bits, or the escape 31 and six more: 31 followed by 10 gives type 42.
bool ObjectType(BitReader& bits, uint32_t& type) {
  if (!bits.Read(5, type)) return false;
  if (type != kEscapedObjectType) return true;
  uint32_t more = 0;
  if (!bits.Read(6, more)) return false;
  type = 32 + more;
  return true;
}

// A sampling index, or the index of an explicit rate that has one.
bool SamplingIndex(BitReader& bits, uint32_t& index, std::string& why) {
  if (!bits.Read(4, index)) return false;
  if (index == kExplicitRate) {
    uint32_t rate = 0;
    if (!bits.Read(24, rate)) return false;
    // Replaces the 15 in index with the table position of the written-out rate; running off the
    // end means no match.
    for (index = 0; index < std::size(kRates) && kRates[index] != rate; ++index) {
    }
    if (index == std::size(kRates)) {
      why = "its sampling rate, " + std::to_string(rate) + " Hz, is none that ADTS can name";
      return false;
    }
  }
  if (index >= std::size(kRates)) {
    why = "its sampling frequency index " + std::to_string(index) + " is reserved";
    return false;
  }
  return true;
}

}  // namespace

bool AdtsConfigFrom(const uint8_t* p, size_t n, AdtsConfig& out, std::string& why) {
  BitReader bits(p, n);
  uint32_t type = 0, index = 0, channels = 0;
  const char* cut = "its AudioSpecificConfig is missing or cut short";
  why.clear();
  if (!ObjectType(bits, type) || !SamplingIndex(bits, index, why) || !bits.Read(4, channels)) {
    // An empty reason means the bits ran out; a refused rate has already set its own.
    if (why.empty()) why = cut;
    return false;
  }
  if (type == kSbr || type == kPs) {
    // The extension's rate, then the core's object type; the core's rate is
    // the one read above.
    uint32_t extensionIndex = 0;
    // The extension's rate is read to reach the next field, then dropped. type now holds the
    // core's, which the check below judges.
    if (!SamplingIndex(bits, extensionIndex, why) || !ObjectType(bits, type)) {
      if (why.empty()) why = cut;
      return false;
    }
  }
  if (type < 1 || type > 4) {
    why = "its audio object type " + std::to_string(type) + " has no ADTS form (ADTS carries Main, LC, SSR and LTP)";
    return false;
  }
  if (channels == 0 || channels > 7) {
    why = channels == 0 ? "its channels are given by a program config element (channel configuration 0), which "
                          "the ADTS headers would have to carry"
                        : "its channel configuration " + std::to_string(channels) + " is reserved";
    return false;
  }
  // Written only once every check has passed, so a refusal leaves out as it was.
  out.objectType = static_cast<uint8_t>(type);
  out.samplingIndex = static_cast<uint8_t>(index);
  out.channels = static_cast<uint8_t>(channels);
  return true;
}

bool AdtsHeader(const AdtsConfig& config, size_t payload, uint8_t out[kAdtsHeaderSize]) {
  // Checked before the cast, and keeps the length within its 13 bits.
  if (payload > kAdtsMaxPayload) return false;
  const uint32_t length = static_cast<uint32_t>(payload + kAdtsHeaderSize);
  constexpr uint32_t kFullnessVariable = 0x7FF;
  // syncword 0xFFF, MPEG-4, layer 0, no CRC; profile (object type - 1),
  // sampling index, private bit 0, channel configuration; original, home
  // and the copyright bits 0; frame length, buffer fullness, one raw block.
  out[0] = 0xFF;
  out[1] = 0xF1;
  // Type 2, index 4 and 2 channels give 0x50; with 6 channels the high bit makes it 0x51.
  out[2] = static_cast<uint8_t>((config.objectType - 1) << 6 | config.samplingIndex << 2 | config.channels >> 2);
  // The length is split 2, 8 and 3 bits over three bytes: 265 gives 0, 0x21 and 1.
  out[3] = static_cast<uint8_t>((config.channels & 3) << 6 | length >> 11);
  out[4] = static_cast<uint8_t>(length >> 3);
  out[5] = static_cast<uint8_t>((length & 7) << 5 | kFullnessVariable >> 6);
  out[6] = static_cast<uint8_t>((kFullnessVariable & 0x3F) << 2);
  return true;
}

}  // namespace tool
