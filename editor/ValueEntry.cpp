#include "editor/ValueEntry.h"

#include <vector>

#include "editor/ShipEditor.h"

namespace vellmora {

namespace {

// More digits than any row's range needs; more cannot be in range.
constexpr std::size_t kMostDigits = 9;

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The texts that group digits where `separator` does: a no-break space can
// be typed as a plain one.
std::vector<std::string_view> Separators(std::string_view separator) {
  if (separator.empty()) return {};
  if (separator == kNoBreakSpace || separator == kNarrowNoBreakSpace) return {kNoBreakSpace, kNarrowNoBreakSpace, " "};
  return {separator};
}

// The length of the separator `text` starts with, 0 for none.
std::size_t SeparatorAt(std::string_view text, const std::vector<std::string_view>& separators) {
  for (const std::string_view separator : separators)
    if (text.starts_with(separator)) return separator.size();
  return 0;
}

TypedValue NotANumber(std::string_view text) {
  return {std::nullopt, "\"" + std::string(text) + "\" is not a whole number."};
}

std::string RangeText(const ValueRange& range) {
  return "The value must be a whole number from " + std::to_string(range.min) + " to " + std::to_string(range.max) +
         ".";
}

}  // namespace

TypedValue ReadTypedValue(std::string_view text, std::string_view separator) {
  const std::string_view typed = Trimmed(text);
  if (typed.empty()) return {std::nullopt, "No value was typed."};
  std::string_view rest = typed;
  const bool negative = rest.starts_with('-');
  if (negative) rest.remove_prefix(1);
  const std::vector<std::string_view> separators = Separators(separator);
  std::string digits;
  std::vector<std::size_t> groups = {0};
  while (!rest.empty()) {
    if (IsDigit(rest.front())) {
      digits += rest.front();
      ++groups.back();
      rest.remove_prefix(1);
    } else if (const std::size_t length = SeparatorAt(rest, separators); length > 0) {
      groups.push_back(0);
      rest.remove_prefix(length);
    } else {
      return NotANumber(typed);
    }
  }
  // Grouped: one to three digits first, then threes.
  if (groups.front() == 0 || (groups.front() > 3 && groups.size() > 1)) return NotANumber(typed);
  for (std::size_t i = 1; i < groups.size(); ++i)
    if (groups[i] != 3) return NotANumber(typed);
  std::size_t leading = 0;
  while (leading + 1 < digits.size() && digits[leading] == '0') ++leading;
  if (digits.size() - leading > kMostDigits) return {std::nullopt, "\"" + std::string(typed) + "\" is far too large."};
  int value = 0;
  for (std::size_t i = leading; i < digits.size(); ++i) value = value * 10 + (digits[i] - '0');
  return {negative ? -value : value, {}};
}

TypedValue CheckTypedValue(std::string_view text, const ValueEntry& entry, std::string_view separator) {
  TypedValue typed = ReadTypedValue(text, separator);
  if (!typed.value) {
    typed.problem += " " + RangeText(entry.range);
    return typed;
  }
  if (*typed.value == entry.current) return typed;
  if (*typed.value < entry.range.min || *typed.value > entry.range.max) return {std::nullopt, RangeText(entry.range)};
  return typed;
}

// The ship editor's side of typing a value: where it is offered, and the one
// step it makes.

std::optional<ValueEntry> ShipEditor::valueEntryFor(int tag) const {
  const auto field = FieldOfControl(EditedWith::SpinControl, tag);
  if (!field || mode_ == Mode::Waiting || !editGroupsEnabled_ || !editable()) return std::nullopt;
  if (field == Field::ShieldRating && held_.display.get(Field::ShieldEquipped) != 1) return std::nullopt;
  return ValueEntry{tag, *field, FieldInfoOf(*field).editable, held_.display.get(*field)};
}

// One step to the typed value, as if the arrows had gone there at once.
void ShipEditor::enterValue(int tag) {
  const auto entry = valueEntryFor(tag);
  if (!entry) return;
  const auto typed = view_.askValue(*entry);
  // The input ran the event loop: the row must still take a value.
  if (!typed || !valueEntryFor(tag)) return;
  const TypedValue checked = CheckTypedValue(*typed, *entry, view_.digitGroupSeparator());
  if (!checked.value) {
    view_.showMessage(MessageKind::Warning, "Value not set", checked.problem + "\n\nNothing was changed.");
    return;
  }
  if (*checked.value == entry->current) return;
  view_.setSpinPosition(tag, *checked.value);
  SetSpinValue(tag, *checked.value);
}

}  // namespace vellmora
