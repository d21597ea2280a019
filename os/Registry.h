#pragma once
// The Windows registry as the game search reads it: string values and the
// names of subkeys, keys written "HKLM\\SOFTWARE\\..." or "HKCU\\...", matched
// without regard to case as Windows does. The OS's registry is one source; a
// Wine prefix's system.reg read as text is another, and so is a test's fake.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmora {

class Registry {
 public:
  virtual ~Registry() = default;
  // The string value `name` of `key`, as UTF-8; none where either is missing
  // or the value holds no text.
  [[nodiscard]] virtual std::optional<std::string> text(std::string_view key, std::string_view name) = 0;
  // The names of the subkeys directly below `key`.
  [[nodiscard]] virtual std::vector<std::string> subkeys(std::string_view key) = 0;
};

// The registry of this computer; outside Windows it holds nothing.
[[nodiscard]] Registry& OsRegistry();
// The same, an object of its own, for a thread that may outlive the
// program's statics.
[[nodiscard]] std::shared_ptr<Registry> NewOsRegistry();

// String values held in memory: the fake of the tests, and what a Wine
// registry file gives.
class RegistryText final : public Registry {
 public:
  void set(std::string_view key, std::string_view name, std::string value);
  [[nodiscard]] std::optional<std::string> text(std::string_view key, std::string_view name) override;
  [[nodiscard]] std::vector<std::string> subkeys(std::string_view key) override;

 private:
  struct Key {
    std::string name;                           // as written
    std::map<std::string, std::string> values;  // by lower-case name
  };
  std::map<std::string, Key> keys_;  // by lower-case path
};

// Wine keeps a registry hive as text ("system.reg" for HKLM, "user.reg" for
// HKCU): "[Software\\GOG.com\\Games\\1] 1600000000" opens a key, and
// "\"path\"=\"C:\\\\GOG Games\\\\X\"" is a string value. The keys of `text`
// below one of `wanted` (given from the hive down, "HKLM\\Software\\...") are
// read into `into` under `hive` ("HKLM"); the rest is passed over, so a large
// hive costs no memory. Returns how many string values were read.
std::size_t ReadWineRegistry(std::string_view text, std::string_view hive, const std::vector<std::string>& wanted,
                             RegistryText& into);

}  // namespace vellmora
