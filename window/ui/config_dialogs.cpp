/*
 * Qt views over the core's configuration rows for the 插页, 菜单 and 网格列 dialogs. CheckTreeDialog lays
 * rows out as a tree whose text columns are followed by check columns. Its subclasses fill the
 * tree from the core's rows in their constructors and copy captions and ticks back on OK with
 * takeRows(). ColumnSettingsDialog instead uses a table with a combo box or spin box in most
 * cells. There fill() builds the table from the ColumnDialog rows and takeRows() copies the edits
 * back. Rows are matched to the core's vector by position only, so the widget order must equal the
 * vector order.
 */
#include "window/ui/config_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace varnok::ui {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Ok runs the virtual accept(), which the dialogs below override to copy the edits back; Cancel
// runs reject() and leaves the core's rows untouched.
QDialogButtonBox* okCancel(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

// Example: choices {A, B} with current C gives the items A, B, C, with C selected.
template <size_t N>
QComboBox* choiceBox(const std::array<const char*, N>& choices, const std::string& current) {
  auto* box = new QComboBox;
  for (const char* c : choices) box->addItem(QString::fromUtf8(c));
  // A value outside the choices is shown as it was read and written back unchanged.
  if (box->findText(qs(current)) < 0) box->addItem(qs(current));
  box->setCurrentText(qs(current));
  return box;
}

}  // namespace

CheckTreeDialog::CheckTreeDialog(const QString& title, const QStringList& headers, QWidget* parent)
    : QDialog(parent), textColumns_(0), tree_(new QTreeWidget(this)) {
  setWindowTitle(title);
  tree_->setColumnCount(static_cast<int>(headers.size()));
  tree_->setHeaderLabels(headers);
  tree_->setAlternatingRowColors(true);
  // These triggers only open an editor on items that carry Qt::ItemIsEditable.
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  tree_->header()->setDefaultAlignment(Qt::AlignCenter);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addWidget(okCancel(this));
  resize(1100, 560);
}

void CheckTreeDialog::addRow(int depth, const QStringList& texts, const bool* checks, int checkCount,
                             bool editableFirst) {
  // parents_ keeps the last row of each depth above this one. Example: depths 0, 1, 1, 0 give A
  // top-level, then B and C under A, then D top-level again. A depth more than one past the
  // previous row pads with null, so that row becomes top-level.
  parents_.resize(static_cast<size_t>(depth));
  QTreeWidgetItem* parent = depth > 0 && !parents_.empty() ? parents_.back() : nullptr;
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  for (int i = 0; i < texts.size(); ++i) item->setText(i, texts[i]);
  for (int i = 0; i < checkCount; ++i) {
    item->setCheckState(textColumns_ + i, checks[i] ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(textColumns_ + i, Qt::AlignCenter);
  }
  // The flag covers the whole item, but takeRows() reads back only the caption column.
  if (editableFirst) item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setExpanded(true);
  parents_.push_back(item);
}

std::vector<QTreeWidgetItem*> CheckTreeDialog::rows() const {
  std::vector<QTreeWidgetItem*> out;
  // Each row is appended as the last child on the current path, so this pre-order walk returns
  // rows in the order they were added, which is what takeRows() relies on.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) out.push_back(*it);
  return out;
}

std::string CheckTreeDialog::itemText(const QTreeWidgetItem* item, int column) {
  return item->text(column).toStdString();
}

bool CheckTreeDialog::itemChecked(const QTreeWidgetItem* item, int column) {
  return item->checkState(column) == Qt::Checked;
}

// --- 插页设置

namespace {
// Four text headers plus two bands of six command ticks make 16 columns. With two text columns,
// each row therefore carries 14 ticks.
QStringList tabHeaders() {
  QStringList h{QStringLiteral("插页标题"), QStringLiteral("插页名称"), QStringLiteral("招标显示"),
                QStringLiteral("投标显示")};
  for (const char* band : {"招标", "投标"})
    for (const char* kind : {"增加", "插入", "删除", "删除全部", "导入", "导出"})
      h << QString::fromUtf8(band) + QLatin1Char('\n') + QString::fromUtf8(kind);
  return h;
}
}  // namespace

TabSettingsDialog::TabSettingsDialog(std::vector<TabDialogRow>& rows, QWidget* parent)
    : CheckTreeDialog(QStringLiteral("插页设置"), tabHeaders(), parent), rows_(rows) {
  setObjectName(QStringLiteral("frmTabSet"));
  textColumns_ = 2;
  // Each row's checks must hold at least 14 entries: the two display ticks, then the six command
  // ticks for each band.
  for (const auto& r : rows_) addRow(r.depth, {qs(r.caption), qs(r.name)}, r.checks.data(), 14, true);
  tree().setColumnWidth(0, 180);
}

void TabSettingsDialog::accept() {
  // Column 0 holds the caption (插页标题); the name in column 1 is not read back.
  takeRows(rows_, 0);
  QDialog::accept();
}

// --- 菜单设置

namespace {
// Two text headers plus four bands of two make 10 columns, so each menu row carries 8 ticks.
QStringList menuHeaders() {
  QStringList h{QStringLiteral("名称"), QStringLiteral("标题")};
  for (const char* band : {"招标（初始化）", "招标（新建）", "投标（初始化）", "投标（新建）"})
    for (const char* kind : {"可见", "可用"}) h << QString::fromUtf8(band) + QLatin1Char('\n') + QString::fromUtf8(kind);
  return h;
}
}  // namespace

MenuSettingsDialog::MenuSettingsDialog(std::vector<MenuDialogRow>& rows, QWidget* parent)
    : CheckTreeDialog(QStringLiteral("菜单设置"), menuHeaders(), parent), rows_(rows) {
  setObjectName(QStringLiteral("frmMenuSet"));
  textColumns_ = 2;
  for (const auto& r : rows_) {
    addRow(r.depth, {qs(r.name), qs(r.caption)}, r.checks.data(), 8, false);
    // The name is the item's identity: only the caption is edited.
    auto* item = this->rows().back();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  // Double-clicking a name must not edit it.
  connect(&tree(), &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 1) tree().editItem(item, 1);
  });
  // With no triggers, only the double-click handler opens an editor, and only on column 1; the
  // name in column 0 cannot be edited.
  tree().setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree().setColumnWidth(0, 200);
}

