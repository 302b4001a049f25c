#include "services/ui/qualification_picker_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "services/ui/picker_widgets.h"

namespace varnok::ui {

QualificationPickerDialog::QualificationPickerDialog(ServiceSettings settings, UiPort& ui, std::string user,
                                                     QWidget* parent)
    : QDialog(parent), picker_(std::move(settings), ui), user_(std::move(user)) {
  setWindowTitle(QString::fromUtf8(kQualificationPickerCaption));
  setObjectName("Tfrm_EAptitude");
  table_ = pickerTable(this, {"序号", "资质名称", "是否选择"});
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_ && item->column() == 2) picker_.tick(item->row(), item->checkState() == Qt::Checked);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hintLabel(this, "温馨提示：", kQualificationPickerHint));
  layout->addWidget(table_);
  layout->addWidget(okCancelButtons(this, [this] { confirm(); }));
  resize(560, 400);
}

void QualificationPickerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  picker_.load(user_);
  fill();
}

void QualificationPickerDialog::fill() {
  filling_ = true;
  table_->setRowCount(0);
  const auto& rows = picker_.rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, readOnlyItem(QString::number(row.number)));
    table_->setItem(r, 1, readOnlyItem(QString::fromStdString(row.name)));
    table_->setItem(r, 2, tickItem(row.ticked));
  }
  filling_ = false;
}

void QualificationPickerDialog::confirm() {
  if (auto q = picker_.confirm()) {
    qualification_ = std::move(*q);
    accept();
  }
}

}  // namespace varnok::ui
