#pragma once
#include <optional>
#include <string_view>

namespace varnok {

// Mode of the project window: the installation's side, and design mode on top of it.
struct EditMode {
  bool tender = true;
  bool design = false;
};

// What a delete command does to one row.
enum class DeleteAction { Remove, Clear, Keep };

// The edit-right code of a cell; std::nullopt for a blank or non-integer cell.
std::optional<int> parseEditRight(std::string_view cell);
// Whether a row with this code may be edited (a missing code counts as 0).
bool mayEditRow(std::optional<int> code, const EditMode& mode);
// What the delete commands do with a row of this code (a missing code may always be deleted).
DeleteAction deleteActionFor(std::optional<int> code, const EditMode& mode);
// The code a new row gets.
inline int newRowEditRight(const EditMode& mode) { return mode.tender ? 6 : 11; }

}  // namespace varnok
