// Reads back, through Windows' own resource API, what both built programs
// carry: the version resource, the manifest and the icon sizes; and that the
// editor, a window program, prints --version and --help.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "tests/tools/ChildProcess.h"
#include "vellmora/Commit.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

// The parameter of the resource tests: `description` is the one text in the version resource that
// differs between the two programs here.
struct Program {
  // Also the last part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* what;
  fs::path file;
  std::wstring description;
};

const Program kPrograms[] = {
    {"editor", VELLMORA_EDITOR_BIN, L"Vellmora Editor"},
    {"tool", VELLMORA_CRAFT_BIN, L"Vellmora Editor command-line companion"},
};

// Widens char by char, which is right for ASCII, such as a version number, and not for UTF-8
// beyond it.
std::wstring Wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// Holds a file's version block. Check `ok()` first: `text` and `fixed` look into the block, and
// what `fixed` returns points into it, so it is valid only as long as this object.
class VersionInfo {
 public:
  explicit VersionInfo(const fs::path& file) {
    DWORD ignored = 0;
    // The size is 0 when the file has no version resource. `data_` is then empty, and the second
    // call is not made.
    data_.resize(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    ok_ = !data_.empty() && GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()) != 0;
  }
  [[nodiscard]] bool ok() const { return ok_; }
  // Looks the name up in one language's string table; a text that is missing, or stored under
  // another table, comes back empty.
  [[nodiscard]] std::wstring text(const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data_.data(), key.c_str(), &value, &length) == 0 || length == 0) return {};
    // `length` counts characters with the closing null: `1.2.3` is reported as 6 and 5 are taken.
    // The test for 0 above keeps the subtraction from wrapping round.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }
  // `\` asks for the fixed, numeric part of the block. Its length is checked before the cast, so a
  // short block gives null.
  [[nodiscard]] const VS_FIXEDFILEINFO* fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data_.data(), L"\\", &value, &length) == 0 || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

 private:
  std::vector<char> data_;
  bool ok_ = false;
};

// The program file loaded as data, its resources read from it.
class Resources {
 public:
  // With these flags the file is mapped for reading resources and none of its code runs. A failed
  // load leaves `module_` null, which `ok()` reports.
  explicit Resources(const fs::path& file)
      : module_(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  // A copy would free the same module handle twice.
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  ~Resources() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  [[nodiscard]] bool ok() const { return module_ != nullptr; }

  // Copies the resource with its explicit size, so zero bytes inside it are kept. A missing
  // resource gives an empty string. `LockResource` returns a pointer into the loaded module, so
  // there is nothing to unlock or free.
  [[nodiscard]] std::string bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }
  // The first resource of a type, whether named or numbered.
  [[nodiscard]] std::string first(LPCWSTR type) const {
    std::wstring name;
    // The API takes a plain function pointer, so the lambda captures nothing and `name` travels as
    // the `LONG_PTR`. Returning `FALSE` stops after the first resource; the call itself then
    // reports failure too, which is why `name` is tested and not the result.
    EnumResourceNamesW(
        module_, type,
        [](HMODULE, LPCWSTR, LPWSTR found, LONG_PTR into) -> BOOL {
          // "#12" names resource 12 as well.
          *reinterpret_cast<std::wstring*>(into) =
              IS_INTRESOURCE(found) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(found)) : std::wstring(found);
          return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&name));
    return name.empty() ? std::string() : bytes(type, name.c_str());
  }

 private:
  HMODULE module_;
};

#pragma pack(push, 2)
// Mirrors an entry of the icon group as stored: 4 + 4 + 4 + 2 = 14 bytes. With default packing the
// struct would be padded to 16, and each entry after the first would be read from the wrong place.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

