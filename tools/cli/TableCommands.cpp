/*
 * Prints the craft table as text, JSON or CSV, and turns an edited sheet back into a mod file.
 * Both commands get their table from ReadTable, which reads the stack and closes the game file
 * before building the rows. The result is formatted whole in memory and handed to WriteOutput
 * last, so a failure before that leaves no partial output. Notes go to their own stream, apart
 * from the result.
 */
#include "tools/cli/TableCommands.h"

#include "os/AnsiText.h"
#include "mods/CraftTable.h"
#include "mods/ModFiles.h"
#include "mods/TableSheet.h"
#include "tools/cli/ModCommands.h"
#include "tools/cli/StackAccess.h"
#include "tools/cli/TableReport.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

namespace {

constexpr std::string_view kStandardInput = "standard input";

void PrintNotes(std::span<const std::string> said, std::ostream& notes) {
  for (const std::string& note : said) notes << "vellmora-craft: note: " << EscapeControls(note) << '\n';
}

// The table as the stack reads it now, the game file closed after.
[[nodiscard]] Result<mods::CraftTable> ReadTable(GameFolder& folder, std::ostream& notes) {
  Result<mods::StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  // The rows are built from the view alone, so the file can be closed first. A failed close fails
  // the command before any note is printed.
  if (Status closed = folder.game.close(); !closed) return closed.error();
  PrintNotes(view->notes, notes);
  return mods::BuildCraftTable(folder.catalogue, *view);
}

// With no name, or one that means the standard stream, the commands report NothingWritten although
// they did produce text.
[[nodiscard]] bool WritesFile(const Invocation& invocation) {
  return !invocation.file.empty() && !NamesStandardStream(invocation.file);
}

}  // namespace

Result<Effect> PrintCraftTable(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                               std::ostream& notes) {
  Result<mods::CraftTable> table = ReadTable(folder, notes);
  if (!table) return table.error();
  // This drops whole rows; the flag passed on below drops the unchanged columns or fields.
  // TableCsv gets the full table and the flag instead.
  const mods::CraftTable shown = invocation.changedOnly ? mods::OnlyChangedRows(*table) : *table;
  std::string text;
  if (invocation.csv) {
    text = mods::TableCsv(*table, invocation.changedOnly);
  } else {
    text = invocation.json ? TableJson(shown, invocation.changedOnly) : TableText(shown, invocation.changedOnly);
  }
  if (Status written = WriteOutput(folder, invocation, text, shown.rows.size(), out); !written) return written.error();
  if (table->notFound > 0) {
    notes << "vellmora-craft: note: " << table->notFound
          << " craft of the catalogue are not found in the game file and are left out\n";
  }
  return WritesFile(invocation) ? Effect::Written : Effect::NothingWritten;
}

Result<Effect> ImportSheet(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out,
                           std::ostream& notes) {
  // An unreadable sheet ends the command here, before the stack is read.
  const bool standard = NamesStandardStream(invocation.sheet);
  const std::string name = standard ? std::string(kStandardInput) : DisplayPath(invocation.sheet);
  Result<std::string> text =
      standard ? mods::ReadSheetText(in, name) : mods::ReadSheetText(OsFileSystem(), invocation.sheet);
  if (!text) return text.error();
  Result<mods::CraftTable> table = ReadTable(folder, notes);
  if (!table) return table.error();
  const mods::ImportOptions options{invocation.force, invocation.title, invocation.author,
                                    "vellmora-craft " + std::string(kVersion)};
  Result<mods::SheetImport> imported = mods::ImportSheet(*text, name, *table, options);
  if (!imported) {
    // True at this point, because WriteOutput is called only further down.
    Error error = imported.error();
    error.reason += " (nothing written)";
    return error;
  }
  PrintNotes(imported->notes, notes);
  // An empty mod is no error: it is still formatted and output, with a count of 0.
  if (imported->mod.craft.empty())
    notes << "vellmora-craft: note: no cell differs from the game: the mod file is empty\n";
  const std::string mod = mods::FormatModFile(imported->mod);
  if (Status written = WriteOutput(folder, invocation, mod, imported->mod.craft.size(), out); !written)
    return written.error();
  return WritesFile(invocation) ? Effect::Written : Effect::NothingWritten;
}

}  // namespace vellmora::cli
