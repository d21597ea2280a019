#pragma once
// What the stack commands print: text for people, JSON for scripts
// (docs/json-output.md). Values are the stored (raw) ones, as in the record;
// text shows the display value beside a scaled field's raw one.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "mods/ModStack.h"
#include "mods/StackArrange.h"
#include "mods/StackReapply.h"
#include "mods/StackStatus.h"

namespace vellmora::cli {

// "craft 12 (Name) Pitch".
[[nodiscard]] std::string FieldLabel(const CraftCatalogue& catalogue, int position, Field field);
// "9", or "3 (raw 150)" for a scaled field.
[[nodiscard]] std::string ValueText(Field field, int raw);

// One line per conflict: "craft 5 (Name) Pitch is 9 (layer 1, Fighters); b.json sets 7, made against 110".
[[nodiscard]] std::string ConflictText(const CraftCatalogue& catalogue, const mods::Conflict& conflict);

struct ModsReport {
  bool hasRecord;
  std::span<const mods::Layer> layers;
  const mods::Ground& ground;
  std::span<const mods::OwnEdit> ownEdits;
};
void PrintMods(const CraftCatalogue& catalogue, const ModsReport& report, bool asJson, std::ostream& out);

void PrintOverlaps(const CraftCatalogue& catalogue, std::span<const mods::Overlap> overlaps, bool asJson,
                   std::ostream& out);

// The own edits a step drops (or, dry, would drop), one note each on `notes`.
void PrintDropped(const CraftCatalogue& catalogue, std::span<const mods::OwnEdit> dropped, bool dryRun,
                  std::ostream& notes);

// A file applied that is a layer already, not written again: what the game shows of each of its fields.
struct InStackReport {
  std::string file;
  std::size_t layer;  // its number, from 1
  std::vector<mods::FieldStatus> fields;
};
// "craft 1 (Sparrowhawk) Pitch 9: covered by your own edit (the game holds 30)", one line per field.
void PrintInStack(const CraftCatalogue& catalogue, std::span<const InStackReport> files, std::ostream& out);

// apply of several files --json: the layers it adds, the conflicts, the writes.
struct StackApplyReport {
  bool dryRun;
  bool written;
  std::span<const mods::Layer> added;
  std::size_t firstNumber;  // the number of the first layer added
  std::span<const std::string> skipped;
  std::span<const mods::Conflict> conflicts;
  std::span<const mods::StepWrite> writes;
  std::span<const InStackReport> inStack = {};
};
void PrintStackApplyJson(const CraftCatalogue& catalogue, const StackApplyReport& report, std::ostream& out);

// move, disable, enable, replace: the layer after the step, where it was and is, the
// fields whose winner or value changes, the writes.
struct ArrangeReport {
  std::string step;  // "move", "disable", "enable"
  bool dryRun;
  bool written;
  const mods::Layer& layer;
  std::size_t from;  // its number before, from 1
  std::size_t to;    // and after
  std::span<const mods::WinnerChange> changes;
  std::span<const mods::StepWrite> writes;
  std::span<const mods::Conflict> conflicts = {};  // replace's
};
void PrintArrangeJson(const CraftCatalogue& catalogue, const ArrangeReport& report, std::ostream& out);
// One line per field: "craft 1 (Sparrowhawk) Pitch: 12 (layer 2, Agile) -> 9 (layer 3, Fighters)".
void PrintWinnerChanges(const CraftCatalogue& catalogue, std::span<const mods::WinnerChange> changes,
                        std::ostream& out);

// profile list: each profile's layers bottom to top, by name where the layer is still in the stack.
void PrintProfiles(std::span<const mods::Layer> layers, std::span<const mods::Profile> profiles, bool asJson,
                   std::ostream& out);

// profile use: the fields whose winner or value changes, the writes.
struct ProfileUseReport {
  std::string name;
  bool dryRun;
  bool written;
  std::span<const mods::WinnerChange> changes;
  std::span<const mods::StepWrite> writes;
};
void PrintProfileUseJson(const CraftCatalogue& catalogue, const ProfileUseReport& report, std::ostream& out);

// reapply: what the update changed, the fields dropped and refused, the writes.
struct ReapplyReport {
  const mods::ReapplyPlan& plan;
  bool dryRun;
  std::span<const mods::CraftChange> changes;
};
void PrintReapply(const CraftCatalogue& catalogue, const ReapplyReport& report, bool asJson, std::ostream& out);

}  // namespace vellmora::cli
