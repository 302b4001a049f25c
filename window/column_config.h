#pragma once
#include <span>
#include <string>
#include <vector>

#include "window/grid_catalog.h"
#include "window/grid_model.h"
#include "shell/ini_file.h"

namespace varnok {

class TDataControl;

enum class ColumnMode { Design, Tender, Bid };

inline constexpr const char* kGridColumnsFile = "GridColumns.ini";

// Key suffixes of a column in its grid's section.
namespace colkey {
inline constexpr const char* Order = "_Order";
inline constexpr const char* Caption = "_Caption";
inline constexpr const char* FlagSave = "_FlagSave";
inline constexpr const char* Alignment = "_Alignment";
inline constexpr const char* AlignmentVert = "_Alignment_Vert";
inline constexpr const char* Type = "_Type";
inline constexpr const char* Width = "_Width";
inline constexpr const char* ZBVisibled = "_ZBVisibled";
inline constexpr const char* TBVisibled = "_TBVisibled";
inline constexpr const char* ZBLock = "_ZBLock";
inline constexpr const char* TBLock = "_TBLock";
}  // namespace colkey

// Target position of every column (indexed by present position). The "_Order" values must be
// the positions 0..n-1 each once; otherwise the design order is used and `fellBack` is set.
struct ColumnOrder {
  std::vector<int> target;
  bool fellBack = false;
};
ColumnOrder columnOrder(const GridModel& grid, const IniFile& ini);

// Applies a grid's section: order, captions, field positions of the bindings, alignment, kind,
// width, and visibility and editing by mode. Nothing happens when the file does not exist.
// Returns what was wrong with the section (nothing for a sound one).
std::vector<std::string> applyColumns(GridModel& grid, std::span<TDataControl* const> bindings,
                                      const IniFile& ini, ColumnMode mode);

// Everything an installation's section of one grid lacks or has wrong: missing section or keys,
// keys of unknown columns, field names the binding does not know, a broken order, the UID and
// FlagLock columns not hidden, and the specialty grid's fixed positions.
std::vector<std::string> checkGridSection(const GridInfo& grid, const IniFile& ini);

}  // namespace varnok
