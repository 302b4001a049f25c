/*
 * Opens and keeps the windows that the main frame's services lead to. install hands the frame
 * lambdas that call this object's methods: the modeless check window and addendum comparison, the
 * batch-print and burn dialogs, single reports and the PDF viewer. The two modeless windows are
 * held through QPointer, so one deleted by Qt leaves a null pointer here. projectClosed deletes
 * both, and the destructor calls it. One report session is made on first use and serves every
 * report path. beforeDialog sees each modal dialog before its exec.
 */
#include "app/gui/frame_views.h"

#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "app/gui/main_window.h"
#include "app/gui/project_window_host.h"
#include "reports/batch_print.h"
#include "reports/report_catalogue.h"
#include "reports/ui/batch_print_dialog.h"
#include "window/addendum_command.h"
#include "window/project_session.h"
#include "window/ui/burn_dialog.h"

namespace varnok::ui {

FrameViews::FrameViews(AppContext& context, UiPort& ui, MainWindow& owner)
    : QObject(&owner), ctx_(context), ui_(ui), owner_(owner) {}

// The check window's hooks capture this, so the windows must not outlive this object.
FrameViews::~FrameViews() { projectClosed(); }

void FrameViews::install(MainFrameServices& s) {
  s.showChecks = [this](TCheckWindowModel& model) { showChecks(model); };
  s.batchPrint = [this](TfrmChild& w, int generated) { batchPrint(w, generated); };
  s.printReport = [this](TfrmChild& w, const std::string& report, bool tenderSet, int mode) {
    printReport(w, report, tenderSet, mode);
  };
  s.showPdf = [this](const std::filesystem::path& pdf) { showPdf(pdf); };
  s.burn = [this](TfrmChild& w) { burn(w); };
  // showPdf is installed twice, once for the frame and once in the session hooks, so both routes
  // open the same viewer.
  s.sessionHooks.showPdf = [this](const std::filesystem::path& pdf) { showPdf(pdf); };
}

reports::ui::ReportSession& FrameViews::reports() {
  // The session is built on first use and then kept; choosePrinter is handed over at that moment.
  if (!reports_) reports_ = std::make_unique<reports::ui::ReportSession>(ctx_, ui_, &owner_, choosePrinter);
  return *reports_;
}

void FrameViews::showChecks(TCheckWindowModel& model) {
  // A window of the other mode makes way for a new one; the same mode's window is reused with
  // its rule list and statuses.
  if (checks_ && checks_->mode() != model.mode()) {
    // Deleting the object clears the QPointer, so the test below builds a new window for the new
    // mode.
    delete checks_.data();
  }
  if (!checks_) {
    checks::ui::CheckWindowHooks hooks;
    hooks.afterLocate = [this] {
      if (auto* view = owner_.projectView()) {
        showCoreFocusOf(view);
        owner_.activateWindow();
        // Once the grid has scrolled to the row, the check window steps aside if it covers it.
        QTimer::singleShot(0, checks_, [this] {
          if (auto* shown = owner_.projectView()) keepClearOf(focusedRowOf(shown));
        });
      }
    };
    hooks.afterRepair = [this] {
      if (auto* view = owner_.projectView()) reloadProjectWindowView(view);
    };
    // Captures model by reference, so the model has to outlive this check window.
    hooks.preview = [this, &model] { previewCheckReport(model); };
    checks_ = new checks::ui::CheckWindow(model, ui_, std::move(hooks), &owner_);
    placeChecksOverTheMainWindow();
  } else {
    // A reused window is refreshed but not moved, so it keeps whatever place it had.
    checks_->refresh();
  }
  checks_->show();
  checks_->raise();
  checks_->activateWindow();
}

void FrameViews::placeChecksOverTheMainWindow() {
  // Over the lower right of the main window, where the tree and the grid's first rows stay in sight.
  const QRect main = owner_.geometry();
  const QRect area = owner_.screen()->availableGeometry();
  // The window is shrunk to the screen's free area, placed 16 pixels in from the main window's
  // lower right, and each corner is then clamped into that area. std::max keeps clamp's lower
  // bound from passing its upper bound when the window is exactly as wide as the area. Example: an
  // area spanning x 0..1919 and a window 600 wide clamp its left edge into 0..1319.
  const QSize size = checks_->size().boundedTo(area.size());
  QRect place(QPoint(main.right() - size.width() - 16, main.bottom() - size.height() - 16), size);
  place.moveTopLeft(QPoint(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - size.width())),
                           std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - size.height()))));
  checks_->setGeometry(place);
}

void FrameViews::keepClearOf(const QRect& row) {
  if (!checks_ || !checks_->isVisible() || row.isEmpty()) return;
  const QRect frame = checks_->frameGeometry(), inner = checks_->geometry();
  // placeClearOf works in frame coordinates, title bar included. An unchanged frame means no move.
  const QRect placed = checks::ui::placeClearOf(frame, row, checks_->screen()->availableGeometry());
  if (placed == frame) return;
  // From the frame (title bar included) back to the window's own rectangle.
  checks_->setGeometry(placed.adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                       inner.right() - frame.right(), inner.bottom() - frame.bottom()));
}

