/*
 * Runs the table of all craft as a loop: read the mod stack, build the table, turn it into display
 * texts, show it, act on the answer. Typed values outlive each pass as edits that name a row by
 * its index, and leave the loop only by being written, discarded or found out of date. A write
 * trusts nothing read for the display: it takes the lock, reads again, compares each edited field
 * with the table shown, and hands over all changes together at the end.
 */
#include "editor/CraftTableActions.h"

#include <algorithm>
#include <map>

#include "craft/CraftPlacement.h"
#include "editor/EditorMessages.h"
#include "mods/ModPlan.h"

namespace vellmora {

namespace {

constexpr const char* kTableTitle = "All craft";

// Turns one cell into the window's texts. A raw value showing 40 over an original showing 25 gets
// the mark "changed, original 25" and a tip ending in "; the original holds 25."; an unchanged
// cell gets an empty mark and only its source as tip.
[[nodiscard]] CraftTableCell CellOf(const mods::TableCell& cell, Field field) {
  const std::string original = DisplayValue(field, cell.originalRaw);
  std::string tip = "From " + cell.source;
  if (cell.changed()) tip += "; the original holds " + original;
  return {ToDisplay(FieldInfoOf(field).scale, cell.raw),
          DisplayValue(field, cell.raw),
          cell.changed(),
          cell.changed() ? "changed, original " + original : std::string(),
          cell.source,
          tip + "."};
}

// The edits of each row, by row.
[[nodiscard]] std::map<std::size_t, std::vector<CraftTableEdit>> ByRow(const std::vector<CraftTableEdit>& edits) {
  // The map sorts the rows by index, and within a row the edits stay in the order they came.
  std::map<std::size_t, std::vector<CraftTableEdit>> rows;
  for (const CraftTableEdit& edit : edits) rows[edit.row].push_back(edit);
  return rows;
}

// The kind matters beyond the text: writeAndTell looks for FieldChanged to decide that the typed
// values are dropped.
[[nodiscard]] Error Changed(const OpenGame& game, int position, Field field) {
  return Error{ErrorKind::FieldChanged, DisplayPath(game.file->path()),
               CraftLabel(game.catalogue, position) + " " + std::string(FieldInfoOf(field).name) +
                   " changed since the table was shown; nothing written. The table now shows what the file holds: "
                   "type the values again"};
}

}  // namespace

CraftTableList CraftTableActions::listOf(const mods::CraftTable& table) const {
  CraftTableList list{"All craft of " + game_.gameFileName(), "", {}, commands_.whyUnchangeable()};
  std::size_t changed = 0;
  for (const mods::TableRow& row : table.rows) {
    CraftTableRow shown{row.position, row.name, row.key, {}};
    for (const FieldInfo& info : kFields) shown.cells.push_back(CellOf(row.cell(info.field), info.field));
    // Counts craft, not cells: three changed fields in one row add one.
    changed += row.changed() ? 1 : 0;
    list.rows.push_back(std::move(shown));
  }
  list.summary = Counted(table.rows.size(), "craft", "craft") + ", " +
                 Counted(changed, "differs from the original", "differ from the original") + ".";
  if (table.notFound > 0)
    list.summary +=
        " " +
        Counted(static_cast<std::size_t>(table.notFound), "craft of the catalogue is", "craft of the catalogue are") +
        " not found in the game file and left out.";
  return list;
}

void CraftTableActions::showTable(const std::function<void(int)>& showCraft) {
  // Unwritten values in the window are settled first; if the user stays, the table never opens.
  if (!editor_.readyToChange(kTableTitle, "Write them before the table opens, discard them, or stay?")) return;
  std::vector<CraftTableEdit> held;
  // Shown again after a write, or while the user keeps what it holds.
  for (;;) {
    // Read anew on every pass, so the table after a write comes from the file and not from the
    // values typed.
    auto stack = mods::ReadStack(game_.stack(fs_));
    if (!stack) return TellCommandFailed(view_, kTableTitle, "The craft could not be read", stack.error());
    const mods::CraftTable table = mods::BuildCraftTable(game_.catalogue, *stack);
    const CraftTableList list = listOf(table);
    const CraftTableAnswer answer = view_.showCraftTable(list, held);
    // While nothing can be changed, edits are dropped here, so Close then leaves without a
    // question and Write has nothing to do.
    held = list.unchangeable ? std::vector<CraftTableEdit>() : answer.edits;
    if (answer.kind == CraftTableAnswer::Kind::ShowCraft) {
      // The row index is turned into the craft's position through the list just shown, the one the
      // user chose from.
      if (held.empty() && answer.row < list.rows.size()) return showCraft(list.rows[answer.row].position);
      view_.showMessage(MessageKind::Information, kTableTitle,
                        "The table holds values not written yet: write them (Write) or discard them (Esc) before a "
                        "craft is shown in the window.");
      continue;
    }
    if (answer.kind == CraftTableAnswer::Kind::Close) {
      if (held.empty()) return;
      // Discard leaves, Stay shows the table again with the same edits, and Write goes on to the
      // write below, after which the table is shown once more.
      const UnwrittenAnswer settle = view_.askAboutUnwrittenEdits(
          kTableTitle, Counted(held.size(), "value in the table is", "values in the table are") +
                           " not written. Write them, discard them, or stay?");
      if (settle == UnwrittenAnswer::Discard) return;
      if (settle == UnwrittenAnswer::Stay) continue;
    }
    if (writeAndTell(table, held)) held.clear();
  }
}

bool CraftTableActions::writeAndTell(const mods::CraftTable& shown, const std::vector<CraftTableEdit>& edits) {
  if (edits.empty()) return true;
  // Painted at once because the write runs right here and returns only when it is done or has
  // failed.
  view_.setPanelText(Panel::Status, "Writing...", Paint::AtOnce);
  Result<mods::CraftWritesDone> done = write(shown, edits);
  if (!done) {
    view_.setPanelText(Panel::Status, "Write failed", Paint::AtOnce);
    TellCommandFailed(view_, kTableTitle, "The values of the table were not written", done.error());
    // A change by another program is shown at once; the values typed are kept otherwise.
    return done.error().kind == ErrorKind::FieldChanged;
  }
  editor_.reread();
  // Both numbers come from the edits: five values typed into two rows are told as five values of
  // two craft.
  TellCommandDone(view_, game_, "Write Done", kTableTitle,
                  "Wrote " + Counted(edits.size(), "value", "values") + " of " +
                      Counted(ByRow(edits).size(), "craft", "craft") + " to " + game_.gameFileName() + ".",
                  done->backupMade);
  return true;
}

Result<mods::CraftWritesDone> CraftTableActions::write(const mods::CraftTable& shown,
                                                       const std::vector<CraftTableEdit>& edits) {
  // Taken before the reading and kept until the return, so comparison and write happen under one
  // lock.
  Result<GameFileLock> lock = game_.file->tryLockForWriting();
  if (!lock) return lock.error();
  auto now = mods::ReadStackForWriting(game_.stack(fs_), *lock);
  if (!now) return now.error();
  const mods::CraftTable table = mods::BuildCraftTable(game_.catalogue, *now);
  std::vector<mods::CraftChange> changes;
  for (const auto& [index, rowEdits] : ByRow(edits)) {
    if (index >= shown.rows.size()) continue;
    // An edit's index fits this table because listOf makes exactly one list row per table row, in
    // the same order.
    const mods::TableRow& then = shown.rows[index];
    // Matched by position, not by index: the table leaves out craft not found, so an index may
    // mean another craft in the new reading.
    const auto found = std::find_if(table.rows.begin(), table.rows.end(),
                                    [&](const mods::TableRow& row) { return row.position == then.position; });
    Result<mods::ShownCraft> craft = mods::ReadCraft(game_.ref(), then.position);
    if (!craft) return craft.error();
    // A copy to type into; the craft as read stays in `craft` for the comparison below.
    HeldCraft after = craft->held;
    for (const CraftTableEdit& edit : rowEdits) {
      // A craft missing from the new table counts as changed, and testing for that first keeps
      // `found` from being dereferenced at the end. Raw values are compared, not the shown texts.
      if (found == table.rows.end() || found->cell(edit.field).raw != then.cell(edit.field).raw)
        return Changed(game_, then.position, edit.field);
      // Comes before the range check, so retyping a value the craft already holds is accepted even
      // if it lies outside the editable range.
      if (edit.display == after.display.get(edit.field)) continue;
      const ValueRange range = FieldInfoOf(edit.field).editable;
      if (edit.display < range.min || edit.display > range.max) {
        return Error{ErrorKind::ModDoesNotFit, CraftLabel(game_.catalogue, then.position),
                     std::string(FieldInfoOf(edit.field).name) + " " + std::to_string(edit.display) +
                         " is out of range: " + mods::Describe(range) + "; nothing written"};
      }
      after.display.set(edit.field, edit.display);
    }
    after.raw = ToRawUnits(after);
    // Compared in raw units, so a craft whose edits leave every raw value as it was adds no
    // change.
    std::vector<Field> fields = DifferingFields(craft->held.raw, after.raw);
    if (!fields.empty()) changes.push_back({*craft, after, std::move(fields)});
  }
  // Every return above this point leaves the game file untouched, since the loop only collects
  // changes; one bad value in the last craft thus stops the whole write.
  Result<std::vector<mods::CraftWrite>> writes = mods::WritesOf(game_.ref(), changes);
  if (!writes) return writes.error();
  if (Status apart = mods::CheckOtherCraftKept(game_.ref(), *writes); !apart) return apart.error();
  return mods::WriteAllOrNothing(*game_.file, *lock, *writes);
}

}  // namespace vellmora