void MenuSettingsDialog::accept() {
  // Here the caption is column 1 (标题), and column 0 holds the name.
  takeRows(rows_, 1);
  QDialog::accept();
}

// --- 网格列设置

namespace {
// Table column order; kCount gives the 10 columns.
enum Col { kCaption, kZbVisible, kZbLock, kTbVisible, kTbLock, kType, kWidth, kHAlign, kVAlign, kField, kCount };
}

ColumnSettingsDialog::ColumnSettingsDialog(ColumnDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog), table_(new QTableWidget(this)) {
  setObjectName(QStringLiteral("frmColumnSet"));
  setWindowTitle(QStringLiteral("网格列设置"));
  table_->setColumnCount(kCount);
  table_->setHorizontalHeaderLabels({QStringLiteral("列标题"), QStringLiteral("招标显示"), QStringLiteral("招标锁定"),
                                     QStringLiteral("投标显示"), QStringLiteral("投标锁定"), QStringLiteral("类型"),
                                     QStringLiteral("宽度"), QStringLiteral("水平对齐"), QStringLiteral("垂直对齐"),
                                     QStringLiteral("对应字段")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kCaption, QHeaderView::Stretch);

  defaultRows_ = new QSpinBox(this);
  detailRows_ = new QSpinBox(this);
  rowHeight_ = new QSpinBox(this);
  for (auto* s : {defaultRows_, detailRows_, rowHeight_}) s->setRange(0, 100000);
  defaultRows_->setValue(dialog_.defaultRows);
  detailRows_->setValue(dialog_.detailDefaultRows);
  rowHeight_->setValue(dialog_.rowHeight);
  auto* up = new QPushButton(QStringLiteral("向上"), this);
  auto* down = new QPushButton(QStringLiteral("向下"), this);
  connect(up, &QPushButton::clicked, this, &ColumnSettingsDialog::moveUp);
  connect(down, &QPushButton::clicked, this, &ColumnSettingsDialog::moveDown);

  auto* numbers = new QHBoxLayout;
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("默认显示行数"), defaultRows_);
  form->addRow(QStringLiteral("人材机默认显示行数"), detailRows_);
  form->addRow(QStringLiteral("行高"), rowHeight_);
  numbers->addLayout(form);
  numbers->addStretch(1);
  numbers->addWidget(up);
  numbers->addWidget(down);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(numbers);
  layout->addWidget(okCancel(this));
  resize(1100, 600);
  fill();
}

