#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_layout.h"
#include "data/table_catalog.h"
#include "window/grid_model.h"

namespace varnok {

// How a cell shows a record field.
enum class FieldKind : std::uint8_t {
  Text,      // cut to `width` bytes of the 8-bit text when saved
  LongText,  // cut to the record field's capacity
  Number,    // decimal; the blank value shows as an empty cell
  Integer,   // the blank value is taken for an empty or unparsable cell
  Boolean,   // check box
};

// One recognised "_FlagSave" name of a binding.
struct BoundField {
  std::string_view name;
  const FieldDef* field;
  FieldKind kind;
  int width = 0;              // Text: bytes kept
  double blank = 0;           // Number, Integer: value of an empty cell
  bool emptyWhenZero = false; // Integer shown as an empty cell when 0
};

// The record kinds as the grids see them: one binding class each.
enum class BindingKind : std::uint8_t {
  BasicInfo, Rate, Summary, OtherItems, SporadicWork, BillItems, NormContents, FeeLines,
  MainMaterials, MaterialSummary, OwnerMaterials, OwnerMachines, MixRatios, MachineShifts,
  Utility, SandStone, SandStoneSteps, Specialty,
};

std::span<const BoundField> vocabulary(BindingKind kind);
const BoundField* findBoundField(BindingKind kind, std::string_view name);
// Choices of the column dialog's 对应字段: an empty choice, the vocabulary, "GUID" and "FlagLock";
// the specialty grid offers the empty choice only.
std::vector<std::string> fieldChoices(BindingKind kind);
RecordKind recordKindOf(BindingKind kind);

struct GridInfo {
  std::string_view name;     // component name, also the GridColumns.ini section
  BindingKind kind;
  std::optional<TableId> table;  // none for the sub-grids of a bill item
  std::string_view place;    // page / sub-page in the window
};

// Every grid of the project window, in window order.
std::span<const GridInfo> gridCatalog();
const GridInfo* findGrid(std::string_view name);

// The columns a grid is designed with: UID and FlagLock (hidden by the configuration) and one per
// recognised field, named "col" + the record field's name. The specialty grid puts 名称 at 0 and
// 文件名 at 2 because its buttons read them there.
std::vector<GridColumn> designColumns(const GridInfo& grid);
std::unique_ptr<GridModel> createGrid(const GridInfo& grid);

inline constexpr std::string_view kUidCaption = "UID";
inline constexpr std::string_view kFlagLockCaption = "FlagLock";

}  // namespace varnok
