/*
 * Copies between a TDataList and a GridModel through a position per field. Those positions come
 * from GridColumns.ini through setFieldPosition, and the FlagLock and UID positions come from
 * Bind. LoadRows only registers fillRows with the grid. fillRows writes each item's cells, and
 * SaveRows rebuilds the list from the rows, starting each row from its old record found by UID.
 * Row commands give new rows a UID and edit right, and decide deletion from the FlagLock cell.
 * TFBFXDataControl keeps a TZMRecord holder per bill row: on focus change the two child bindings
 * take the holder's lists, and they save into them after every change. Bind must come before any
 * grid use, or requireGrid throws.
 */
#include "window/data_control.h"

#include <string_view>

#include <cstring>

#include <unordered_map>

#include <algorithm>
#include <stdexcept>

#include "shell/encoding.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "window/column_config.h"

namespace varnok {
namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Trims only spaces and tabs.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// When the record starts with its UID (field 0), FlagLock is field 1; otherwise it is field 0.
const FieldDef& flagLockField(const RecordLayout& layout) {
  return layout.hasUid ? layout.fields[1] : layout.fields[0];
}

}  // namespace

std::string boolCellText(bool value) { return value ? "True" : "False"; }

// Case-insensitive "true"/"false" after trimming, else a decimal that is non-zero. " TRUE " gives
// true, "2" true, "0" and "yes" false.
bool parseBoolCell(std::string_view text) {
  const auto t = lowerAscii(trimBlanks(text));
  if (t == "true") return true;
  if (t == "false") return false;
  if (auto v = tryParseDecimal(t)) return *v != 0;
  return false;
}

// Each field starts unbound (kUnbound). list_ starts null so that setList applies its kind check
// to the constructor's list too.
TDataControl::TDataControl(BindingKind kind, TDataList* list, UiPort& ui, const EditMode& mode)
    : kind_(kind), vocabulary_(vocabulary(kind)), fieldPos_(vocabulary_.size(), kUnbound), list_(nullptr),
      ui_(ui), mode_(mode) {
  setList(list);
}

// The grid may still hold this binding's deferred fillRows; forgetting it stops the callback from
// outliving the binding.
TDataControl::~TDataControl() {
  if (grid_) grid_->forgetDeferredRows(this);
}

TDataList* TDataControl::list() const {
  const bool subGrid = kind_ == BindingKind::NormContents || kind_ == BindingKind::FeeLines;
  // When the sub-grid's rows are pending, ensureRows runs the pending callback. That either builds
  // the bill grid, whose focus change sets this list, or builds the sub-grid from a list already
  // set.
  if (subGrid && grid_ && grid_->rowsDeferredBy(this)) grid_->ensureRows();
  return list_;
}

void TDataControl::setList(TDataList* list) {
  // A null list is allowed; it leaves the grid empty on fillRows and makes SaveRows do nothing.
  if (list && list->kind() != recordKindOf(kind_)) throw std::logic_error("binding given a list of another kind");
  list_ = list;
}

// Linear search of the vocabulary; an unknown name gives kUnbound.
int TDataControl::fieldPosition(std::string_view name) const {
  for (size_t i = 0; i < vocabulary_.size(); ++i)
    if (vocabulary_[i].name == name) return fieldPos_[i];
  return kUnbound;
}

bool TDataControl::setFieldPosition(std::string_view name, int position) {
  for (size_t i = 0; i < vocabulary_.size(); ++i)
    if (vocabulary_[i].name == name) {
      fieldPos_[i] = position;
      return true;
    }
  return false;
}

GridModel& TDataControl::requireGrid() const {
  if (!grid_) throw std::logic_error("binding used before Bind");
  return *grid_;
}

// kUnbound (100), negatives and positions past the last column are all treated as unbound. grid_
// must already be set.
bool TDataControl::validPosition(int pos) const { return pos >= 0 && pos < kUnbound && pos < grid_->columnCount(); }

// FlagLock and UID are found by design caption, compared ignoring ASCII case. They are stored at
// their configured target position, which is where applyColumns moves them. The grid's tag records
// FlagLock for installEditingGuard.
void TDataControl::Bind(GridModel& grid, const IniFile& gridColumns) {
  grid_ = &grid;
  const auto order = columnOrder(grid, gridColumns);
  for (int i = 0; i < grid.columnCount(); ++i) {
    const auto caption = lowerAscii(grid.column(i).designCaption);
    const int target = order.target[static_cast<size_t>(i)];
    if (caption == "flaglock") {
      flagLockPos_ = target;
      grid.setTag(target);
    } else if (caption == "uid") {
      uidPos_ = target;
    }
  }
}

