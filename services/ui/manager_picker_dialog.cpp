/*
 * Shows the managers from ManagerPicker with a per-row qualification drop-down and a tick column.
 * PickerDialog drives load, fillRows, tick and confirm, and this file adds the qualification
 * editor. Focus moves and qualification choices go straight into picker_, and rows are redrawn
 * from it; filling_ keeps the dialog's own writes from being sent back as user actions.
 */
#include "services/ui/manager_picker_dialog.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "services/ui/picker_widgets.h"

namespace varnok::ui {
namespace {

// The carriage-return entry has nothing to show.
QString shownQualification(const std::string& q) {
  // The item keeps the raw value under Qt::UserRole, so a carriage-return entry is shown blank but
  // can still be matched.
  return q == kCarriageReturnEntry ? QString() : QString::fromStdString(q);
}

}  // namespace

// The 资质名称 drop-down: the focused manager's choices, straight from the picker.
class QualificationDelegate : public QStyledItemDelegate {
 public:
  explicit QualificationDelegate(ManagerPickerDialog& dialog) : QStyledItemDelegate(&dialog), dialog_(dialog) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("cbbQualification");
    // The choices come from the picker's focused row. This relies on currentCellChanged having
    // already moved the focus to the row being edited.
    for (const auto& choice : dialog_.picker_.qualificationChoices())
      combo->addItem(shownQualification(choice), QString::fromStdString(choice));
    // A choice counts as soon as it is made, and the drop-down gives the row back.
    auto* self = const_cast<QualificationDelegate*>(this);
    // Committing on activated, rather than when the editor closes, means that picking the same
    // entry again still reaches setModelData.
    connect(combo, &QComboBox::activated, self, [self, combo] {
      emit self->commitData(combo);
      emit self->closeEditor(combo);
    });
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // findData gives -1 when the stored value is not among the choices; the combo then shows no
    // selection and setModelData ignores it.
    const int at = combo->findData(index.data(Qt::UserRole));
    combo->setCurrentIndex(at);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    if (combo->currentIndex() < 0) return;
    dialog_.chooseQualification(index.row(), combo->currentData().toString().toStdString());
  }

 private:
  ManagerPickerDialog& dialog_;
};

ManagerPickerDialog::ManagerPickerDialog(ServiceSettings settings, bool checkConstruction, UiPort& ui,
                                         std::string user, QWidget* parent)
    : PickerDialog({kManagerPickerCaption, "Tfrm_SelectManager", {"序号", "名称", "身份证号", "资质名称", "是否选择"},
                    kTickColumn, "", kManagerPickerHint, QSize(720, 420)},
                   parent),
      picker_(std::move(settings), checkConstruction, ui),
      user_(std::move(user)) {
  // AllEditTriggers opens the drop-down on a single click or a key press. The other columns stay
  // read-only because their items lack ItemIsEditable.
  table_->setItemDelegateForColumn(kQualificationColumn, new QualificationDelegate(*this));
  table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Only the new row argument is used. While the dialog is filling the table, cell moves are not
  // reported to the picker, so restoring focus in fillRows does not echo back.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (!filling_) picker_.focus(row);
  });
}

void ManagerPickerDialog::fillRows() {
  const auto& rows = picker_.rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, readOnlyItem(QString::number(row.number)));
    table_->setItem(r, 1, readOnlyItem(QString::fromStdString(row.manager.name)));
    table_->setItem(r, 2, readOnlyItem(QString::fromStdString(row.manager.idNo)));
    // The qualification item is the only editable one; the visible text and the UserRole value can
    // differ, as shownQualification describes.
    auto* q = new QTableWidgetItem(shownQualification(row.qualification));
    q->setData(Qt::UserRole, QString::fromStdString(row.qualification));
    q->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    table_->setItem(r, kQualificationColumn, q);
    table_->setItem(r, kTickColumn, tickItem(row.ticked));
  }
  // Focus goes to the name column of the picker's focused row, if it has one, so the drop-down
  // choices match the highlighted manager.
  if (picker_.focusedRow() >= 0) table_->setCurrentCell(picker_.focusedRow(), 1);
}

// The picker is updated first, and then the cell is rewritten to match. The flag is saved and
// restored rather than cleared, so a call made while the dialog is already filling leaves it set.
void ManagerPickerDialog::chooseQualification(int row, const std::string& qualification) {
  picker_.setQualification(row, qualification);
  if (auto* item = table_->item(row, kQualificationColumn)) {
    const bool was = filling_;
    filling_ = true;
    item->setData(Qt::UserRole, QString::fromStdString(qualification));
    item->setText(shownQualification(qualification));
    filling_ = was;
  }
}

// The dialog closes only when the picker accepts the choice; otherwise it stays open and the
// picker has already reported why.
void ManagerPickerDialog::confirm() {
  if (auto m = picker_.confirm()) {
    choice_ = std::move(*m);
    accept();
  }
}

}  // namespace varnok::ui