void ColumnSettingsDialog::fill() {
  // The whole table is rebuilt from dialog_.rows, so any edit not yet taken back by takeRows() is
  // lost.
  table_->setRowCount(static_cast<int>(dialog_.rows.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    const auto& r = dialog_.rows[static_cast<size_t>(i)];
    auto* caption = new QTableWidgetItem(qs(r.caption));
    // The name rides along in UserRole; takeRows() does not read it, so only the caption of this
    // cell is edited.
    caption->setData(Qt::UserRole, qs(r.name));
    table_->setItem(i, kCaption, caption);
    const std::pair<int, bool> checks[] = {{kZbVisible, r.zbVisible}, {kZbLock, r.zbLock}, {kTbVisible, r.tbVisible},
                                           {kTbLock, r.tbLock}};
    for (const auto& [col, on] : checks) {
      auto* item = new QTableWidgetItem;
      // No ItemIsEditable: these cells only toggle their tick.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      table_->setItem(i, col, item);
    }
    table_->setCellWidget(i, kType, choiceBox(kTypeChoices, r.type));
    auto* width = new QSpinBox;
    width->setRange(0, 2000);
    width->setValue(r.width);
    table_->setCellWidget(i, kWidth, width);
    table_->setCellWidget(i, kHAlign, choiceBox(kHAlignChoices, r.hAlign));
    table_->setCellWidget(i, kVAlign, choiceBox(kVAlignChoices, r.vAlign));
    auto* field = new QComboBox;
    for (const auto& f : dialog_.fieldChoices) field->addItem(qs(f));
    // Same rule as choiceBox(): a field not in dialog_.fieldChoices is added so it is written back
    // unchanged.
    if (field->findText(qs(r.field)) < 0) field->addItem(qs(r.field));
    field->setCurrentText(qs(r.field));
    table_->setCellWidget(i, kField, field);
  }
}

void ColumnSettingsDialog::takeRows() {
  // Bounded by both counts, because table rows and core rows are paired by index.
  for (int i = 0; i < table_->rowCount() && i < static_cast<int>(dialog_.rows.size()); ++i) {
    auto& r = dialog_.rows[static_cast<size_t>(i)];
    r.caption = table_->item(i, kCaption)->text().toStdString();
    r.zbVisible = table_->item(i, kZbVisible)->checkState() == Qt::Checked;
    r.zbLock = table_->item(i, kZbLock)->checkState() == Qt::Checked;
    r.tbVisible = table_->item(i, kTbVisible)->checkState() == Qt::Checked;
    r.tbLock = table_->item(i, kTbLock)->checkState() == Qt::Checked;
    // These casts rely on fill() having put a QComboBox in each of these columns.
    auto text = [&](int col) { return static_cast<QComboBox*>(table_->cellWidget(i, col))->currentText().toStdString(); };
    r.type = text(kType);
    r.width = static_cast<QSpinBox*>(table_->cellWidget(i, kWidth))->value();
    r.hAlign = text(kHAlign);
    r.vAlign = text(kVAlign);
    r.field = text(kField);
  }
  dialog_.defaultRows = defaultRows_->value();
  dialog_.detailDefaultRows = detailRows_->value();
  dialog_.rowHeight = rowHeight_->value();
}

void ColumnSettingsDialog::moveUp() {
  // Edits are taken back first because fill() rebuilds every cell from the core's rows; the move's
  // returned row is then reselected.
  takeRows();
  const int row = dialog_.moveUp(table_->currentRow());
  fill();
  table_->selectRow(row);
}

void ColumnSettingsDialog::moveDown() {
  takeRows();
  const int row = dialog_.moveDown(table_->currentRow());
  fill();
  table_->selectRow(row);
}

void ColumnSettingsDialog::accept() {
  takeRows();
  QDialog::accept();
}

}  // namespace varnok::ui
