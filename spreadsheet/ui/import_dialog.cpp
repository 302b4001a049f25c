/*
 * Builds the Qt dialog over an ItemImport core and keeps the two in step. Widget values are copied
 * into the core's public fields just before open and accept, and showCore copies the core's whole
 * state back after a workbook is taken. SampleModel reads the core's sample directly, so the view
 * must be reset after any sample change. The showing_ flag marks widget updates made by code, so
 * the signals they raise are not taken as user edits.
 */
#include "spreadsheet/ui/import_dialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "spreadsheet/grid_export.h"
#include "window/project_session.h"

namespace varnok::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// A string_view holds no terminator, so its size is passed; both overloads read UTF-8.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The worksheet sample: a row-number column, then the 34 value columns; rows are read from the
// core's sheet on demand, so a long sheet costs nothing until it is scrolled.
class SampleModel : public QAbstractTableModel {
 public:
  explicit SampleModel(const ItemImport& core, QObject* parent) : QAbstractTableModel(parent), core_(core) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : core_.sampleRowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kSampleColumns + 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Column 0 shows the sheet row number (index + 1); the other columns shift left by one to
    // reach the value columns.
    if (index.column() == 0) return index.row() + 1;
    return q(core_.sample().text(index.row(), index.column() - 1));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return section == 0 ? QString() : q(sampleColumnCaption(section - 1));
  }
  // The data lives in the core, so this only tells views to read everything again; call it after
  // any change to the sample.
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const ItemImport& core_;
};

