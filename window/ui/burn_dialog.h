#pragma once
// 刻录: the recorder box, the disc code, the log, the progress bar and the three buttons over the
// burn dialog's logic, which decides everything.
#include <QDialog>

#include <memory>
#include <thread>

#include "window/burn_dialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace varnok::ui {

class BurnDialog : public QDialog {
  Q_OBJECT
 public:
  // The logic's services are wrapped so that the log and the bar move while a burn runs.
  BurnDialog(AppContext& context, UiPort& ui, TfrmChild& window, BurnServices services = {}, QWidget* parent = nullptr);
  ~BurnDialog() override;

  TfrmCD& logic() { return *logic_; }
  // The checks and the recorder list; run once the window is on screen.
  void start();
  void addFile();
  // Starts the burn on a worker thread and returns; the log, the bar and the buttons follow its
  // events. Nothing starts while a burn is under way.
  void burn();
  bool burning() const { return logic_->burning(); }
  // Refused while a burn is under way.
  void reject() override;
  // Shows the logic's state.
  void refresh();

  QComboBox& recorderBox() const { return *recorders_; }
  QPlainTextEdit& logView() const { return *log_; }
  QProgressBar& bar() const { return *bar_; }
  QPushButton& addButton() const { return *add_; }
  QPushButton& burnButton() const { return *burn_; }
  QPushButton& exitButton() const { return *exit_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void burnDone(const BurnResult& result);

  UiPort& ui_;
  std::unique_ptr<TfrmCD> logic_;
  QComboBox* recorders_;
  QLineEdit* discCode_;
  QPlainTextEdit* log_;
  QProgressBar* bar_;
  QPushButton* add_;
  QPushButton* burn_;
  QPushButton* exit_;
  bool filling_ = false;
  std::thread worker_;
};


}  // namespace varnok::ui
