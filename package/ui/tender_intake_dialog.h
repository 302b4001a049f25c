#pragma once
// 新建投标工程: the tender file's identity as the intake reads it, its log, and OK to start the
// bid project. Everything shown is the core intake's (package/tender_intake.h).
#include <QDialog>

#include <filesystem>

#include "package/tender_intake.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace varnok::ui {

class TenderIntakeDialog : public QDialog {
  Q_OBJECT
 public:
  TenderIntakeDialog(TenderIntake& intake, TPrjAttri& attri, QWidget* parent = nullptr);
  ~TenderIntakeDialog() override;

  // The ".." button: the file dialog of the ui port, then the import.
  void browse();
  // The import of a file already chosen.
  void importFile(const std::filesystem::path& file);
  // 确定: closes with OK when the intake accepted.
  void confirm();

  QLineEdit* field(const char* name) const;
  QPlainTextEdit* logView() const { return log_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* importButton() const { return import_; }

 private:
  void refresh();
  void runImport(const std::function<void()>& steps);

  TenderIntake& intake_;
  TPrjAttri& attri_;
  QLineEdit* path_;
  QLineEdit* name_;
  QLineEdit* code_;
  QLineEdit* tenderee_;
  QPlainTextEdit* log_;
  QPushButton* import_;
  QPushButton* ok_;
};

bool runTenderIntakeDialog(TenderIntake& intake, TPrjAttri& attri, QWidget* parent);

}  // namespace varnok::ui