void FrameViews::projectClosed() {
  // QPointer owns nothing, so the objects are deleted through data(). Each pointer then reads
  // null, and a second call does nothing.
  if (checks_) delete checks_.data();
  if (addendum_) delete addendum_.data();
}

void FrameViews::compareAddendum(TfrmChild& window) {
  // A pending grid edit is posted before the comparison runs.
  if (auto* view = owner_.projectView()) postPendingEditOf(view);
  auto addendum = runAddendumComparison(window, ui_);
  // No result means no dialog, and any earlier comparison stays open.
  if (!addendum) return;
  addenda::ui::AddendumDialogHooks hooks;
  hooks.locate = [this](const ProjectLocation& at) {
    auto* child = owner_.frame().child();
    auto* view = owner_.projectView();
    // The child and the view are looked up at click time. If either is gone, the locate is
    // skipped.
    if (!child || !view) return;
    child->LocateRow(at.subProject, at.tableCode, at.row);
    showCoreFocusOf(view);
  };
  // Only one comparison is open at a time; the earlier dialog is deleted before the new one takes
  // its place.
  if (addendum_) delete addendum_.data();
  addendum_ = new addenda::ui::AddendumDialog(std::move(addendum), std::move(hooks), &owner_);
  addendum_->show();
  addendum_->raise();
}

void FrameViews::previewCheckReport(TCheckWindowModel& model) {
  auto* w = owner_.frame().child();
  if (!w) return;
  auto& env = reports().env();
  // production is reset before the preview, as printReport also does before running its report.
  env.production.reset();
  std::vector<std::string> names;
  std::vector<const TVnDataBase*> databases;
  for (auto& s : w->subProjects()) {
    names.push_back(s->name());
    databases.push_back(&s->database());
  }
  reports::TCheckReport report;
  // The first sub-project's database and name are passed as the current ones. With no sub-projects
  // these are null and an empty string.
  report.setup(ctx_.folders.exeDir / reports::kCheckReportTemplate, databases.empty() ? nullptr : databases.front(),
               names, names.empty() ? std::string() : names.front(), &w->projectXml().basicInfo());
  report.setProject(databases, w);
  report.setResults(&model.store(), ctx_.folders.exeDir, ctx_.setInfo.IsTender);
  // ShowReportPDF chooses between the PDF view and the report preview.
  if (ctx_.settings.ShowReportPDF) report.pdfView(env, false);
  else report.preview(env);
}

namespace {
std::vector<TSPrjData*> subProjectsOf(TfrmChild& w) {
  std::vector<TSPrjData*> out;
  for (auto& s : w.subProjects()) out.push_back(s.get());
  return out;
}
}  // namespace

void FrameViews::batchPrint(TfrmChild& window, int generatedDocuments) {
  auto& session = reports();
  const auto sprjs = subProjectsOf(window);
  // Only the batch dialog depends on generatedDocuments for the last flag; printReport always
  // passes true.
  reports::TPrintReport batch(session.env(), session.factory(), &window, sprjs, &window.projectXml(),
                              window.currentSubProject(), generatedDocuments > 0);
  reports::ui::BatchPrintDialog dialog(batch, session.env(), &owner_);
  // beforeDialog gets the dialog before exec, while it can still be set up.
  if (beforeDialog) beforeDialog(dialog);
  dialog.exec();
}

void FrameViews::printReport(TfrmChild& window, const std::string& report, bool tenderSet, int outputMode) {
  auto& session = reports();
  const auto sprjs = subProjectsOf(window);
  reports::TPrintReport batch(session.env(), session.factory(), &window, sprjs, &window.projectXml(),
                              window.currentSubProject(), true);
  session.env().production.reset();
  // outputMode arrives from the frame's service as an int and is cast to ReportMode here.
  batch.runByName(report, tenderSet, static_cast<reports::ReportMode>(outputMode), -1);
}

void FrameViews::showPdf(const std::filesystem::path& pdf) {
  // The message shows only when the viewer fails and the path is not a regular file. The
  // error_code overload turns a failing check into false instead of an exception.
  if (!reports::showPdfModal(reports().viewer(), pdf, 1)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pdf, ec)) ui_.info("PDF文件不存在！", "提示");
  }
}

void FrameViews::burn(TfrmChild& window) {
  BurnDialog dialog(ctx_, ui_, window, {}, &owner_);
  if (beforeDialog) beforeDialog(dialog);
  // The zero-delay timer fires once exec has started the dialog's event loop, so the burn starts
  // with the dialog already on screen.
  QTimer::singleShot(0, &dialog, &BurnDialog::start);
  dialog.exec();
}

}  // namespace varnok::ui
