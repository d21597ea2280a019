/*
 * Gives ShipEditorView calls harmless defaults: output calls have empty bodies, and questions
 * return a refusal, an empty optional or a default-built answer. It has no fields, so nothing
 * shown or remembered by one call affects the next; a derived class that needs such a record must
 * keep it itself. The digit separator and the local time are the exceptions that return real text,
 * fixed so that expected strings do not depend on the machine.
 */
#pragma once
// A window that shows nothing and answers every question with "no": the
// base of the editor tests' fake windows, which override what they watch.

#include <ctime>

#include "editor/ShipEditorView.h"

namespace vellmora::test {

class QuietView : public ShipEditorView {
 public:
  void setPanelText(Panel, const std::string&, Paint) override {}
  void setSpinPosition(int, int) override {}
  void setEquipmentTicked(int, bool) override {}
  void setEnabled(Control, bool) override {}
  void appendSelectorItem(const std::string&) override {}
  void showUnwrittenEdits(bool) override {}
  void showMessage(MessageKind, const std::string&, const std::string&) override {}
  // Stay leaves the caller where it is, so a test of leaving with unwritten edits must override
  // this.
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string&, const std::string&) override {
    return UnwrittenAnswer::Stay;
  }
  bool askRetry(MessageKind, const std::string&, const std::string&) override { return false; }
  void setToolTip(Control, const std::string&) override {}
  void startLockWaitTimer(std::chrono::milliseconds) override {}
  void stopLockWaitTimer() override {}
  std::optional<std::filesystem::path> chooseGameFolder(const std::string&, const std::filesystem::path&) override {
    return std::nullopt;
  }
  FoundFolderAnswer chooseFoundGameFolder(const std::string&, const std::vector<FoundFolderChoice>&,
                                          const std::vector<std::string>&) override {
    return {};
  }
  // Stays empty even after rememberGameFolder(), which drops its argument.
  std::optional<std::filesystem::path> rememberedGameFolder() override { return std::nullopt; }
  void rememberGameFolder(const std::filesystem::path&) override {}
  void showGameFolder(const std::string&, const std::string&) override {}
  void showBrowseOnly(const std::optional<std::string>&) override {}
  void setCommandAvailable(Command, bool, const std::string&) override {}
  void clearSelector() override {}
  std::optional<std::filesystem::path> chooseExportFile(const std::string&, const std::filesystem::path&,
                                                        const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseModFile(const std::string&, const std::filesystem::path&) override {
    return std::nullopt;
  }
  // No documents folder: a test that wants a mods folder names one.
  ModsFolderPlaces modsFolderPlaces() override { return {}; }
  void showFolder(const std::filesystem::path&) override {}
  PreviewAnswer previewMod(const ModPreview&) override { return PreviewAnswer::Cancel; }
  ModStackAnswer showModStack(const ModStackList&) override { return {}; }
  CraftTableAnswer showCraftTable(const CraftTableList&, const std::vector<CraftTableEdit>&) override { return {}; }
  void showSelectorItem(int) override {}
  bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
  bool askNowOrLater(const std::string&, const std::string&, const std::string&) override { return false; }
  std::optional<std::string> askValue(const ValueEntry&) override { return std::nullopt; }
  // Fixed rather than taken from the system's regional settings.
  std::string digitGroupSeparator() const override { return ","; }
  // Fixed, in UTC, so texts can be compared wherever the tests run.
  std::string localTime(std::chrono::system_clock::time_point when, TimeShown shown) const override {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
#ifdef _WIN32
    // The two functions take their arguments in opposite order, and both fill the caller's own
    // `parts` instead of a shared static buffer.
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    // The longer format needs 16 characters and the terminator. The epoch gives "01/01/1970
    // 00:00", or "00:00" for TimeOnly.
    char text[32];
    std::strftime(text, sizeof text, shown == TimeShown::TimeOnly ? "%H:%M" : "%d/%m/%Y %H:%M", &parts);
    return text;
  }
};

}  // namespace vellmora::test
