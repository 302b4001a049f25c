/*
 * Adapts a core GridModel to QAbstractTableModel by reading cells on demand and forwarding the
 * grid's observer notices as Qt model signals. Check-box columns come from two sources: a
 * binding's Boolean fields (setBinding) and an explicit list (setCheckColumns). A check column
 * shows no text, only a check state parsed from its cell. Edits go through an installed Editor
 * callback when one is set, otherwise through GridModel::edit, and the repaint arrives later as
 * cellChanged. The constructor registers the model as an observer and the destructor removes it,
 * so the grid must outlive the model.
 */
#include "window/ui/grid_item_model.h"

#include <algorithm>

#include <QColor>
#include <QFont>

#include "window/data_control.h"
#include "window/grid_catalog.h"

namespace varnok::ui {

namespace {
// Converts with the explicit length, so text containing a null byte is not cut short.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Unlisted horizontal values fall back to left and unlisted vertical ones to centre; for example,
// HAlign::Right with a middle vertical value gives AlignRight | AlignVCenter.
Qt::Alignment alignment(const GridColumn& c) {
  Qt::Alignment h = c.hAlign == HAlign::Right ? Qt::AlignRight : c.hAlign == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  Qt::Alignment v = c.vAlign == VAlign::Top ? Qt::AlignTop : c.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
  return h | v;
}
}  // namespace

GridItemModel::GridItemModel(GridModel& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
  grid_.addObserver(this);
}

GridItemModel::~GridItemModel() { grid_.removeObserver(this); }

// Clears all flags and resizes them to the grid's current column count before reading the binding,
// so a null binding leaves only the columns named through setCheckColumns.
void GridItemModel::setBinding(const TDataControl* binding) {
  binding_ = binding;
  checkColumns_.assign(static_cast<size_t>(grid_.columnCount()), false);
  kindColumn_ = -1;
  if (!binding) return;
  if (binding->kind() == BindingKind::BillItems) {
    const int pos = binding->fieldPosition("类别");
    // kindColumn_ is set only for bill-item bindings, and only when the field position falls
    // inside the grid.
    kindColumn_ = pos >= 0 && pos < grid_.columnCount() ? pos : -1;
  }
  // Only Boolean fields whose positions lie inside the grid become check columns; out-of-range
  // positions are dropped without notice.
  for (const auto& f : vocabulary(binding->kind())) {
    const int pos = binding->fieldPosition(f.name);
    if (f.kind == FieldKind::Boolean && pos >= 0 && pos < grid_.columnCount()) checkColumns_[static_cast<size_t>(pos)] = true;
  }
}

bool GridItemModel::isCheckColumn(int column) const {
  // A column in the explicit list counts whatever its range; any other column needs its flag in
  // checkColumns_.
  if (std::find(extraChecks_.begin(), extraChecks_.end(), column) != extraChecks_.end()) return true;
  return column >= 0 && column < static_cast<int>(checkColumns_.size()) && checkColumns_[static_cast<size_t>(column)];
}

void GridItemModel::reloadColumns() {
  // setBinding recomputes the per-column flags for the new column count inside the reset, so views
  // drop every cached index and header.
  beginResetModel();
  setBinding(binding_);
  endResetModel();
}

int GridItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.rowCount(); }

int GridItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.columnCount(); }

