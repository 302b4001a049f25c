/*
 * Wraps a TenderIntake in a dialog whose widgets only mirror the intake's path, project identity,
 * log and button states. refresh copies all of them again after construction and after each
 * import. While an import runs, the intake's onLog callback writes each line straight into the
 * memo, and the destructor removes that callback. OK asks the intake to confirm into the TPrjAttri
 * and closes the dialog only when the intake agrees.
 */
#include "package/ui/tender_intake_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnok::ui {
namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TenderIntakeDialog::TenderIntakeDialog(TenderIntake& intake, TPrjAttri& attri, QWidget* parent)
    : QDialog(parent), intake_(intake), attri_(attri) {
  setObjectName("Frm_NewProject");
  setWindowTitle(QString::fromUtf8(TenderIntake::kCaption));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* box = new QVBoxLayout(this);
  auto* note = new QLabel(QString::fromUtf8(TenderIntake::kExplanation), this);
  note->setWordWrap(true);
  box->addWidget(note);

  auto* grid = new QGridLayout;
  // The object names let field() find each edit later by name.
  auto readOnly = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
  };
  path_ = readOnly("edtFile");
  name_ = readOnly("edtProjectName");
  code_ = readOnly("edtProjectCode");
  tenderee_ = readOnly("edtTenderee");
  import_ = new QPushButton(QStringLiteral(".."), this);
  import_->setObjectName("Btn_Import");
  import_->setFixedWidth(36);
  grid->addWidget(new QLabel(QString::fromUtf8("招标文件："), this), 0, 0);
  grid->addWidget(path_, 0, 1);
  grid->addWidget(import_, 0, 2);
  const std::pair<const char*, QLineEdit*> rows[] = {{"项目名称：", name_}, {"项目编码：", code_}, {"招标人：", tenderee_}};
  // Row 0 holds the file path and its button, so the identity rows start at 1 and span both
  // columns under them.
  int r = 1;
  for (const auto& [label, edit] : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
    grid->addWidget(edit, r++, 1, 1, 2);
  }
  box->addLayout(grid);

  box->addWidget(new QLabel(QString::fromUtf8("招标文件解析进程："), this));
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("memLog");
  log_->setReadOnly(true);
  QPalette p = log_->palette();
  p.setColor(QPalette::Text, Qt::red);
  log_->setPalette(p);
  log_->setMinimumHeight(140);
  box->addWidget(log_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName("Btn_OK");
  auto* cancel = buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("Btn_Cancel");
  box->addWidget(buttons);
  setMinimumWidth(560);

  connect(import_, &QPushButton::clicked, this, &TenderIntakeDialog::browse);
  connect(ok_, &QPushButton::clicked, this, &TenderIntakeDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The lambda captures this; the destructor clears onLog so the intake never calls into a
  // destroyed dialog.
  intake_.onLog = [this](const std::string& line) {
    log_->appendPlainText(qs(line));
    // Draws at once, because no events are processed until the import returns.
    log_->repaint();
  };
  refresh();
}

TenderIntakeDialog::~TenderIntakeDialog() { intake_.onLog = nullptr; }

QLineEdit* TenderIntakeDialog::field(const char* name) const { return findChild<QLineEdit*>(QString::fromUtf8(name)); }

void TenderIntakeDialog::runImport(const std::function<void()>& steps) {
  // The import clears the log itself; the memo follows it line by line.
  log_->clear();
  // Both buttons stay disabled while the steps run; refresh then sets them from the intake's
  // state.
  import_->setEnabled(false);
  ok_->setEnabled(false);
  steps();
  refresh();
}

void TenderIntakeDialog::browse() {
  runImport([this] { intake_.browse(); });
}

void TenderIntakeDialog::importFile(const std::filesystem::path& file) {
  // file is captured by reference, which holds because runImport calls steps before it returns.
  runImport([this, &file] { intake_.importFile(file); });
}

void TenderIntakeDialog::confirm() {
  // When the intake refuses, the dialog stays open.
  if (intake_.confirm(attri_)) accept();
}

void TenderIntakeDialog::refresh() {
  path_->setText(qs(intake_.tenderPath()));
  name_->setText(qs(intake_.info().projectName));
  code_->setText(qs(intake_.info().projectCode));
  tenderee_->setText(qs(intake_.info().tenderee));
  QStringList lines;
  for (const auto& l : intake_.log()) lines << qs(l);
  // Replaces the memo with the intake's whole log, so the lines appended live through onLog give
  // way to the intake's own record.
  log_->setPlainText(lines.join('\n'));
  import_->setEnabled(intake_.importEnabled());
  ok_->setEnabled(intake_.okEnabled());
}

bool runTenderIntakeDialog(TenderIntake& intake, TPrjAttri& attri, QWidget* parent) {
  // The dialog lives on the stack only for the modal exec; the result is true only for an accepted
  // close.
  TenderIntakeDialog dialog(intake, attri, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace varnok::ui