ImportDialog::ImportDialog(UiPort& ui, TVnDataBase& tables, TDataControl& binding, int kind, bool tender, QWidget* parent)
    : QDialog(parent), core_(ui), tables_(tables), binding_(binding), kind_(kind), tender_(tender) {
  setWindowTitle(QStringLiteral("导入Excel"));
  setObjectName(QStringLiteral("TImportData"));
  // Digits only, empty text allowed; one validator serves both row boxes.
  auto* rowBox = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

  edtPath = new QLineEdit(this);
  edtPath->setReadOnly(true);
  btnOpen = new QPushButton(QStringLiteral("打开"), this);
  cbbsheet = new QComboBox(this);
  edtStart = new QLineEdit(this);
  edtEnd = new QLineEdit(this);
  edtStart->setValidator(rowBox);
  edtEnd->setValidator(rowBox);

  CxColumn = new QTableWidget(static_cast<int>(kImportFields.size()), 2, this);
  CxColumn->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("对应列")});
  CxColumn->verticalHeader()->hide();
  CxColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
  CxColumn->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int r = 0; r < CxColumn->rowCount(); ++r) {
    auto* name = new QTableWidgetItem(q(kImportFields[static_cast<std::size_t>(r)]));
    // Names cannot be edited; only column 1 holds the mapping text.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    CxColumn->setItem(r, 0, name);
    CxColumn->setItem(r, 1, new QTableWidgetItem());
  }
  // A row is selected from the start, so a sample click maps 项目编码 before the user picks any row.
  CxColumn->setCurrentCell(0, 1);

  sample_ = new SampleModel(core_, this);
  CxSheet = new QTableView(this);
  CxSheet->setModel(sample_);
  CxSheet->verticalHeader()->hide();
  CxSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);

  chkfb = new QCheckBox(QStringLiteral("分部"), this);
  chkqd = new QCheckBox(QStringLiteral("清单"), this);
  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);

  auto* top = new QFormLayout;
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(edtPath, 1);
  pathRow->addWidget(btnOpen);
  top->addRow(QStringLiteral("文件路径："), pathRow);
  top->addRow(QStringLiteral("工  作 表："), cbbsheet);
  top->addRow(QStringLiteral("起始行："), edtStart);
  top->addRow(QStringLiteral("末尾行："), edtEnd);
  auto* mapping = new QGroupBox(QStringLiteral("字段对应设置"), this);
  (new QVBoxLayout(mapping))->addWidget(CxColumn);
  auto* options = new QGroupBox(QStringLiteral("参数设置"), this);
  auto* optionsLayout = new QHBoxLayout(options);
  optionsLayout->addWidget(chkfb);
  optionsLayout->addWidget(chkqd);
  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(mapping, 1);
  left->addWidget(options);
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(CxSheet, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(body, 1);
  all->addLayout(buttons);
  resize(960, 560);

  connect(btnOpen, &QPushButton::clicked, this, &ImportDialog::openWorkbook);
  connect(cbbsheet, &QComboBox::currentIndexChanged, this, &ImportDialog::sheetChosen);
  connect(CxSheet, &QTableView::clicked, this, &ImportDialog::sampleClicked);
  connect(CxColumn, &QTableWidget::cellChanged, this, &ImportDialog::mappingEdited);
  connect(btnOk, &QPushButton::clicked, this, &ImportDialog::okClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Fills the widgets from the core's defaults.
  showCore();
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::showCore() {
  // Setting the combo and the item texts raises currentIndexChanged and cellChanged; showing_
  // makes their slots ignore them, so the core is not written back from half-filled widgets.
  showing_ = true;
  edtPath->setText(q(core_.path()));
  cbbsheet->clear();
  for (const auto& name : core_.sheetNames()) cbbsheet->addItem(q(name));
  cbbsheet->setCurrentIndex(core_.sheetIndex());
  edtStart->setText(q(core_.startRow));
  edtEnd->setText(q(core_.endRow));
  chkfb->setChecked(core_.sections);
  chkqd->setChecked(core_.bills);
  for (int r = 0; r < CxColumn->rowCount(); ++r) CxColumn->item(r, 1)->setText(q(core_.mapping[static_cast<std::size_t>(r)]));
  sample_->reset();
  showing_ = false;
}

void ImportDialog::openWorkbook() {
  // The boxes go into the core first because showCore after a successful open rewrites every
  // widget from the core; without this, typed values would be lost.
  core_.startRow = edtStart->text().toStdString();
  core_.endRow = edtEnd->text().toStdString();
  core_.sections = chkfb->isChecked();
  core_.bills = chkqd->isChecked();
  if (core_.open()) showCore();
}

void ImportDialog::sheetChosen(int index) {
  // clear() emits index -1, and an empty path means no workbook yet; both are ignored.
  if (showing_ || index < 0 || core_.path().empty()) return;
  core_.chooseSheet(index);
  showing_ = true;
  // Guarded so setting the index back does not call chooseSheet again.
  cbbsheet->setCurrentIndex(core_.sheetIndex());  // back to the shown sheet when reading failed
  showing_ = false;
  sample_->reset();
}

void ImportDialog::sampleClicked(const QModelIndex& index) {
  const int row = CxColumn->currentRow();
  if (!index.isValid() || row < 0) return;
  // The row-number column gives -1, which the core ignores; the text is rewritten from the core
  // either way.
  core_.clickSample(row, index.column() - 1);
  showing_ = true;
  CxColumn->item(row, 1)->setText(q(core_.mapping[static_cast<std::size_t>(row)]));
  showing_ = false;
}

void ImportDialog::mappingEdited(int row, int column) {
  if (showing_ || column != 1) return;
  // Stored trimmed, so " A " maps column A.
  core_.mapping[static_cast<std::size_t>(row)] = CxColumn->item(row, 1)->text().trimmed().toStdString();
}

void ImportDialog::okClicked() {
  // Copied here too, since the core's accept reads these fields, not the widgets.
  core_.startRow = edtStart->text().toStdString();
  core_.endRow = edtEnd->text().toStdString();
  core_.sections = chkfb->isChecked();
  core_.bills = chkqd->isChecked();
  // The dialog closes only when the core accepted; otherwise its message was shown and the dialog
  // stays open.
  if (core_.accept(tables_, binding_, kind_, tender_)) accept();
}

void installSpreadsheetHooks(SessionHooks& hooks, UiPort& ui, bool tender, QWidget* parent) {
  // ui is captured by reference, so it must outlive the hooks; the import runs a modal dialog on
  // the stack and ignores the GridModel.
  hooks.spreadsheetImport = [&ui, tender, parent](GridModel&, TDataControl& binding, TVnDataBase& tables, int kind) {
    ImportDialog dialog(ui, tables, binding, kind, tender, parent);
    dialog.exec();
  };
  // The export's result is dropped; its messages have already gone through the ui port.
  hooks.spreadsheetExport = [&ui](GridModel& grid) { exportGrid(grid, ui); };
}

}  // namespace varnok::ui
