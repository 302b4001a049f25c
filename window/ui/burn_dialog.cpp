/*
 * Qt front of the burn dialog; every decision stays in the TfrmCD logic, and each handler ends by
 * calling refresh() so the widgets mirror the logic's log, progress, enabled flags and exit
 * caption. start() fills the recorder box once the dialog is shown. burn() takes a job from the
 * logic and runs the burn service on worker_. Each message, progress step and the final result is
 * posted back with a queued call, so logic_ is only touched on the window's thread. burnDone()
 * joins the worker before ending the burn, which lets the next burn pass the guard in burn().
 */
#include "window/ui/burn_dialog.h"

#include <QApplication>
#include <QCloseEvent>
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
  // The logic exists before any widget is wired, because the connected lambdas below call it
  // straight away.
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
    // clear(), addItem() and setCurrentText() in start() also emit this signal, so filling_ keeps
    // that programmatic fill from selecting recorders; an empty text, as left by clear(), is never
    // selected either.
    if (filling_ || text.isEmpty()) return;
    logic_->selectRecorder(text.toStdString());
    refresh();
  });
  connect(add_, &QPushButton::clicked, this, &BurnDialog::addFile);
  connect(burn_, &QPushButton::clicked, this, &BurnDialog::burn);
  // Goes through the overridden reject(), so while a burn runs neither branch closes the dialog.
  connect(exit_, &QPushButton::clicked, this, [this] {
    if (logic_->closedWithOk()) accept();
    else reject();
  });
}

void BurnDialog::start() {
  // show() runs the logic's checks and builds its recorder list, so it must come before the box is
  // filled from recorders().
  logic_->show();
  filling_ = true;
  recorders_->clear();
  for (const auto& r : logic_->recorders()) recorders_->addItem(qs(r));
  // The box is editable, so a selected recorder missing from the list still shows as typed text.
  recorders_->setCurrentText(qs(logic_->selectedRecorder()));
  filling_ = false;
  refresh();
}

void BurnDialog::addFile() {
  logic_->addFile();
  refresh();
}

BurnDialog::~BurnDialog() {
  // The worker only posts to this window, and posts to a destroyed window are dropped.
  if (worker_.joinable()) worker_.join();
}

void BurnDialog::burn() {
  // joinable() also covers the short span after the worker has posted its result but burnDone()
  // has not yet joined it.
  if (burning() || worker_.joinable()) return;
  // Refreshed before the null check, so a refused burn still shows what the logic logged about it.
  const auto job = logic_->beginBurn();
  refresh();
  if (!job) return;
  setCursor(Qt::BusyCursor);
  // The burn takes minutes: it runs beside the window, and its events come back to the window's
  // thread, where the logic takes them one at a time.
  BurnEvents events;
  events.message = [this](const std::string& m) {
    QMetaObject::invokeMethod(this, [this, m] {
      logic_->burnMessage(m);
      refresh();
    }, Qt::QueuedConnection);
  };
  events.progress = [this](int sectors, int total) {
    QMetaObject::invokeMethod(this, [this, sectors, total] {
      logic_->burnProgress(sectors, total);
      refresh();
    }, Qt::QueuedConnection);
  };
  // The service, job and events are captured by value, so the worker never reads logic_, which
  // only the window's thread touches.
  worker_ = std::thread([this, service = logic_->burnService(), job = *job, events] {
    BurnResult result;
    try {
      result = service(job, events);
    } catch (const std::exception& e) {
      // A thrown exception becomes a write error carrying its message, so burnDone() is posted on
      // every path.
      result = {BurnOutcome::WriteError, e.what()};
    }
    QMetaObject::invokeMethod(this, [this, result] { burnDone(result); }, Qt::QueuedConnection);
  });
}

void BurnDialog::burnDone(const BurnResult& result) {
  // Joining clears joinable(), so burn()'s guard lets the next burn start.
  if (worker_.joinable()) worker_.join();
  unsetCursor();
  logic_->endBurn(result);
  refresh();
  // A finished burn closes the dialog with OK, as its exit button then says.
  if (logic_->closedWithOk()) QTimer::singleShot(0, this, &QDialog::accept);
}

void BurnDialog::reject() {
  // Covers the Escape key as well as the exit button: while burning() the call is ignored.
  if (!burning()) QDialog::reject();
}

void BurnDialog::closeEvent(QCloseEvent* event) {
  if (burning()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void BurnDialog::refresh() {
  const auto& lines = logic_->log();
  QStringList text;
  for (const auto& l : lines) text << qs(l);
  // Comparing first avoids resetting the text and its scroll position on progress events that
  // added no log line.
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
