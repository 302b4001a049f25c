/*
 * Turns a row's edit-right cell into an integer code and, with the window's mode, decides whether
 * the row may be edited and what a delete does to it. Codes outside the ranges handled below are
 * editable and are removed on delete.
 */
#include "window/edit_rights.h"

#include "shell/numbers.h"

namespace varnok {

std::optional<int> parseEditRight(std::string_view cell) {
  auto v = tryParseInt(cell);
  if (!v) return std::nullopt;
  return *v;
}

bool mayEditRow(std::optional<int> code, const EditMode& mode) {
  if (mode.design) return true;
  const int c = code.value_or(0);
  // A missing code counts as 0, so a row with a blank cell is read-only outside design mode.
  if (c == 0 || c == 9) return false;
  if (c == 1 || c == 6) return mode.tender;
  if (c == 2) return !mode.tender;
  return true;
}

DeleteAction deleteActionFor(std::optional<int> code, const EditMode& mode) {
  if (!code) return DeleteAction::Remove;
  const int c = *code;
  // Codes 0 to 5 are removed only in design mode. For example, code 3 on the bid side gives Keep.
  if (c >= 0 && c <= 5) return mode.design ? DeleteAction::Remove : DeleteAction::Keep;
  // Rows the tender side laid down: the bidder may only wipe what he filled in.
  if (c >= 6 && c <= 10) return mode.tender ? DeleteAction::Remove : DeleteAction::Clear;
  if (c >= 11 && c <= 20) return mode.tender ? DeleteAction::Keep : DeleteAction::Remove;
  return DeleteAction::Remove;
}

}  // namespace varnok
