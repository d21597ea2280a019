#include "editor/LayerWrites.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "editor/EditorMessages.h"
#include "os/AnsiText.h"

namespace vellmora {

Result<mods::StackPlan> PlanOnStack(const mods::StackView& stack, const std::vector<ModToApply>& toApply, bool force) {
  std::vector<mods::StackFile> files;
  for (const ModToApply& one : toApply) files.push_back(one.layer);
  return mods::PlanStackApply(mods::LayersOf(stack), stack.ground, files, force, mods::UtcNow());
}

namespace {

// The value layer `index` gives `at`, as the layer itself recorded it.
std::optional<int> LayerValue(std::span<const mods::Layer> layers, std::size_t index, const mods::FieldKey& at) {
  for (const mods::LayerField& field : layers[index].fields)
    if (field.at == at) return field.value;
  return std::nullopt;
}

}  // namespace

std::string CoverText(const CraftCatalogue& catalogue, const mods::StackView& stack, const mods::StackPlan& onStack,
                      const ModToApply& file, const mods::PlannedField& field) {
  if (!field.here || catalogue.isNonCraft(field.position)) return "";
  const mods::FieldKey at{AnsiToUtf8(catalogue.key(field.position)), field.field};
  // What is covered, by its own value, and the file's value over it.
  const auto covering = [&](int covered) {
    return ": " + DisplayValue(field.field, covered) + " -> " + DisplayValue(field.field, field.mod);
  };
  const std::vector<mods::Layer> before = mods::LayersOf(stack);
  // The layers as they will stand, and this file's place among them; the stack as it is when none was planned.
  const std::optional<std::size_t> own = mods::LayerOfFile(onStack.layers, file.layer.sha256);
  const std::span<const mods::Layer> layers = own ? std::span(onStack.layers) : std::span(before);
  const std::optional<std::size_t> top = mods::TopLayer(layers, at, own.value_or(SIZE_MAX));
  const auto byLayer = [&] {
    const int covered = LayerValue(layers, *top, at).value_or(*field.here);
    return "set by " + mods::CoverName(layers, {0, *top}) + covering(covered);
  };
  // An earlier file of these covers what stood there; else an own edit, above every layer.
  if (top && *top >= before.size()) return byLayer();
  const auto ground = stack.ground.find(at);
  if (ground != stack.ground.end() && ground->second.game != mods::Explained(before, at, ground->second.original))
    return "your own edit" + covering(ground->second.game);
  if (top) return byLayer();
  return "";
}

Result<mods::StepDone> ApplyAsLayers(OpenGame& game, FileSystem& fs, const std::vector<ModToApply>& toApply,
                                     bool force) {
  auto lock = game.file->tryLockForWriting();
  if (!lock) return lock.error();
  std::optional<GameFileLock> held(std::move(lock).value());
  auto stack = mods::ReadStackForWriting(game.stack(fs), *held);
  if (!stack) return stack.error();
  // Checked again under the lock: what is written is what the preview showed.
  for (const ModToApply& one : toApply) {
    auto now = mods::PlanApply(game.ref(), one.mod, DisplayPath(one.path));
    if (!now) return now.error();
    if (now->fields != one.shown.fields)
      return Error{ErrorKind::FieldChanged, DisplayPath(game.file->path()),
                   "changed while the preview was open; nothing written. Apply the mod file again to see what it "
                   "would do now"};
    if (now->refused) return *now->refused;
  }
  auto plan = PlanOnStack(*stack, toApply, force);
  if (!plan) return plan.error();
  if (!plan->conflicts.empty() && !force)
    return Error{ErrorKind::ValuesDiffer, DisplayPath(game.file->path()),
                 "values other mods or your own edits set differ from those the mod file was made against; nothing "
                 "written"};
  auto done = mods::CarryStep(game.stack(fs), held, *stack, *plan, "apply");
  held.reset();
  return done;
}

// A craft put back under layers that still name it would count as the
// player's own edit: taken out of every layer, as the tool's revert does.
Result<mods::StepDone> RevertThroughStack(OpenGame& game, FileSystem& fs, int position) {
  auto lock = game.file->tryLockForWriting();
  if (!lock) return lock.error();
  std::optional<GameFileLock> held(std::move(lock).value());
  auto stack = mods::ReadStackForWriting(game.stack(fs), *held);
  if (!stack) return stack.error();
  const std::map<std::string, int> craft = {{AnsiToUtf8(game.catalogue.key(position)), position}};
  auto done = mods::CarryStep(game.stack(fs), held, *stack,
                              mods::PlanStackRevert(mods::LayersOf(*stack), stack->ground, craft), "revert");
  held.reset();
  return done;
}

}  // namespace vellmora