// cells is indexed by grid position. FlagLock and UID are written last, so they win over any field
// bound to the same position.
void TDataControl::fillCells(const TDataItem& item, std::vector<std::string>& cells) const {
  for (size_t i = 0; i < vocabulary_.size(); ++i) {
    const int pos = fieldPos_[i];
    if (!validPosition(pos)) continue;
    const auto& f = vocabulary_[i];
    auto& cell = cells[static_cast<size_t>(pos)];
    switch (f.kind) {
      case FieldKind::Text:
      case FieldKind::LongText: cell = item.getText(*f.field); break;
      case FieldKind::Number: {
        const double v = item.getDouble(*f.field);
        // Both the field's blank value and the not-set marker show as an empty cell.
        if (v == f.blank || v == kNotSetDouble)
          cell.clear();
        else
          cell = formatGeneral(v);
        break;
      }
      case FieldKind::Integer: {
        const int v = item.getInt(*f.field);
        // An Integer field with emptyWhenZero shows 0 as an empty cell; the not-set marker is
        // always empty.
        if ((f.emptyWhenZero && v == 0) || v == kNotSet)
          cell.clear();
        else
          cell = std::to_string(v);
        break;
      }
      case FieldKind::Boolean: cell = boolCellText(item.getBool(*f.field)); break;
    }
  }
  if (validPosition(flagLockPos_)) cells[static_cast<size_t>(flagLockPos_)] = std::to_string(item.flaglock());
  if (item.layout().hasUid && validPosition(uidPos_))
    cells[static_cast<size_t>(uidPos_)] = guidToString(item.uid());
}

void TDataControl::takeCells(int row, TDataItem& item, bool known) const {
  const auto& g = *grid_;
  for (size_t i = 0; i < vocabulary_.size(); ++i) {
    const int pos = fieldPos_[i];
    if (!validPosition(pos)) continue;
    const auto& f = vocabulary_[i];
    const auto& cell = g.cell(row, pos);
    // An unset number shows as an empty cell; a known row left empty keeps it unset.
    if (known && cell.empty() &&
        ((f.kind == FieldKind::Number && item.getDouble(*f.field) == kNotSetDouble) ||
         (f.kind == FieldKind::Integer && item.getInt(*f.field) == kNotSet)))
      continue;
    switch (f.kind) {
      // Short text is stored in GBK, cut to the field width by gbkPrefix; long text is stored as
      // typed.
      case FieldKind::Text: item.setRawText(*f.field, gbkPrefix(utf8ToGbk(cell), static_cast<size_t>(f.width))); break;
      case FieldKind::LongText: item.setText(*f.field, cell); break;
      // An unparsable or empty number becomes the field's blank value.
      case FieldKind::Number: item.setDouble(*f.field, tryParseDecimal(cell).value_or(f.blank)); break;
      case FieldKind::Integer:
        item.setInt(*f.field, tryParseInt(cell).value_or(static_cast<std::int32_t>(f.blank)));
        break;
      case FieldKind::Boolean: item.setBool(*f.field, parseBoolCell(cell)); break;
    }
  }
  if (validPosition(flagLockPos_))
    item.setInt(flagLockField(item.layout()), tryParseInt(g.cell(row, flagLockPos_)).value_or(-1));
  if (item.layout().hasUid && validPosition(uidPos_))
    item.setGuid(item.layout().fields[0], stringToGuid(g.cell(row, uidPos_)));
}

void TDataControl::LoadRows() {
  // A large table's rows are built only when something looks at the grid.
  requireGrid().deferRows(this, [this] { fillRows(); });
}

// The grid is cleared first; with no list it stays empty. rowLoaded runs after each row's cells
// are filled.
void TDataControl::fillRows() {
  auto& g = requireGrid();
  GridUpdate update(g);
  g.clearRows();
  if (!list_) return;
  g.reserveRows(list_->count());
  for (int i = 0; i < list_->count(); ++i) {
    const int row = g.appendRow();
    fillCells(list_->item(i), g.cellsForLoad(row));
    rowLoaded(row, list_->item(i));
  }
}

