#include "info_tags.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "printable_text.h"

namespace tool {

namespace {

constexpr uint32_t kLargestText = 1 << 16;

struct TagKey {
  uint32_t id;
  const char* key;
};

// The INFO ids with a common name; every other id keeps its FourCC as its
// key. ISFT, the writing application, is "software", the name a reader of
// ffprobe's tags finds it under.
constexpr TagKey kTagKeys[] = {
    {avi::FourCC("IART"), "artist"},    {avi::FourCC("ICMT"), "comment"}, {avi::FourCC("ICOP"), "copyright"},
    {avi::FourCC("ICRD"), "date"},      {avi::FourCC("IGNR"), "genre"},   {avi::FourCC("ILNG"), "language"},
    {avi::FourCC("INAM"), "title"},     {avi::FourCC("IPRD"), "product"}, {avi::FourCC("IPRT"), "track"},
    {avi::FourCC("ITRK"), "track"},     {avi::FourCC("ISBJ"), "subject"}, {avi::kIsft, "software"},
    {avi::FourCC("ISMP"), "timecode"},  {avi::FourCC("ITCH"), "encoded_by"},
};
static_assert(std::size(kTagKeys) == 14, "one key for each named id");

void AddTags(const RiffTree& tree, FileBytes& bytes, const Chunk& list, std::vector<InfoTag>& out) {
  for (const Chunk& node : list.nodes) {
    if (node.id == avi::kList && node.listType == avi::kInfo) {
      ForEachChild(tree, node, [&](const ChunkHead& c, const Chunk* inner) {
        if (inner != nullptr || c.id == 0) return;
        const uint32_t held = static_cast<uint32_t>(std::min<int64_t>({c.present, int64_t{c.size}, kLargestText}));
        const std::vector<uint8_t> text = bytes.ReadVector(c.PayloadOffset(), held);
        out.push_back(InfoTag{c, std::string(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}))});
      });
    }
    AddTags(tree, bytes, node, out);
  }
}

}  // namespace

std::vector<InfoTag> ReadInfoTags(const RiffTree& tree, FileBytes& bytes) {
  std::vector<InfoTag> tags;
  AddTags(tree, bytes, tree.root, tags);
  return tags;
}

const char* InfoTagKey(uint32_t id) {
  for (const TagKey& k : kTagKeys) {
    if (k.id == id) return k.key;
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> TagFields(const std::vector<InfoTag>& tags) {
  std::vector<std::pair<std::string, std::string>> fields;
  // Where each key is among the fields: a list may hold a great many tags.
  std::unordered_map<std::string, size_t> placeOf;
  for (const InfoTag& t : tags) {
    const std::string named = InfoTagKey(t.head.id);
    const std::string key = named.empty() ? FourCCText(t.head.id) : named;
    const auto [place, added] = placeOf.try_emplace(key, fields.size());
    if (added) {
      fields.emplace_back(key, ValidUtf8(t.text));
    } else {
      fields[place->second].second = ValidUtf8(t.text);
    }
  }
  return fields;
}

}  // namespace tool
