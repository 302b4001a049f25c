#pragma once
// The main frame's windows over the checks, the reports and burning: the check window, the batch
// print dialog, single reports, the PDF reader and the burn dialog. The frame calls them through
// its services; this object makes the windows and keeps the report session between them.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "addenda/ui/addendum_dialog.h"
#include "checks/ui/check_window.h"
#include "reports/ui/pdf_viewer.h"
#include "reports/ui/report_session.h"
#include "window/main_frame.h"

class QWidget;

namespace varnok::ui {

class FrameViews : public QObject {
  Q_OBJECT
 public:
  FrameViews(AppContext& context, UiPort& ui, class MainWindow& owner);
  ~FrameViews() override;

  // Fills the frame's services these windows answer.
  void install(MainFrameServices& services);

  // The check window on screen, if any.
  checks::ui::CheckWindow* checkWindow() const { return checks_; }
  // The addendum comparison on screen, if any.
  addenda::ui::AddendumDialog* addendumDialog() const { return addendum_; }
  reports::ui::ReportSession& reports();
  // The printer of every print, for tests and pictures (left empty: the system's print dialog);
  // set before the first report runs.
  reports::ui::PrinterChooser choosePrinter;
  // Runs for each modal dialog before it is shown (tests answer them there).
  std::function<void(QWidget&)> beforeDialog;

  void showChecks(TCheckWindowModel& model);
  // The project window goes: the check window and the addendum list, bound to it, go too.
  void projectClosed();
  void batchPrint(TfrmChild& window, int generatedDocuments);
  void printReport(TfrmChild& window, const std::string& report, bool tenderSet, int outputMode);
  void showPdf(const std::filesystem::path& pdf);
  void burn(TfrmChild& window);
  // 对比招标补遗: the comparison list beside the project window, its rows located in it.
  void compareAddendum(TfrmChild& window);

 private:
  void previewCheckReport(TCheckWindowModel& model);
  void placeChecksOverTheMainWindow();
  // Moves the check window off the located row (global coordinates) when it covers it.
  void keepClearOf(const QRect& row);

  AppContext& ctx_;
  UiPort& ui_;
  MainWindow& owner_;
  QPointer<checks::ui::CheckWindow> checks_;
  QPointer<addenda::ui::AddendumDialog> addendum_;
  std::unique_ptr<reports::ui::ReportSession> reports_;
};

}  // namespace varnok::ui