void TDataControl::SaveRows() {
  auto& g = requireGrid();
  if (!list_) return;
  // Rows never built since this binding loaded them cannot hold an edit: the list is as they would be.
  if (g.rowsDeferredBy(this)) return;
  // Every UID must read before the list is emptied: a row whose identity was lost (typed over,
  // pasted, blank) gets a new one rather than stopping the commit half-way.
  if (list_->layout().hasUid && validPosition(uidPos_))
    for (int r = 0; r < g.rowCount(); ++r)
      if (!parseGuid(g.cell(r, uidPos_))) g.setCell(r, uidPos_, guidToString(newGuid()));
  // A field no column shows keeps what its record held: a known row starts from its old record,
  // so a commit never wipes data the grid cannot display. New rows start from the defaults.
  const auto old = list_->takeItems();
  // The keys view the first 16 bytes of each old record, so old must outlive the loop. With
  // duplicate UIDs, emplace keeps the first record.
  std::unordered_map<std::string_view, const TDataItem*> byUid;
  const bool keyed = list_->layout().hasUid && validPosition(uidPos_);
  if (keyed)
    for (const auto& it : old) byUid.emplace(std::string_view(reinterpret_cast<const char*>(it->data()), 16), it.get());
  for (int r = 0; r < g.rowCount(); ++r) {
    auto item = list_->newItem();
    bool known = false;
    if (keyed) {
      const auto uid = parseGuid(g.cell(r, uidPos_));
      const auto found = uid ? byUid.find(std::string_view(reinterpret_cast<const char*>(uid->bytes.data()), 16))
                             : byUid.end();
      known = found != byUid.end();
      // The whole old record is copied, and takeCells then overwrites only the fields a column
      // shows.
      if (known) std::memcpy(item->data(), found->second->data(), item->size());
    }
    takeCells(r, *item, known);
    rowSaved(r, *item);
    list_->append(std::move(item));
  }
}

// The new row gets a fresh UID and the edit right newRowEditRight gives for the mode. It then
// becomes the only selected row and the focused row.
void TDataControl::setUpNewRow(int row) {
  auto& g = *grid_;
  if (validPosition(uidPos_)) g.setCell(row, uidPos_, guidToString(newGuid()));
  if (validPosition(flagLockPos_)) g.setCell(row, flagLockPos_, std::to_string(newRowEditRight(mode_)));
  rowAdded(row);
  g.clearSelection();
  g.setSelected(row, true);
  g.setFocusedRow(row);
}

void TDataControl::AddRow() {
  auto& g = requireGrid();
  setUpNewRow(g.appendRow());
  rowsChanged();
}

// Without a focused row the new row is appended instead.
void TDataControl::InsertRow() {
  auto& g = requireGrid();
  const int focused = g.focusedRow();
  if (focused < 0) {
    AddRow();
    return;
  }
  setUpNewRow(g.insertRow(focused));
  rowsChanged();
}

bool TDataControl::deleteRow(int row) {
  auto& g = *grid_;
  // Without a FlagLock column, deleteActionFor receives no code.
  const auto code = validPosition(flagLockPos_) ? parseEditRight(g.cell(row, flagLockPos_)) : std::nullopt;
  switch (deleteActionFor(code, mode_)) {
    case DeleteAction::Remove: g.removeRow(row); return true;
    case DeleteAction::Clear:
      // Clearing empties only the visible columns with a tag above 0, and the row stays.
      for (int c = 0; c < g.columnCount(); ++c)
        if (g.column(c).visible && g.column(c).tag > 0) g.setCell(row, c, "");
      return false;
    case DeleteAction::Keep: return false;
  }
  return false;
}

void TDataControl::DeleteSelected() {
  auto& g = requireGrid();
  auto selected = g.selectedRows();
  if (selected.empty()) return;
  if (ui_.askYesNo("确定删除选择行吗？", "确认删除") != DialogResult::Yes) return;
  // Working from the last selected row back means that removing one never shifts a row still to be
  // handled.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) deleteRow(*it);
  g.clearSelection();
  // After deletion only the focused row, if any, stays selected.
  if (g.focusedRow() >= 0) g.setSelected(g.focusedRow(), true);
  rowsChanged();
}

void TDataControl::DeleteAll() {
  auto& g = requireGrid();
  if (g.rowCount() == 0) return;
  if (ui_.askYesNo("确定删除全部数据吗？", "确认删除") != DialogResult::Yes) return;
  // Works bottom-up for the same reason as DeleteSelected.
  for (int r = g.rowCount() - 1; r >= 0; --r) deleteRow(r);
  rowsChanged();
}

