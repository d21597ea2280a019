#pragma once
// The ship editor's list of applied mods: the stack as the mod library reads
// it, layer by layer with what covers each field, then the own edits; one
// layer taken off on the library's write path (lock, backup check, record
// written durably around an all-or-nothing write), as the tool's `remove`
// does; and the recorded mods offered again after a game update.

#include <cstddef>
#include <string>

#include "editor/ModCommands.h"
#include "editor/OpenGame.h"
#include "mods/StackReapply.h"

namespace vellmora {

class StackActions {
 public:
  StackActions(ShipEditorView& view, FileSystem& fs, OpenGame& game, EditorSteps& editor, ModCommands& commands)
      : view_(view), fs_(fs), game_(game), editor_(editor), commands_(commands) {}

  void showMods();  // Mods... (Ctrl+L): the stack of applied mods
  // After a game update, or a game that is the original again, under a
  // record: asks, showing the library's plan, then applies the record again.
  void offerReapply();

 private:
  ShipEditorView& view_;
  FileSystem& fs_;
  OpenGame& game_;
  EditorSteps& editor_;
  ModCommands& commands_;

  [[nodiscard]] ModStackList stackListOf(const mods::StackView& stack) const;
  // Asks first, with what goes back; then writes as the tool's remove does.
  void takeOffLayer(std::size_t index);
  // Move up or down, or the enabled box: asks with what changes, then
  // writes as the tool's move, enable and disable do; the layer's new height.
  [[nodiscard]] std::size_t arrangeLayer(std::size_t index, ModStackAnswer::Kind step);
  [[nodiscard]] bool reapplyPending() const;
  [[nodiscard]] std::string reapplyText(const mods::ReapplyPlan& plan) const;
  void tellWritesBlocked();
  // A record that other text follows (`found` says so): asks to cut it back.
  void offerCutBack(const Error& found);
};

}  // namespace vellmora
