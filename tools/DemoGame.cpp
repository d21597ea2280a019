#include "tools/DemoGame.h"

#include <array>
#include <cassert>
#include <string_view>

#include "craft/GameFile.h"
#include "craft/OsErrors.h"

namespace vellmora {

namespace {

// Section headings stand at the catalogue positions that are never searched.
struct Heading {
  int position;
  std::string_view title;
};
constexpr std::array<Heading, 8> kHeadings = {{
    {0, "--- Strike Fighters ---"},
    {10, "=== Orrin Compact Fleet ==="},
    {11, "--- Interceptors ---"},
    {31, "--- Bombers ---"},
    {36, "--- Transports ---"},
    {39, "--- Capital Ships ---"},
    {54, "--- Stations and Platforms ---"},
    {70, "--- End of List ---"},
}};

// Invented for the demo, in catalogue order of the 63 craft positions.
constexpr std::array<std::string_view, 63> kCraftNames = {
    "Sparrowhawk", "Tessel Dart", "Quill Mk II", "Harrow Wing", "Brisk Lancer",
    "Cinder Moth", "Veylan Sabre", "Pike Runner", "Glint Arrow",
    "Orrin Needle", "Orrin Stiletto", "Ashfall Viper", "Kethri Swift", "Nimbus Shrike",
    "Corvin Talon", "Dusk Harrier", "Emberline", "Fenwick Skiff", "Gyre Falcon",
    "Halcyon Dart", "Iskra Razor", "Jadeback", "Korrow Spine", "Lumen Kite",
    "Morrow Blade", "Nettle Wasp", "Ostrin Flare", "Pallid Hornet",
    "Thunderhull", "Barrow Maul", "Cairn Hammer", "Drudge Anvil",
    "Wayfarer Hauler", "Tallow Freighter",
    "Orrin Bastion", "Vellmora Sovereign", "Greyhaven Cruiser", "Ironmere Frigate",
    "Caskett Destroyer", "Solenne Carrier", "Marrow Dreadnought", "Tarsis Corvette",
    "Umbral Monitor", "Wrenfield Tender", "Yarrow Escort", "Zephyr Picket",
    "Aldane Warden", "Brightmoor Lance",
    "Deepwell Station", "Outer Ring Depot", "Kessa Platform", "Harbor Nine",
    "Signal Spire", "Drydock Anvil", "Listening Post", "Mine Layer Array",
    "Relay Beacon", "Refinery Hulk", "Cinder Gate", "Watchtower Six",
    "Last Light Outpost", "Quorra Relay", "Rill Anchorage",
};
static_assert(!kCraftNames.back().empty(), "one name for each of the 63 craft positions");

// Keys are upper-case text; the filler never holds a letter, so it can hold
// no key.
std::string KeyFor(int craftIndex) {
  std::string key = "VK";
  key += static_cast<char>('A' + craftIndex / 26 % 26);
  key += static_cast<char>('A' + craftIndex % 26);
  key += static_cast<char>('0' + craftIndex % 7);
  return key;
}

// A small deterministic generator, so the demo has the same bytes everywhere.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

