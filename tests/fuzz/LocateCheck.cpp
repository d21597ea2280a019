// Locating and reading craft over a game file of any length.
#include <vector>

#include "craft/Attributes.h"
#include "craft/GameFile.h"
#include "craft/Locator.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/fuzz/FuzzGame.h"
#include "tools/DemoGame.h"

namespace vellmora::fuzz {

namespace {

// The scan as the game file is read: one byte per request, never stepping
// back, ending at the end of the file or once the position reaches the
// window's end. Written apart from the library's scan so the two can be
// compared.
std::optional<RecordOffset> ReferenceScan(const test::FileContent& file, std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::uint64_t position = SearchWindowStart;
  const auto next = [&]() -> std::optional<std::uint8_t> {
    if (position >= file.size()) return std::nullopt;
    return file.at(position++);
  };
  while (position < static_cast<std::uint64_t>(SearchWindowEnd)) {
    const auto first = next();
    if (!first) return std::nullopt;
    if (*first != static_cast<std::uint8_t>(key[0])) continue;
    std::size_t matching = 1;
    for (std::size_t i = 1; i < key.size(); ++i) {
      const auto candidate = next();
      if (!candidate) return std::nullopt;
      if (*candidate == static_cast<std::uint8_t>(key[i])) ++matching;
    }
    if (matching == key.size()) return static_cast<RecordOffset>(position - key.size());
  }
  return std::nullopt;
}

std::string Named(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "key \"";
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
      text += c;
    else
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  }
  return text + "\": ";
}

Finding CheckRead(const test::FileContent& content, RandomAccessFile& file, RecordOffset offset, std::string_view key) {
  auto held = ReadCraftAttributes(file, offset);
  if (!BlockFits(content, offset)) {
    if (held) return Named(key) + "read a block that runs past the end of the file";
    if (held.error().kind != ErrorKind::BlockPastEnd) return Named(key) + "short block gave " + held.error().describe();
    return std::nullopt;
  }
  if (!held) return Named(key) + "reading a block inside the file failed: " + held.error().describe();
  if (held->raw != FieldsAt(content, static_cast<std::uint64_t>(offset))) return Named(key) + "fields read wrongly";
  // A craft left as read must write back its own bytes.
  if (ToRawUnits(*held) != held->raw) return Named(key) + "unedited values would not write back as read";
  return std::nullopt;
}

Finding CheckKey(const test::FileContent& content, RandomAccessFile& file, std::string_view key) {
  auto found = SearchCraftRecord(file, key);
  if (!found) return Named(key) + "search failed: " + found.error().describe();
  if (*found != ReferenceScan(content, key)) return Named(key) + "found where the scan does not find it";
  if (!found->has_value()) return std::nullopt;
  const RecordOffset offset = **found;
  if (offset < SearchWindowStart || offset >= SearchWindowEnd) return Named(key) + "found outside the window";
  if (!KeyAt(content, offset, key)) return Named(key) + "found where the key does not stand";
  return CheckRead(content, file, offset, key);
}

// Input layout: a byte choosing the demo catalogue's keys, then the game
// (FuzzGame.h). With its top bit set every demo key is searched; otherwise
// its low two bits give how many follow, each chosen by one byte. Searching
// all 63 in every run would cost most of the speed for little coverage.
std::vector<std::string> DemoKeysFromInput(InputReader& input) {
  const DemoGame& demo = BuildDemoGame();
  const std::uint8_t choice = input.byte();
  std::vector<std::string> keys;
  if ((choice & 0x80) != 0) {
    for (const auto& craft : demo.crafts) keys.push_back(demo.catalogue.key(craft.position));
    return keys;
  }
  for (int i = 0; i < (choice & 3); ++i)
    keys.push_back(demo.catalogue.key(demo.crafts[input.byte() % demo.crafts.size()].position));
  return keys;
}

}  // namespace

Finding CheckLocateAndRead(ByteView input) {
  InputReader reader(input);
  std::vector<std::string> keys = DemoKeysFromInput(reader);
  FuzzGame game = GameFromInput(reader);
  keys.insert(keys.end(), game.inputKeys.begin(), game.inputKeys.end());
  const auto content = std::make_shared<test::FileContent>(std::move(game.file));
  test::MemoryFile file(std::string(kGameFileName), content);
  for (const auto& key : keys)
    if (auto f = CheckKey(*content, file, key)) return f;
  return std::nullopt;
}

}  // namespace vellmora::fuzz
