#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/data_list.h"
#include "data/review_marks.h"
#include "shell/ui_port.h"
#include "window/edit_rights.h"
#include "window/grid_catalog.h"
#include "window/grid_model.h"
#include "shell/ini_file.h"

namespace varnok {

// Joins one table list to one grid: copies the list into the grid, the grid back into the list,
// and carries the row commands. Which column shows which field is learnt from GridColumns.ini.
class TDataControl {
 public:
  static constexpr int kUnbound = 100;  // field position of a field no column shows

  TDataControl(BindingKind kind, TDataList* list, UiPort& ui, const EditMode& mode);
  virtual ~TDataControl();
  TDataControl(const TDataControl&) = delete;
  TDataControl& operator=(const TDataControl&) = delete;

  virtual void Bind(GridModel& grid, const IniFile& gridColumns);
  // Shows the list: the rows are built when the grid is first looked at (GridModel::deferRows).
  virtual void LoadRows();
  // Writes the rows into the list; rows not built since LoadRows leave the list as it is.
  virtual void SaveRows();
  virtual void AddRow();
  virtual void InsertRow();
  virtual void DeleteSelected();
  virtual void DeleteAll();

  BindingKind kind() const { return kind_; }
  GridModel* grid() const { return grid_; }
  // A sub-grid's list is the focused bill item's: bill rows still to be built are built first.
  TDataList* list() const;
  void setList(TDataList* list);

  int flagLockPosition() const { return flagLockPos_; }
  int uidPosition() const { return uidPos_; }
  // Position of a recognised field, kUnbound when no column shows it or the name is unknown.
  int fieldPosition(std::string_view name) const;
  // Returns false (and changes nothing) for a name the binding does not recognise.
  bool setFieldPosition(std::string_view name, int position);

 protected:
  // Builds the rows from the list at once.
  virtual void fillRows();
  // Per-row hooks of the record kinds that carry more than their fields.
  virtual void rowLoaded(int /*row*/, const TDataItem& /*item*/) {}
  virtual void rowSaved(int /*row*/, TDataItem& /*item*/) {}
  // Runs after a row command changed the rows.
  virtual void rowsChanged() {}
  // Fills the cells of a row the user just added beyond its UID and edit right.
  virtual void rowAdded(int /*row*/) {}
  GridModel& requireGrid() const;

 private:
  bool validPosition(int pos) const;
  void setUpNewRow(int row);
  // Deletes, clears or keeps one row; returns whether it was removed.
  bool deleteRow(int row);
  void fillCells(const TDataItem& item, std::vector<std::string>& cells) const;
  // known: item holds the row's old record, whose unset numbers an empty cell leaves unset.
  void takeCells(int row, TDataItem& item, bool known) const;

  BindingKind kind_;
  std::span<const BoundField> vocabulary_;
  GridModel* grid_ = nullptr;
  int flagLockPos_ = kUnbound;
  int uidPos_ = kUnbound;
  std::vector<int> fieldPos_;
  TDataList* list_;
  UiPort& ui_;
  const EditMode& mode_;
};

// The row holder of a bill-item row: copies of the item's norm contents and fee lines while the
// grid is the working copy.
class TZMRecord : public RowData {
 public:
  TZMRecord() = default;
  explicit TZMRecord(const TFBFXDataItem& item);
  TDEHLDataList& normContents() { return normContents_; }
  TDEQFDataList& feeLines() { return feeLines_; }

 private:
  TDEHLDataList normContents_;
  TDEQFDataList feeLines_;
};

// Norm contents and fee lines of the focused bill item: the list is the row holder's, and every
// change in the sub-grid is written back to it at once.
class TChildDataControl : public TDataControl {
 public:
  using TDataControl::TDataControl;
  void Bind(GridModel& grid, const IniFile& gridColumns) override;

 protected:
  void rowsChanged() override;
};

class TDEHLDataControl : public TChildDataControl {
 public:
  TDEHLDataControl(UiPort& ui, const EditMode& mode);
};

class TDEQFDataControl : public TChildDataControl {
 public:
  TDEQFDataControl(UiPort& ui, const EditMode& mode);
};

// Review marks by their item's UID, in the form the grid's UID cells hold it.
using ReviewMarkIndex = std::unordered_map<std::string, ReviewMark>;
ReviewMarkIndex indexReviewMarks(const std::vector<ReviewMark>& marks);

class TFBFXDataControl : public TDataControl {
 public:
  TFBFXDataControl(TFBFXDataList* list, TDEHLDataControl& normContents, TDEQFDataControl& feeLines, UiPort& ui,
                   const EditMode& mode);
  void Bind(GridModel& grid, const IniFile& gridColumns) override;
  void LoadRows() override;

  TDEHLDataControl& normContentBinding() { return normContents_; }
  TDEQFDataControl& feeLineBinding() { return feeLines_; }
  // The focused row's holder, created empty when the row has none; null without a focused row.
  TZMRecord* focusedHolder();

  // The marks the grid shows on their rows until the rate is touched.
  void setReviewMarks(std::shared_ptr<const ReviewMarkIndex> marks) { reviews_ = std::move(marks); }
  // kReviewCaption while the row's item is marked and keeps the rate it was marked with.
  std::string reviewMarkOf(int row) const;

 protected:
  void fillRows() override;
  void rowLoaded(int row, const TDataItem& item) override;
  void rowSaved(int row, TDataItem& item) override;
  void rowAdded(int row) override;

 private:
  void focusChanged(int row);
  TDEHLDataControl& normContents_;
  TDEQFDataControl& feeLines_;
  std::shared_ptr<const ReviewMarkIndex> reviews_;
};

#define VARNOK_BINDING(Name, Kind)                                                          \
  class Name : public TDataControl {                                                        \
   public:                                                                                  \
    Name(TDataList* list, UiPort& ui, const EditMode& mode)                                 \
        : TDataControl(BindingKind::Kind, list, ui, mode) {}                                \
  };
VARNOK_BINDING(TJBXXDataControl, BasicInfo)
VARNOK_BINDING(TFeeDataControl, Rate)
VARNOK_BINDING(TGCHZDataControl, Summary)
VARNOK_BINDING(TQTXMDataControl, OtherItems)
VARNOK_BINDING(TLXXMDataControl, SporadicWork)
VARNOK_BINDING(TZYCLDataControl, MainMaterials)
VARNOK_BINDING(TCJHZDataControl, MaterialSummary)
VARNOK_BINDING(TJGCLDataControl, OwnerMaterials)
VARNOK_BINDING(TJGJXDataControl, OwnerMachines)
VARNOK_BINDING(TPHBDataControl, MixRatios)
VARNOK_BINDING(TConstructControl, MachineShifts)
VARNOK_BINDING(TFSDControl, Utility)
VARNOK_BINDING(TSSLControl, SandStone)
VARNOK_BINDING(TSSLGXControl, SandStoneSteps)
VARNOK_BINDING(TQTZYXMDataControl, Specialty)
#undef VARNOK_BINDING

// The binding class of a grid without sub-grids (every kind but bill items and their children).
std::unique_ptr<TDataControl> createBinding(BindingKind kind, TDataList* list, UiPort& ui, const EditMode& mode);

// The editing guard the window puts on every grid: in design mode anything goes, otherwise the
// edit-right code in the column the grid's tag names decides.
void installEditingGuard(GridModel& grid, const EditMode& mode);

// Cell text of a check box and its reading back.
std::string boolCellText(bool value);
bool parseBoolCell(std::string_view text);

}  // namespace varnok
