/*
 * Shows an addendum comparison as a filterable list of changes plus a per-table count grid. The
 * constructor takes ownership of the comparison and derives the list rows once into rows_. It then
 * builds the summary, one check box per change kind, the two tabbed tables, the status line and
 * the close button. fillList and fillTotals fill the tables a single time. applyFilter runs at
 * start and on every toggle, hiding rows rather than rebuilding them. Each list row carries its
 * rows_ index on its first cell, so filtering and locating never depend on the visible row number.
 */
#include "addenda/ui/addendum_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/ui/qt_text.h"

namespace varnok::addenda::ui {

using varnok::ui::qs;

namespace {

// Set on column 0 of every list row by fillList and read back by applyFilter and locate to reach
// the matching ComparisonListRow.
constexpr int kRowRole = Qt::UserRole + 1;  // index into the core's rows

// The flags leave out Qt::ItemIsEditable, so every cell in both tables is read-only; only number
// columns are right-aligned.
QTableWidgetItem* cell(const QString& text, bool number) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

bool numberColumn(int column) {
  return column == kColOldQuantity || column == kColNewQuantity || column == kColRate || column == kColOldTotal ||
         column == kColNewTotal || column == kColDelta;
}

}  // namespace

AddendumDialog::AddendumDialog(std::unique_ptr<AddendumComparison> addendum, AddendumDialogHooks hooks, QWidget* parent)
    : QDialog(parent), addendum_(std::move(addendum)), hooks_(std::move(hooks)), rows_(comparisonListRows(*addendum_)) {
  setObjectName("frmAddendum");
  setWindowTitle(qs(kAddendumCommandCaption));
  // Closing only hides the dialog; whoever created it decides when it is destroyed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);

  summary_ = new QLabel(qs(comparisonSummary(*addendum_)), this);
  summary_->setObjectName("summary");
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("显示:"), this));
  for (int k = 0; k < kChangeKindCount; ++k) {
    const auto kind = static_cast<ChangeKind>(k);
    auto* box = new QCheckBox(qs(changeKindName(kind)), this);
    box->setObjectName(qs(std::string("kind_") + changeKindKey(kind)));
    // A box starts checked when its kind's bit is set in the default mask, so only those kinds are
    // visible on opening.
    box->setChecked((kDefaultShownKinds & kindBit(kind)) != 0);
    // Any toggle re-evaluates every row against all boxes, not just the one that changed.
    connect(box, &QCheckBox::toggled, this, [this] { applyFilter(); });
    // kinds_ is indexed by the kind's numeric value, the same index kindBox uses.
    kinds_[static_cast<size_t>(k)] = box;
    filters->addWidget(box);
  }
  filters->addStretch(1);
  layout->addLayout(filters);

  tabs_ = new QTabWidget(this);
  list_ = new QTableWidget(this);
  list_->setObjectName("changes");
  totals_ = new QTableWidget(this);
  totals_->setObjectName("totals");
  tabs_->addTab(list_, QStringLiteral("变化清单"));
  tabs_->addTab(totals_, QStringLiteral("各表合计"));
  layout->addWidget(tabs_, 1);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The order matters: applyFilter reads the stored index from column 0 of every row and the state
  // of every box, so the list must be filled and the boxes created first.
  fillList();
  fillTotals();
  applyFilter();
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { locate(row); });
  resize(1100, 600);
}

AddendumDialog::~AddendumDialog() = default;

void AddendumDialog::fillList() {
  const auto& captions = comparisonColumnCaptions();
  list_->setColumnCount(kComparisonColumnCount);
  QStringList headers;
  for (const char* c : captions) headers << qs(c);
  list_->setHorizontalHeaderLabels(headers);
  list_->setRowCount(static_cast<int>(rows_.size()));
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->verticalHeader()->setVisible(false);
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const auto& row = rows_[static_cast<size_t>(r)];
    for (int c = 0; c < kComparisonColumnCount; ++c) {
      auto* item = cell(qs(row.cells[static_cast<size_t>(c)]), numberColumn(c));
      // Items the bidder must price again stand out as they do in the bill grid.
      if (row.review) item->setForeground(QColor(192, 0, 0));
      list_->setItem(r, c, item);
    }
    // The row keeps its own position as the index; hiding rows later never shifts this mapping.
    list_->item(r, 0)->setData(kRowRole, r);
  }
  list_->resizeColumnsToContents();
  // After sizing to contents, the name and detail columns are capped at 320 px so long texts do
  // not stretch the dialog.
  for (int c : {static_cast<int>(kColName), static_cast<int>(kColDetail)})
    if (list_->columnWidth(c) > 320) list_->setColumnWidth(c, 320);
}

void AddendumDialog::fillTotals() {
  // One totals row per table label, with one count column per change kind in kind order after the
  // label column.
  const auto rows = comparisonTotalsRows(addendum_->comparison);
  totals_->setColumnCount(1 + kChangeKindCount);
  QStringList headers{QStringLiteral("表")};
  for (int k = 0; k < kChangeKindCount; ++k) headers << qs(changeKindName(static_cast<ChangeKind>(k)));
  totals_->setHorizontalHeaderLabels(headers);
  totals_->setRowCount(static_cast<int>(rows.size()));
  totals_->verticalHeader()->setVisible(false);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    totals_->setItem(r, 0, cell(qs(rows[static_cast<size_t>(r)].label), false));
    for (int k = 0; k < kChangeKindCount; ++k)
      totals_->setItem(r, 1 + k, cell(QString::number(rows[static_cast<size_t>(r)].counts[static_cast<size_t>(k)]), true));
  }
  totals_->resizeColumnsToContents();
}

void AddendumDialog::applyFilter() {
  // Collects the checked kinds into one bit mask; rowShown tests each row against it.
  unsigned shown = 0;
  for (int k = 0; k < kChangeKindCount; ++k)
    if (kinds_[static_cast<size_t>(k)]->isChecked()) shown |= kindBit(static_cast<ChangeKind>(k));
  for (int r = 0; r < list_->rowCount(); ++r) {
    const int index = list_->item(r, 0)->data(kRowRole).toInt();
    list_->setRowHidden(r, !rowShown(rows_[static_cast<size_t>(index)], shown));
  }
  // Runs after the rows are hidden, so the first number counts only the visible rows and the
  // second counts all of them.
  status_->setText(QStringLiteral("显示 %1 行，共 %2 行").arg(shownRowCount()).arg(list_->rowCount()));
}

int AddendumDialog::shownRowCount() const {
  int n = 0;
  for (int r = 0; r < list_->rowCount(); ++r)
    if (!list_->isRowHidden(r)) ++n;
  return n;
}

void AddendumDialog::locate(int listRow) {
  // locate is public, so an out-of-range row is ignored here instead of indexing past the table.
  if (listRow < 0 || listRow >= list_->rowCount()) return;
  const int index = list_->item(listRow, 0)->data(kRowRole).toInt();
  const auto where = projectLocation(*addendum_, rows_[static_cast<size_t>(index)]);
  // When the changed item has no place in the open project, the status line explains why and the
  // hook is not called.
  if (!where) {
    status_->setText(qs(kNotInProjectMessage));
    return;
  }
  // With no hook supplied, a double-click on a row that does exist in the project does nothing.
  if (hooks_.locate) hooks_.locate(*where);
}

}  // namespace varnok::addenda::ui