class ProgramResources : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramResources, VersionResourceGivesTheProjectsVersion) {
  VersionInfo info(GetParam().file);
  // Fatal, because the lookups below need a loaded block.
  ASSERT_TRUE(info.ok()) << "no version resource in " << GetParam().file;
  EXPECT_EQ(info.text(L"FileVersion"), Wide(kVersion));
  EXPECT_EQ(info.text(L"ProductVersion"), Wide(kVersion));
  EXPECT_EQ(info.text(L"ProductName"), L"Vellmora Editor");
  EXPECT_EQ(info.text(L"FileDescription"), GetParam().description);
  // `rfind` with position 0 can match only at the start, so this reads as "begins with".
  EXPECT_EQ(info.text(L"LegalCopyright").rfind(L"Copyright (c) 2026 ", 0), 0u);
  const VS_FIXEDFILEINFO* fixed = info.fixed();
  ASSERT_NE(fixed, nullptr);
  const std::string numbers =
      std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
      std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers.rfind(std::string(kVersion) + ".", 0), 0u) << numbers;
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
}

TEST_P(ProgramResources, ManifestDeclaresWindows10DpiAwarenessCommonControlsAndLongPaths) {
  Resources resources(GetParam().file);
  ASSERT_TRUE(resources.ok());
  // Type 24 is `RT_MANIFEST`, and 1 is the number under which Windows looks for a program's own
  // manifest.
  const std::string manifest = resources.bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  // Compared as plain text, so the order of attributes and the spacing in the manifest matter as
  // well.
  for (const char* part :
       {R"(requestedExecutionLevel level="asInvoker")", R"(supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")",
        ">PerMonitorV2<", R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", "<longPathAware",
        ">true</longPathAware>"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST_P(ProgramResources, IconComesAtEverySizeIn32BitsAndLoads) {
  Resources resources(GetParam().file);
  ASSERT_TRUE(resources.ok());
  const std::string group = resources.first(MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  // The group begins with three 16-bit values, 6 bytes, the last of them the count; the size is
  // checked before the count is read at offset 4.
  ASSERT_GE(group.size(), 6u) << "no icon in " << GetParam().file;
  const auto count = *reinterpret_cast<const WORD*>(group.data() + 4);
  // Five images, for example, need 6 + 5 * 14 = 76 bytes. This also keeps the loop within the
  // group.
  ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
  std::set<int> sizes32;
  for (WORD i = 0; i < count; ++i) {
    const auto& entry = *reinterpret_cast<const GroupIconEntry*>(group.data() + 6 + i * sizeof(GroupIconEntry));
    // One byte cannot hold 256, so the format writes it as 0.
    const int size = entry.width == 0 ? 256 : entry.width;
    // Images of other depths are allowed and must load too, but do not count towards the sizes
    // wanted.
    if (entry.bitCount == 32) sizes32.insert(size);
    std::string image = resources.bytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id));  // RT_ICON
    // A missing image comes back empty and fails here, before its bytes are handed to Windows.
    ASSERT_EQ(image.size(), entry.bytes);
    // `TRUE` asks for an icon, not a cursor, and 0x00030000 is the format version the API expects.
    // No sharing flag is passed, so the icon has to be destroyed below.
    HICON icon =
        CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()), entry.bytes, TRUE, 0x00030000, size, size, 0);
    EXPECT_NE(icon, nullptr) << size << " px, " << entry.bitCount << " bits";
    if (icon != nullptr) DestroyIcon(icon);
  }
  // Sets are compared, so an additional 32-bit size fails as much as a missing one.
  EXPECT_EQ(sizes32, (std::set<int>{16, 24, 32, 48, 256}));
}

INSTANTIATE_TEST_SUITE_P(Both, ProgramResources, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& param) { return std::string(param.param.what); });

TEST(EditorText, VersionAndHelpArePrintedByTheWindowProgram) {
  // Wine starts its desktop process for the first window program, handing
  // it that program's output pipes, which then never close: the desktop is
  // made here first.
  ASSERT_NE(GetDesktopWindow(), nullptr);
  const std::string editor = fs::absolute(VELLMORA_EDITOR_BIN).string();
  const test::ProcessOutcome version = test::RunProcess({editor, "--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  // Equality, not a search: anything else on standard output fails the test.
  EXPECT_EQ(version.out, VersionLine("vellmora-editor") + "\n");
  const test::ProcessOutcome help = test::RunProcess({editor, "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: vellmora-editor", 0), 0u) << help.out;
}

}  // namespace
}  // namespace vellmora
