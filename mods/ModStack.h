#pragma once
// mods/ holds mod files and what they change: reading and writing them,
// the changes written into the game all or nothing, and the stack of applied
// mods with its record in the game folder, shared by the window and the
// command-line tool. It stands on craft/ and os/.
//
// The stack of applied mods as plain data: the original (the backup) below,
// one layer per mod file applied, bottom to top, each holding per craft key
// and field the value it wrote and the value beneath it; above all layers
// the player's own edits, found as whatever the game holds that the enabled
// layers do not explain. A disabled layer keeps its fields and shows what
// lies beneath it. Pure functions plan each step over these values; nothing
// here reads or writes a file, so both programs ask the same questions.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "os/Result.h"

namespace vellmora::mods {

// A craft field as the stack names it: by the craft's key (UTF-8), since
// catalogue positions that share a key share one block of bytes.
struct FieldKey {
  std::string key;
  Field field;
  auto operator<=>(const FieldKey&) const = default;
};

struct LayerField {
  int position;  // the catalogue position the mod file named, for people
  FieldKey at;
  int value;    // the stored value the layer wrote
  int beneath;  // the stored value it covers
  bool operator==(const LayerField&) const = default;
};

struct Layer {
  std::string title;     // the mod file's, empty when it has none
  std::string author;    // the same
  std::string fileName;  // the mod file's name, without its folder
  std::string sha256;    // of the mod file's bytes
  std::string applied;   // UTC, ISO 8601: 2026-12-26T00:34:31Z
  std::vector<LayerField> fields;
  int id = 0;           // given as it enters the record, never reused; kept by move and replace
  bool enabled = true;  // disabled: kept with its fields, the fields show what lies beneath
  bool operator==(const Layer&) const = default;
};

struct OwnEdit {
  int position;
  FieldKey at;
  int value;    // what the game holds
  int beneath;  // what the layers (or the original) give
  bool operator==(const OwnEdit&) const = default;
};

// A named arrangement of the layers: their order and which are enabled,
// each by its id, bottom to top.
struct ProfileLayer {
  int id;
  bool enabled;
  bool operator==(const ProfileLayer&) const = default;
};
struct Profile {
  std::string name;
  std::vector<ProfileLayer> layers;
  bool operator==(const Profile&) const = default;
};

// One field a step writes: from the value it holds to the value it gets.
struct StepWrite {
  int position;
  FieldKey at;
  int from;
  int to;
  bool operator==(const StepWrite&) const = default;
};

// A step recorded before its first game byte: what the layers become and
// what the game file is written to. Found still there, it is finished (the
// game holds every `to`) or rolled back.
struct PendingStep {
  std::string step;  // "apply", "remove", "revert", "restore", "reapply", "move", "disable", ...
  std::vector<Layer> layers;
  std::vector<StepWrite> writes;
  std::vector<OwnEdit> ownEdits = {};  // once the step is done
  bool operator==(const PendingStep&) const = default;
};

struct StackRecord {
  std::uint64_t originalSize = 0;
  std::string originalSha256;
  std::vector<Layer> layers;  // bottom to top
  std::optional<PendingStep> pending;
  // As of the last write by either program: what survives a game file
  // wiped or replaced, where the game no longer shows them.
  std::vector<OwnEdit> ownEdits = {};
  std::vector<Profile> profiles = {};
  int nextLayerId = 1;
  bool operator==(const StackRecord&) const = default;
};

// What the original (the backup) and the game file hold at each craft field
// found in both.
struct FieldValues {
  int original;
  int game;
  bool operator==(const FieldValues&) const = default;
};
using Ground = std::map<FieldKey, FieldValues>;

// Layers are numbered from 1, bottom to top, as `mods` shows them.
[[nodiscard]] std::string LayerName(const Layer& layer);  // the title, else the file name

// The enabled layer (index from 0) on top at `at`, none when no enabled layer holds it.
[[nodiscard]] std::optional<std::size_t> TopLayer(std::span<const Layer> layers, const FieldKey& at,
                                                  std::size_t below = SIZE_MAX);
// What lies beneath every layer at `at`: the lowest layer's `beneath`, else the original.
[[nodiscard]] int Floor(std::span<const Layer> layers, const FieldKey& at, int original);
// The value the layers give `at`: the top enabled layer's; where only
// disabled layers hold it, what lies beneath the lowest; else the original.
[[nodiscard]] int Explained(std::span<const Layer> layers, const FieldKey& at, int original);

// Every field the game holds otherwise than the layers explain, in key order.
// `positions` names the catalogue position of each key, for people.
[[nodiscard]] std::vector<OwnEdit> OwnEdits(std::span<const Layer> layers, const Ground& ground,
                                            const std::map<std::string, int>& positions);

// Whether the recorded mods are off the game: no field the enabled layers
// give another value than the original holds it, and one at least holds the
// original again (not a recorded own edit's value). So a game file put back
// to the original (a store's check of its files, a reinstall) is told from
// own edits, also after other writes.
[[nodiscard]] bool ModsOff(const StackRecord& record, const Ground& ground);

// The own edits while the mods are off: the recorded ones, and whatever the
// game holds otherwise than the original on a field no layer gives.
[[nodiscard]] std::vector<OwnEdit> OwnEditsWhileOff(const StackRecord& record, const Ground& ground,
                                                    const std::map<std::string, int>& positions);

// Who covers one field of a layer: a higher layer (its index, from 0) or an own edit.
struct Cover {
  std::size_t fieldIndex;            // in the layer's fields
  std::optional<std::size_t> layer;  // from 0; none: an own edit
};
[[nodiscard]] std::vector<Cover> CoveredFields(std::span<const Layer> layers, std::size_t index, const Ground& ground);
// Who covers, as people read it: "layer 2, Fighter Rebalance", "your own edit".
[[nodiscard]] std::string CoverName(std::span<const Layer> layers, const Cover& cover);

// One field of a mod file to be applied.
struct StackFileField {
  int position;
  FieldKey at;
  int value;
  std::optional<int> before;
};
struct StackFile {
  std::string title;
  std::string author;
  std::string fileName;
  std::string sha256;
  std::vector<StackFileField> fields;
};

// A field where a file meets a value someone else set.
struct Conflict {
  int position;
  FieldKey at;
  std::string file;  // the file being applied (its layer name)
  int fileValue;
  std::optional<int> before;
  std::string source;  // "layer 2, Fighter Rebalance", "your own edit", "the original"
  int sourceValue;     // what the game holds (or will hold) there
  bool operator==(const Conflict&) const = default;
};

struct StackPlan {
  std::vector<Layer> layers;        // after the step
  std::vector<StepWrite> writes;    // fields whose game value changes
  std::vector<Conflict> conflicts;  // refused unless forced
  std::vector<std::string> notes;   // "fighters.json is layer 1 already: nothing to do"
};

// Applies `files` in order on top of `layers`, all or nothing. A file already
// in the stack (its SHA-256) is skipped with a note, or, to `reassert` it,
// written again as its layer at its height (over own edits; higher layers
// still win); another file with a layer's title is a ValuesDiffer Error ("replace
// it with 'vellmora-craft replace N FILE'"). A field is a
// conflict when a layer or an own edit set it and the game's value is
// neither the file's value nor its `before` (nor, with no `before`, its
// value); for a field nobody set, a `before` the game does not hold is one
// too. Forced, the later file wins and its layer records what it covered
// (over an own edit: what the layers give, so the edit is dropped).
[[nodiscard]] Result<StackPlan> PlanStackApply(std::span<const Layer> layers, const Ground& ground,
                                               std::span<const StackFile> files, bool force,
                                               const std::string& appliedAt, bool reassert = false);

// Takes the named craft (key, catalogue position) out of every layer; their
// fields go back to the original (own edits too).
[[nodiscard]] StackPlan PlanStackRevert(std::span<const Layer> layers, const Ground& ground,
                                        const std::map<std::string, int>& craft);

// Every field set by two or more of the files, the layers and the own edits.
struct Setter {
  std::string name;  // "layer 1, Fighters", "your own edit", "fighters.json"
  int value;
  bool operator==(const Setter&) const = default;
};
struct Overlap {
  int position;
  FieldKey at;
  std::vector<Setter> setters;  // bottom to top: the last one wins
  // A file's field that apply would refuse (its `before` not what it covers);
  // else an overlap: a patch made on top of another, or the same value.
  bool conflict = false;
  bool operator==(const Overlap&) const = default;
};
[[nodiscard]] std::vector<Overlap> Overlaps(std::span<const Layer> layers, const Ground& ground,
                                            std::span<const StackFile> files,
                                            const std::map<std::string, int>& positions);

// The layer a file names: by its SHA-256.
[[nodiscard]] std::optional<std::size_t> LayerOfFile(std::span<const Layer> layers, const std::string& sha256);

// The game values the layers give on top of the original, for reapply and
// tests: per field of any enabled layer, the top one's value.
[[nodiscard]] std::map<FieldKey, int> StackResult(std::span<const Layer> layers);

}  // namespace vellmora::mods
