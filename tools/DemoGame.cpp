#include "tools/DemoGame.h"

#include <array>
#include <cassert>
#include <string_view>
#include <vector>

#include "craft/GameFile.h"
#include "os/OsErrors.h"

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
    "Sparrowhawk",        "Tessel Dart",       "Quill Mk II",      "Harrow Wing",       "Brisk Lancer",
    "Cinder Moth",        "Veylan Sabre",      "Pike Runner",      "Glint Arrow",       "Orrin Needle",
    "Orrin Stiletto",     "Ashfall Viper",     "Kethri Swift",     "Nimbus Shrike",     "Corvin Talon",
    "Dusk Harrier",       "Emberline",         "Fenwick Skiff",    "Gyre Falcon",       "Halcyon Dart",
    "Iskra Razor",        "Jadeback",          "Korrow Spine",     "Lumen Kite",        "Morrow Blade",
    "Nettle Wasp",        "Ostrin Flare",      "Pallid Hornet",    "Thunderhull",       "Barrow Maul",
    "Cairn Hammer",       "Drudge Anvil",      "Wayfarer Hauler",  "Tallow Freighter",  "Orrin Bastion",
    "Vellmora Sovereign", "Greyhaven Cruiser", "Ironmere Frigate", "Caskett Destroyer", "Solenne Carrier",
    "Marrow Dreadnought", "Tarsis Corvette",   "Umbral Monitor",   "Wrenfield Tender",  "Yarrow Escort",
    "Zephyr Picket",      "Aldane Warden",     "Brightmoor Lance", "Deepwell Station",  "Outer Ring Depot",
    "Kessa Platform",     "Harbor Nine",       "Signal Spire",     "Drydock Anvil",     "Listening Post",
    "Mine Layer Array",   "Relay Beacon",      "Refinery Hulk",    "Cinder Gate",       "Watchtower Six",
    "Last Light Outpost", "Quorra Relay",      "Rill Anchorage",
};
static_assert(!kCraftNames.back().empty(), "one name for each of the 63 craft positions");

// Keys are upper-case text; the filler never holds a letter, so it can hold
// no key (nor can the program's headers, far below the search window).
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

// Where each field's demo values come from. The fourteen fields the demo
// began with draw from one generator, in table order, craft by craft, so
// their values stay as the guide and the tests know them; every field added
// since draws from a generator of its own, seeded by its name, so that adding
// one changes no other field's values.
class DemoDraws {
 public:
  DemoDraws() {
    for (const FieldInfo& info : kFields) own_.emplace_back(SeedOf(info.name));
  }
  Lcg& shared() { return shared_; }
  Lcg& own(Field field) { return own_[static_cast<std::size_t>(field)]; }

