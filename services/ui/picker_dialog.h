#pragma once
// What both pickers share: a hint, a list with a tick column, 确定 and 取消, and a fresh list from
// the service each time the dialog is shown.
#include <QDialog>
#include <QSize>
#include <initializer_list>

class QTableWidget;

namespace varnok::ui {

class PickerDialog : public QDialog {
  Q_OBJECT
 public:
  QTableWidget* table() const { return table_; }

 protected:
  struct Layout {
    const char* caption;
    const char* objectName;
    std::initializer_list<const char*> columns;
    int tickColumn;
    const char* hintTitle;
    const char* hint;
    QSize size;
  };
  PickerDialog(const Layout& layout, QWidget* parent);

  void showEvent(QShowEvent* event) override;
  // The service's list into the core, then the rows out of it; ticks go back to the core.
  virtual void load() = 0;
  virtual void fillRows() = 0;
  virtual void tick(int row, bool on) = 0;
  virtual void confirm() = 0;

  QTableWidget* table_ = nullptr;
  bool filling_ = false;  // the dialog itself is writing the list: nothing goes back to the core
};

}  // namespace varnok::ui
