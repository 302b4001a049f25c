#include "window/ui/burn_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "shell/errors.h"

namespace varnok::ui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

BurnDialog::BurnDialog(AppContext& context, UiPort& ui, TfrmChild& window, BurnServices services, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setObjectName(QStringLiteral("frmCD"));
  setWindowTitle(QStringLiteral("刻录"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // The burn and the checks report while they run: the window follows at each report.
  auto burnFn = services.burn;
  services.burn = [this, burnFn](const BurnJob& job, const BurnEvents& events) {
    BurnEvents shown;
    shown.message = [this, events](const std::string& m) {
      if (events.message) events.message(m);
      refresh();
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    shown.progress = [this, events](int sectors, int total) {
      if (events.progress) events.progress(sectors, total);
      refresh();
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return burnFn(job, shown);
  };
  logic_ = std::make_unique<TfrmCD>(context, ui, window, std::move(services));

  recorders_ = new QComboBox;
  recorders_->setObjectName(QStringLiteral("cbbDrive"));
  // An image file is a recorder too: "stdio:" and its path, typed in.
  recorders_->setEditable(true);
  recorders_->setMinimumWidth(320);
  discCode_ = new QLineEdit;
  discCode_->setObjectName(QStringLiteral("edtCode"));
  log_ = new QPlainTextEdit;
  log_->setObjectName(QStringLiteral("mmoLog"));
  log_->setReadOnly(true);
  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("pb"));
  bar_->setRange(0, 100);
  add_ = new QPushButton(QStringLiteral("添加文件"));
  add_->setObjectName(QStringLiteral("btnAdd"));
  burn_ = new QPushButton(QStringLiteral("刻录"));
  burn_->setObjectName(QStringLiteral("btnKL"));
  exit_ = new QPushButton(QStringLiteral("退出"));
  exit_->setObjectName(QStringLiteral("btnCan"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("刻录机选择："), recorders_);
  form->addRow(QStringLiteral("光盘识别码："), discCode_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(add_);
  buttons->addWidget(burn_);
  buttons->addWidget(exit_);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(log_, 1);
  main->addWidget(bar_);
  main->addLayout(buttons);
  resize(560, 420);

  connect(recorders_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (filling_ || text.isEmpty()) return;
    logic_->selectRecorder(text.toStdString());
    refresh();
  });
  connect(add_, &QPushButton::clicked, this, &BurnDialog::addFile);
  connect(burn_, &QPushButton::clicked, this, &BurnDialog::burn);
  connect(exit_, &QPushButton::clicked, this, [this] {
    if (logic_->closedWithOk()) accept();
    else reject();
  });
}

void BurnDialog::start() {
  logic_->show();
  filling_ = true;
  recorders_->clear();
  for (const auto& r : logic_->recorders()) recorders_->addItem(qs(r));
  recorders_->setCurrentText(qs(logic_->selectedRecorder()));
  filling_ = false;
  refresh();
}

void BurnDialog::addFile() {
  logic_->addFile();
  refresh();
}

void BurnDialog::burn() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    logic_->burn();
  } catch (const std::exception& e) {
    // The dialog stays open for another disc or recorder.
    ui_.warn(e.what(), "提示");
  }
  QApplication::restoreOverrideCursor();
  refresh();
  // A finished burn closes the dialog with OK, as its exit button then says.
  if (logic_->closedWithOk()) QTimer::singleShot(0, this, &QDialog::accept);
}

void BurnDialog::refresh() {
  const auto& lines = logic_->log();
  QStringList text;
  for (const auto& l : lines) text << qs(l);
  if (log_->toPlainText() != text.join('\n')) {
    log_->setPlainText(text.join('\n'));
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }
  bar_->setValue(logic_->progress());
  burn_->setEnabled(logic_->burnEnabled());
  add_->setEnabled(logic_->addEnabled());
  exit_->setEnabled(logic_->exitEnabled());
  exit_->setText(qs(logic_->exitCaption()));
}

}  // namespace varnok::ui