 private:
  static std::uint32_t SeedOf(std::string_view name) {
    std::uint32_t seed = 2166136261u;  // FNV-1a
    for (const char c : name) seed = (seed ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return seed;
  }

  Lcg shared_{0xC0FFEE};
  std::vector<Lcg> own_;
};

bool IsCapitalShip(int position) { return position > 39 && position < 54; }
bool IsStation(int position) { return position > 54 && position < 70; }

// Every field gets a value: a field added to the table without a case here
// fails to build (-Werror=switch). A new field's case draws from
// draws.own(Field::...), never from the shared generator.
int RawValueFor(Field field, int position, DemoDraws& draws) {
  const bool big = IsCapitalShip(position) || IsStation(position);
  Lcg& shared = draws.shared();
  switch (field) {
    case Field::Hyperdrive: return IsStation(position) || position % 5 == 2 ? 0 : 1;
    case Field::ShieldEquipped: return position % 7 == 3 ? 0 : 1;
    // Multiples of the factors plus, now and then, a remainder that the
    // display truncates away.
    case Field::ShieldRating: return shared.between(big ? 60 : 5, big ? 220 : 60) * 50 + (position % 4 == 1 ? 17 : 0);
    case Field::HullRating: return shared.between(big ? 80 : 4, big ? 250 : 40) * 105 + (position % 3 == 0 ? 52 : 0);
    case Field::Power: return shared.between(big ? 900 : 60, big ? 4800 : 900);
    case Field::SpeedRating: return IsStation(position) ? 0 : shared.between(big ? 20 : 90, big ? 90 : 250);
    case Field::Acceleration: return IsStation(position) ? 0 : shared.between(big ? 10 : 60, big ? 60 : 200);
    case Field::Pitch: return IsStation(position) ? 0 : shared.between(big ? 5 : 40, big ? 30 : 120);
    case Field::Roll: return IsStation(position) ? 0 : shared.between(big ? 5 : 40, big ? 30 : 120);
    case Field::Laser1: return shared.between(1, big ? 12 : 6);
    case Field::Laser2: return shared.between(0, big ? 8 : 4);
    case Field::MissileCapacity: return shared.between(0, 16);
    case Field::MissileMultiplier: return shared.between(1, 4);
    case Field::Countermeasure: return shared.between(0, 30);
  }
  assert(false && "a field without a demo value");
  return 0;
}

CraftAttributes RawValuesFor(int position, DemoDraws& draws) {
  CraftAttributes raw;
  for (const FieldInfo& info : kFields) raw.set(info.field, RawValueFor(info.field, position, draws));
  return raw;
}

constexpr std::size_t kDemoFileSize = 0x128000;  // past the window and its last block
constexpr std::size_t kFirstBlock = SearchWindowStart + 64;
// A gap after each block, so an attempt started inside one block's data can
// never run into the next key.
constexpr std::size_t kBlockStride = kBlockSize + 16;

// The demo executable is a real 64-bit Windows program, so that tests can
// start the game file itself while an editor has it open: a code section
// that sleeps for ever (until the test ends it), and the rest of the file,
// craft table included, as its data section.
constexpr std::size_t kHeadersSize = 0x200;  // the file alignment
constexpr std::size_t kCodeSize = 0x200;
constexpr std::uint32_t kCodeRva = 0x1000;  // the section alignment
constexpr std::uint32_t kDataRva = 0x2000;
constexpr std::uint32_t kImportsRva = kCodeRva + 0x40;
constexpr std::uint32_t kLookupRva = kCodeRva + 0x80;
constexpr std::uint32_t kAddressRva = kCodeRva + 0x90;  // filled in by the loader
constexpr std::uint32_t kSleepNameRva = kCodeRva + 0xA0;
constexpr std::uint32_t kDllNameRva = kCodeRva + 0xB0;

class Patch {
 public:
  explicit Patch(Bytes& bytes) : bytes_(bytes) {}
  void le(std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  void text(std::size_t at, std::string_view value) {
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), value.size() + 1, std::uint8_t{0});
    std::copy(value.begin(), value.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void raw(std::size_t at, std::initializer_list<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }

 private:
  Bytes& bytes_;
};

void WriteSectionHeader(Patch& file, std::size_t at, std::string_view name, std::uint32_t rva, std::size_t fileOffset,
                        std::size_t size, std::uint32_t characteristics) {
  file.text(at, name);
  file.le(at + 8, size, 4);  // virtual size
  file.le(at + 12, rva, 4);
  file.le(at + 16, size, 4);  // size in the file
  file.le(at + 20, fileOffset, 4);
  file.le(at + 36, characteristics, 4);
}

void MakeWindowsProgram(Bytes& bytes) {
  std::fill_n(bytes.begin(), kHeadersSize + kCodeSize, std::uint8_t{0});
  Patch file(bytes);
  const std::size_t dataSize = bytes.size() - kHeadersSize - kCodeSize;
  file.text(0, "MZ");
  file.le(0x3C, 0x40, 4);  // where the PE header starts
  file.text(0x40, "PE");
  file.le(0x44, 0x8664, 2);  // x86-64
  file.le(0x46, 2, 2);       // sections
  file.le(0x54, 0xF0, 2);    // optional header size
  file.le(0x56, 0x0023, 2);  // executable, no relocations, large addresses
  constexpr std::size_t kOptional = 0x58;
  file.le(kOptional, 0x20B, 2);  // PE32+
  file.le(kOptional + 4, kCodeSize, 4);
  file.le(kOptional + 8, dataSize, 4);
  file.le(kOptional + 16, kCodeRva, 4);      // entry point
  file.le(kOptional + 20, kCodeRva, 4);      // base of code
  file.le(kOptional + 24, 0x140000000, 8);   // image base
  file.le(kOptional + 32, kCodeRva, 4);      // section alignment
  file.le(kOptional + 36, kHeadersSize, 4);  // file alignment
  file.le(kOptional + 40, 6, 2);             // Windows Vista on
  file.le(kOptional + 48, 6, 2);
  file.le(kOptional + 56, kDataRva + (dataSize + 0xFFF) / 0x1000 * 0x1000, 4);  // image size
  file.le(kOptional + 60, kHeadersSize, 4);
  file.le(kOptional + 68, 2, 2);         // a GUI program: no console window
  file.le(kOptional + 70, 0x8100, 2);    // NX compatible, terminal server aware
  file.le(kOptional + 72, 0x100000, 8);  // stack reserve
  file.le(kOptional + 80, 0x1000, 8);    // stack commit
  file.le(kOptional + 88, 0x100000, 8);  // heap reserve
  file.le(kOptional + 96, 0x1000, 8);    // heap commit
  file.le(kOptional + 108, 16, 4);       // data directories
  file.le(kOptional + 112 + 8, kImportsRva, 4);
  file.le(kOptional + 112 + 12, 40, 4);
  constexpr std::size_t kSections = kOptional + 0xF0;
  WriteSectionHeader(file, kSections, ".text", kCodeRva, kHeadersSize, kCodeSize, 0xE0000020);
  WriteSectionHeader(file, kSections + 40, ".data", kDataRva, kHeadersSize + kCodeSize, dataSize, 0xC0000040);

  // sub rsp, 40; again: mov ecx, INFINITE; call [Sleep]; jmp again
  const auto call = [](std::uint32_t next) { return static_cast<std::uint8_t>(kAddressRva - next); };
  file.raw(kHeadersSize, {0x48, 0x83, 0xEC, 0x28, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, call(kCodeRva + 15), 0x00,
                          0x00, 0x00, 0xEB, 0xF3});
  const auto at = [](std::uint32_t rva) { return kHeadersSize + (rva - kCodeRva); };
  file.le(at(kImportsRva), kLookupRva, 4);
  file.le(at(kImportsRva) + 12, kDllNameRva, 4);
  file.le(at(kImportsRva) + 16, kAddressRva, 4);
  file.le(at(kLookupRva), kSleepNameRva, 8);
  file.le(at(kAddressRva), kSleepNameRva, 8);
  file.text(at(kSleepNameRva) + 2, "Sleep");
  file.text(at(kDllNameRva), "KERNEL32.dll");
}

DemoGame Build() {
  DemoGame demo;
  demo.gameFile.resize(kDemoFileSize);
  Lcg filler(0x5eed);
  for (auto& byte : demo.gameFile) byte = static_cast<std::uint8_t>(filler.next() % 0x40);
  MakeWindowsProgram(demo.gameFile);

  for (const auto& heading : kHeadings) demo.catalogue.setEntry(heading.position, {std::string(heading.title), ""});
  DemoDraws values;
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
  static_assert(kHeadersSize + kCodeSize < SearchWindowStart);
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
      return Error{ErrorKind::NameTaken, DisplayPath(path), "already exists; the demo never replaces a file", {}};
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