TZMRecord::TZMRecord(const TFBFXDataItem& item) {
  normContents_.assign(item.normContents());
  feeLines_.assign(item.feeLines());
}

void TChildDataControl::Bind(GridModel& grid, const IniFile& gridColumns) {
  TDataControl::Bind(grid, gridColumns);
  // Every data change in the sub-grid is saved into the holder's list at once.
  grid.onDataChanged = [this] { rowsChanged(); };
}

void TChildDataControl::rowsChanged() {
  // list() may first build the pending bill rows; without a list nothing is saved.
  if (list()) SaveRows();
}

TDEHLDataControl::TDEHLDataControl(UiPort& ui, const EditMode& mode)
    : TChildDataControl(BindingKind::NormContents, nullptr, ui, mode) {}

TDEQFDataControl::TDEQFDataControl(UiPort& ui, const EditMode& mode)
    : TChildDataControl(BindingKind::FeeLines, nullptr, ui, mode) {}

TFBFXDataControl::TFBFXDataControl(TFBFXDataList* list, TDEHLDataControl& normContents, TDEQFDataControl& feeLines,
                                   UiPort& ui, const EditMode& mode)
    : TDataControl(BindingKind::BillItems, list, ui, mode), normContents_(normContents), feeLines_(feeLines) {}

void TFBFXDataControl::Bind(GridModel& grid, const IniFile& gridColumns) {
  TDataControl::Bind(grid, gridColumns);
  grid.onFocusedRowChanged = [this](int row) { focusChanged(row); };
  // The row marker asks reviewMarkOf for each row's mark.
  grid.rowMarker = [this](int row) { return reviewMarkOf(row); };
}

// Keys are parsed and re-printed with guidToString, the same text fillCells writes into UID cells.
// Unparsable UIDs are dropped, and with duplicates the first mark is kept.
ReviewMarkIndex indexReviewMarks(const std::vector<ReviewMark>& marks) {
  ReviewMarkIndex out;
  for (const auto& m : marks)
    if (const auto uid = parseGuid(m.uid)) out.emplace(guidToString(*uid), m);
  return out;
}

std::string TFBFXDataControl::reviewMarkOf(int row) const {
  const GridModel* g = grid();
  if (!reviews_ || reviews_->empty() || !g || row < 0 || row >= g->rowCount()) return {};
  // Without a UID column no row can be matched, so no mark shows.
  const int uid = uidPosition(), rate = fieldPosition("建安单价");
  if (uid < 0 || uid >= g->columnCount()) return {};
  const auto it = reviews_->find(g->cell(row, uid));
  if (it == reviews_->end()) return {};
  // A rate column the configuration hides cannot have been touched in the grid.
  double current = it->second.rate;
  if (rate >= 0 && rate < g->columnCount()) {
    const std::string& text = g->cell(row, rate);
    // An empty rate cell counts as 0, and unparsable text shows no mark; reviewPending then
    // compares the current rate with the marked one.
    if (text.empty()) {
      current = 0;
    } else if (const auto value = tryParseDecimal(text)) {
      current = *value;
    } else {
      return {};
    }
  }
  return reviewPending(it->second, current) ? kReviewCaption : std::string();
}

void TFBFXDataControl::LoadRows() {
  // The sub-grids show the focused row's lists, so they are ready when this grid's rows are.
  auto& g = requireGrid();
  // Looking at a sub-grid first builds the bill grid, whose focused row then supplies the
  // sub-grid's list.
  for (TDataControl* sub : {static_cast<TDataControl*>(&normContents_), static_cast<TDataControl*>(&feeLines_)})
    if (sub->grid()) sub->grid()->deferRows(sub, [&g] { g.ensureRows(); });
  TDataControl::LoadRows();
}

void TFBFXDataControl::fillRows() {
  // The sub-grids show lists of the holders about to be freed.
  normContents_.setList(nullptr);
  feeLines_.setList(nullptr);
  TDataControl::fillRows();
  auto& g = requireGrid();
  if (g.rowCount() > 0)
    g.setFocusedRow(0);
  else
    focusChanged(-1);
}

void TFBFXDataControl::rowLoaded(int row, const TDataItem& item) {
  // Each loaded row holds its own copy of the item's norm contents and fee lines.
  requireGrid().setRowData(row, std::make_unique<TZMRecord>(static_cast<const TFBFXDataItem&>(item)));
}