QVariant GridItemModel::data(const QModelIndex& index, int role) const {
  // Indices a view still holds for rows or columns the grid no longer has return an empty variant
  // instead of reading the grid.
  if (!index.isValid() || index.row() >= grid_.rowCount() || index.column() >= grid_.columnCount()) return {};
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      // Only display requests are counted; for example, a view asking for rows 100 to 140 leaves
      // minRow at 100 and maxRow at 140.
      if (role == Qt::DisplayRole) {
        ++counters_.displayCalls;
        if (counters_.minRow < 0 || row < counters_.minRow) counters_.minRow = row;
        if (row > counters_.maxRow) counters_.maxRow = row;
      }
      // A check column returns no text in either role, so only its box is drawn.
      if (isCheckColumn(column)) return {};
      return qs(grid_.cell(row, column));
    }
    case Qt::CheckStateRole:
      if (!isCheckColumn(column)) return {};
      // parseBoolCell reads the cell here, and setData writes through boolCellText, so the two
      // must agree on the text.
      return parseBoolCell(grid_.cell(row, column)) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
      // Section rows (kinds 1 to 7: root, section levels, provisional sum) stand out from the items.
      if (kindColumn_ < 0) return {};
      const auto& kind = grid_.cell(row, kindColumn_);
      // Only a single character from '1' to '7' counts; an empty kind, '8' or a two-character kind
      // stays plain.
      if (kind.size() != 1 || kind[0] < '1' || kind[0] > '7') return {};
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignment(grid_.column(column)));
    case Qt::ForegroundRole:
      // A marked row (an item to price again) reads in red until the core lifts its mark.
      return grid_.rowMark(row).empty() ? QVariant() : QVariant(QColor(192, 0, 0));
    case Qt::ToolTipRole: {
      const auto& text = grid_.cell(row, column);
      const std::string mark = grid_.rowMark(row);
      // Long texts (item features run over several lines) read in full without widening the column.
      const bool longText = text.size() > 20 || text.find('\n') != std::string::npos;
      // With a mark, the tooltip always shows the mark and appends the cell on a new line only
      // when the text is long; for example, a 30-byte cell gives mark, newline and text, while a
      // 5-byte cell gives just the mark.
      if (!mark.empty()) return longText ? qs(mark + "\n" + text) : qs(mark);
      return longText ? qs(text) : QVariant();
    }
    default:
      return {};
  }
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) {
      // The row indicator shows the row number, with a mark for a marked row.
      if (section < grid_.rowCount() && !grid_.rowMark(section).empty()) return QStringLiteral("! %1").arg(section + 1);
      return section + 1;
    }
    if (role == Qt::ToolTipRole)
      return section < grid_.rowCount() && !grid_.rowMark(section).empty() ? QVariant(qs(grid_.rowMark(section))) : QVariant();
    if (role == Qt::ForegroundRole)
      return section < grid_.rowCount() && !grid_.rowMark(section).empty() ? QVariant(QColor(192, 0, 0)) : QVariant();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // Horizontal sections outside the grid return nothing rather than reading a column that is not
  // there.
  if (section < 0 || section >= grid_.columnCount()) return {};
  const auto& c = grid_.column(section);
  switch (role) {
    case Qt::DisplayRole: return qs(c.caption);
    // Only read-only columns get a tooltip: their caption with a suffix appended.
    case Qt::ToolTipRole: return c.editable ? QVariant() : QVariant(qs(c.caption) + QStringLiteral("（只读）"));
    default: return {};
  }
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // The core's guard decides: the column's lock for the mode and the row's edit right.
  if (grid_.canEdit(index.row(), index.column())) f |= isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return f;
}

bool GridItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  std::string text;
  // A check toggle is turned into the grid's boolean text, a plain edit is taken as typed, and
  // every other role is refused.
  if (role == Qt::CheckStateRole && isCheckColumn(index.column()))
    text = boolCellText(value.value<Qt::CheckState>() == Qt::Checked);
  else if (role == Qt::EditRole)
    text = value.toString().toStdString();
  else
    return false;
  // An unchanged value returns false without calling the editor, so no core edit or undo step is
  // made for it.
  if (text == grid_.cell(index.row(), index.column())) return false;
  // The repaint comes back through the grid's cellChanged notice.
  return editor_ ? editor_(index.row(), index.column(), text) : grid_.edit(index.row(), index.column(), text);
}

void GridItemModel::rowsAboutToBeReset() {
  // The grid may announce a reset while one is already open; resetting_ keeps beginResetModel from
  // being called twice before its endResetModel.
  if (resetting_) return;
  resetting_ = true;
  beginResetModel();
}

void GridItemModel::rowsReset() {
  // A rowsReset that arrives without a preceding rowsAboutToBeReset still opens the reset, so
  // begin and end stay paired.
  if (!resetting_) beginResetModel();
  resetting_ = false;
  // A refill that changed the number of columns recomputes the check and kind columns inside the
  // reset.
  if (static_cast<int>(checkColumns_.size()) != grid_.columnCount()) setBinding(binding_);
  endResetModel();
}

// The grid's (first, count) becomes Qt's inclusive range; for example, first 5 and count 3
// announce rows 5 to 7, and each begin is closed by the grid's matching after-notice.
void GridItemModel::rowsAboutToBeInserted(int first, int count) { beginInsertRows({}, first, first + count - 1); }
void GridItemModel::rowsInserted(int, int) { endInsertRows(); }
void GridItemModel::rowsAboutToBeRemoved(int first, int count) { beginRemoveRows({}, first, first + count - 1); }
void GridItemModel::rowsRemoved(int, int) { endRemoveRows(); }

void GridItemModel::cellChanged(int row, int column) {
  if (grid_.rowMarker) {
    // An edit may lift or set the row's mark, which colours the whole row and its number.
    emit dataChanged(index(row, 0), index(row, grid_.columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    return;
  }
  // Without a row marker, only the single changed cell is repainted.
  const auto i = index(row, column);
  emit dataChanged(i, i);
}

// Only the header sections are refreshed here; the per-column check flags are recomputed by
// reloadColumns or a reset.
void GridItemModel::columnsChanged() { emit headerDataChanged(Qt::Horizontal, 0, grid_.columnCount() - 1); }

// Re-emitted as a Qt signal so views can move their current index; GridView connects it to
// followCoreFocus.
void GridItemModel::focusChanged(int row) { emit coreFocusChanged(row); }

}  // namespace varnok::ui