 private:
  std::uint32_t state_;
};

bool IsCapitalShip(int position) { return position > 39 && position < 54; }
bool IsStation(int position) { return position > 54 && position < 70; }

CraftAttributes RawValuesFor(int position, Lcg& rng) {
  CraftAttributes raw;
  const bool big = IsCapitalShip(position) || IsStation(position);
  raw.Hyperdrive = static_cast<std::uint8_t>(IsStation(position) || position % 5 == 2 ? 0 : 1);
  raw.ShieldEquipped = static_cast<std::uint8_t>(position % 7 == 3 ? 0 : 1);
  // Multiples of the factors plus, now and then, a remainder that the
  // display truncates away.
  raw.ShieldRating = static_cast<std::int16_t>(rng.between(big ? 60 : 5, big ? 220 : 60) * 50 + (position % 4 == 1 ? 17 : 0));
  raw.HullRating = static_cast<std::int16_t>(rng.between(big ? 80 : 4, big ? 250 : 40) * 105 + (position % 3 == 0 ? 52 : 0));
  raw.Power = static_cast<std::int16_t>(rng.between(big ? 900 : 60, big ? 4800 : 900));
  raw.SpeedRating = static_cast<std::int16_t>(IsStation(position) ? 0 : rng.between(big ? 20 : 90, big ? 90 : 250));
  raw.Acceleration = static_cast<std::int16_t>(IsStation(position) ? 0 : rng.between(big ? 10 : 60, big ? 60 : 200));
  raw.Pitch = static_cast<std::uint8_t>(IsStation(position) ? 0 : rng.between(big ? 5 : 40, big ? 30 : 120));
  raw.Roll = static_cast<std::uint8_t>(IsStation(position) ? 0 : rng.between(big ? 5 : 40, big ? 30 : 120));
  raw.Laser1 = static_cast<std::uint8_t>(rng.between(1, big ? 12 : 6));
  raw.Laser2 = static_cast<std::uint8_t>(rng.between(0, big ? 8 : 4));
  raw.MissileCapacity = static_cast<std::uint8_t>(rng.between(0, 16));
  raw.MissileMultiplier = static_cast<std::uint8_t>(rng.between(1, 4));
  raw.Countermeasure = static_cast<std::uint8_t>(rng.between(0, 30));
  return raw;
}

constexpr std::size_t kDemoFileSize = 0x128000;  // past the window and its last block
constexpr std::size_t kFirstBlock = SearchWindowStart + 64;
// A gap after each block, so an attempt started inside one block's data can
// never run into the next key.
constexpr std::size_t kBlockStride = kBlockSize + 16;

DemoGame Build() {
  DemoGame demo;
  demo.gameFile.resize(kDemoFileSize);
  Lcg filler(0x5eed);
  for (auto& byte : demo.gameFile) byte = static_cast<std::uint8_t>(filler.next() % 0x40);
  demo.gameFile[0] = 'M';  // the look of an executable, for anyone who opens it
  demo.gameFile[1] = 'Z';

  for (const auto& heading : kHeadings) demo.catalogue.setEntry(heading.position, {std::string(heading.title), ""});
  Lcg values(0xC0FFEE);
  int craftIndex = 0;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (isNonCraft(position)) continue;
    const std::string key = KeyFor(craftIndex);
    demo.catalogue.setEntry(position, {std::string(kCraftNames[static_cast<std::size_t>(craftIndex)]), key});
    const std::size_t at = kFirstBlock + static_cast<std::size_t>(craftIndex) * kBlockStride;
    const auto block = std::span(demo.gameFile).subspan(at, kBlockSize);
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    std::copy(key.begin(), key.end(), block.begin());
    const CraftAttributes raw = RawValuesFor(position, values);
    EncodeFields(raw, block);
    demo.crafts.push_back({position, static_cast<RecordOffset>(at), raw});
    ++craftIndex;
  }
  assert(craftIndex == static_cast<int>(kCraftNames.size()));
  assert(kFirstBlock + kCraftNames.size() * kBlockStride < SearchWindowEnd);
  return demo;
}

Status WriteNewFile(FileSystem& fs, const std::filesystem::path& path, ByteView bytes) {
  auto file = fs.open(path, OpenMode::CreateNew);
  if (!file) return file.error();
  Status written = (*file)->writeAt(0, bytes);
  if (written) written = (*file)->sync();
  Status closed = (*file)->close();
  return written ? closed : written;
}

}  // namespace

const DemoGame& BuildDemoGame() {
  static const DemoGame demo = Build();
  return demo;
}

Status WriteDemoGame(FileSystem& fs, const std::filesystem::path& folder) {
  const auto catalogue = CataloguePath(folder);
  const auto game = GameFilePath(folder);
  for (const auto& path : {catalogue, game})
    if (fs.exists(path))
      return Error{ErrorKind::OpenFailed, DisplayPath(path), "already exists; the demo never replaces a file", {}};
  std::error_code ec;
  std::filesystem::create_directories(catalogue.parent_path(), ec);
  if (ec) {
    const OsError os = OsErrorFrom(ec);
    return Error{ErrorKind::OpenFailed, DisplayPath(catalogue.parent_path()), ReasonFor(os), os};
  }
  const DemoGame& demo = BuildDemoGame();
  if (auto written = WriteNewFile(fs, catalogue, demo.catalogue.serialize()); !written) return written;
  return WriteNewFile(fs, game, demo.gameFile);
}

}  // namespace vellmora