void TFBFXDataControl::rowSaved(int row, TDataItem& item) {
  auto& bill = static_cast<TFBFXDataItem&>(item);
  // A row without a holder leaves the item's lists untouched.
  if (auto* holder = dynamic_cast<TZMRecord*>(requireGrid().rowData(row))) {
    bill.normContents().assign(holder->normContents());
    bill.feeLines().assign(holder->feeLines());
  }
}

void TFBFXDataControl::rowAdded(int row) {
  // A row without a kind is left out of the printed bill, skipped by the checks and dropped by a
  // bid import; the 类别 column is hidden in tender mode, so the row starts as a bill item (清).
  const int type = fieldPosition("类别");
  // This only applies when a column shows 类别; otherwise the item keeps its default on save.
  if (type >= 0 && type < requireGrid().columnCount()) requireGrid().setCell(row, type, "8");
}

TZMRecord* TFBFXDataControl::focusedHolder() {
  auto& g = requireGrid();
  const int row = g.focusedRow();
  if (row < 0) return nullptr;
  auto* holder = dynamic_cast<TZMRecord*>(g.rowData(row));
  // A row added by a row command has no holder until it is focused; an empty one is made then.
  if (!holder) {
    auto made = std::make_unique<TZMRecord>();
    holder = made.get();
    g.setRowData(row, std::move(made));
  }
  return holder;
}

// The argument is ignored; the holder is taken from the grid's present focused row. Each sub-grid
// with a grid re-registers its rows to be built.
void TFBFXDataControl::focusChanged(int /*row*/) {
  auto* holder = focusedHolder();
  normContents_.setList(holder ? &holder->normContents() : nullptr);
  feeLines_.setList(holder ? &holder->feeLines() : nullptr);
  for (TDataControl* sub : {static_cast<TDataControl*>(&normContents_), static_cast<TDataControl*>(&feeLines_)})
    if (sub->grid()) sub->LoadRows();
}

std::unique_ptr<TDataControl> createBinding(BindingKind kind, TDataList* list, UiPort& ui, const EditMode& mode) {
  switch (kind) {
    case BindingKind::BasicInfo: return std::make_unique<TJBXXDataControl>(list, ui, mode);
    case BindingKind::Rate: return std::make_unique<TFeeDataControl>(list, ui, mode);
    case BindingKind::Summary: return std::make_unique<TGCHZDataControl>(list, ui, mode);
    case BindingKind::OtherItems: return std::make_unique<TQTXMDataControl>(list, ui, mode);
    case BindingKind::SporadicWork: return std::make_unique<TLXXMDataControl>(list, ui, mode);
    case BindingKind::MainMaterials: return std::make_unique<TZYCLDataControl>(list, ui, mode);
    case BindingKind::MaterialSummary: return std::make_unique<TCJHZDataControl>(list, ui, mode);
    case BindingKind::OwnerMaterials: return std::make_unique<TJGCLDataControl>(list, ui, mode);
    case BindingKind::OwnerMachines: return std::make_unique<TJGJXDataControl>(list, ui, mode);
    case BindingKind::MixRatios: return std::make_unique<TPHBDataControl>(list, ui, mode);
    case BindingKind::MachineShifts: return std::make_unique<TConstructControl>(list, ui, mode);
    case BindingKind::Utility: return std::make_unique<TFSDControl>(list, ui, mode);
    case BindingKind::SandStone: return std::make_unique<TSSLControl>(list, ui, mode);
    case BindingKind::SandStoneSteps: return std::make_unique<TSSLGXControl>(list, ui, mode);
    case BindingKind::Specialty: return std::make_unique<TQTZYXMDataControl>(list, ui, mode);
    case BindingKind::BillItems:
    case BindingKind::NormContents:
    case BindingKind::FeeLines: break;
  }
  // All three bill kinds reach this throw, as does any value not listed.
  throw std::logic_error("bill items and their sub-grids are bound with TFBFXDataControl");
}

void installEditingGuard(GridModel& grid, const EditMode& mode) {
  // The guard keeps references to grid and mode, so both must outlive it. The grid's tag is the
  // FlagLock position from Bind; when it is out of range, mayEditRow receives no code.
  grid.editGuard = [&grid, &mode](int row, int /*column*/) {
    if (mode.design) return true;
    const int pos = grid.tag();
    const auto code = pos >= 0 && pos < grid.columnCount() ? parseEditRight(grid.cell(row, pos)) : std::nullopt;
    return mayEditRow(code, mode);
  };
}

}  // namespace varnok
