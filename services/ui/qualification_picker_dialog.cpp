/*
 * Lists the enterprise's qualifications from QualificationPicker with a tick column (column 2).
 * PickerDialog runs load, fill and tick, and confirm closes the dialog only when the picker
 * returns a qualification.
 */
#include "services/ui/qualification_picker_dialog.h"

#include <QTableWidget>

#include "services/ui/picker_widgets.h"

namespace varnok::ui {

QualificationPickerDialog::QualificationPickerDialog(ServiceSettings settings, UiPort& ui, std::string user,
                                                     QWidget* parent)
    : PickerDialog({kQualificationPickerCaption, "Tfrm_EAptitude", {"序号", "资质名称", "是否选择"}, 2, "温馨提示：",
                    kQualificationPickerHint, QSize(560, 400)},
                   parent),
      picker_(std::move(settings), ui),
      user_(std::move(user)) {}

// Rows are rebuilt entirely from the picker, so the ticks shown are always the picker's, never
// those from the last display.
void QualificationPickerDialog::fillRows() {
  const auto& rows = picker_.rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, readOnlyItem(QString::number(row.number)));
    table_->setItem(r, 1, readOnlyItem(QString::fromStdString(row.name)));
    table_->setItem(r, 2, tickItem(row.ticked));
  }
}

// An empty result from the picker leaves the dialog open.
void QualificationPickerDialog::confirm() {
  if (auto q = picker_.confirm()) {
    qualification_ = std::move(*q);
    accept();
  }
}

}  // namespace varnok::ui
