#pragma once
// The report object, its registry, the runner and the PDF production state.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/data_list.h"
#include "data/vn_database.h"
#include "reports/layout.h"
#include "reports/report_data.h"
#include "reports/template_model.h"
#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {
class IChildD;
}

namespace varnok::reports {

// The virtual printer did not deliver its file in time.
class EReport2PDFException : public VarnokError {
 public:
  EReport2PDFException() : VarnokError("PDF生成失败") {}
};

// What the drawing side provides: measuring, PDF files, printing, preview and the watermark
// picture. reports/render implements it with Qt; tests with fakes.
class ReportDevice {
 public:
  virtual ~ReportDevice() = default;
  virtual TextMeasurer& measurer() = 0;
  virtual void writePdf(const LayoutResult& layout, const std::filesystem::path& file) = 0;
  // showDialog: let the user choose printer and copies first; false when the user cancelled.
  virtual bool print(const LayoutResult& layout, bool showDialog) = 0;
  virtual void preview(const LayoutResult& layout) = 0;
  // Opens the template designer; the GUI provides it.
  virtual void design(const std::filesystem::path& templatePath) = 0;
  // Image file bytes of the watermark picture for a page of widthPx x heightPx.
  virtual std::string watermarkImage(const std::string& text, Rgb color, int widthPx, int heightPx) = 0;
  // Stamps the text diagonally on every page of a PDF (the assembly's watermark).
  virtual void stampText(const std::filesystem::path& file, const std::string& text) = 0;
  // Whether a print job is still running.
  virtual bool printerBusy() { return false; }
};

// Shows a PDF in the reader window (mode 1 view, 2 print); true when it closed with OK.
class PdfViewerPort {
 public:
  virtual ~PdfViewerPort() = default;
  virtual bool showModal(const std::filesystem::path& file, int mode) = 0;
};

// The reader window's entry: false at once when the file does not exist.
bool showPdfModal(PdfViewerPort& viewer, const std::filesystem::path& file, int mode);

// Numbered PDF files in a scratch area that belongs to the system alone: root/"PDF" holds
// 1.pdf, 2.pdf …, root/"报表" is the second scratch folder. Process-wide in the program.
class PdfProduction {
 public:
  explicit PdfProduction(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path pdfFolder() const { return root_ / "PDF"; }
  std::filesystem::path reportFolder() const { return root_ / "报表"; }
  void ensureFolders() const;

  int counter() const { return counter_; }
  const std::vector<std::filesystem::path>& files() const { return files_; }
  bool printerDone() const { return printerDone_; }

  // Before a batch and before each single report: counter 0, no files, printer done.
  void reset();
  // The next numbered file (the counter goes up); it is listed as produced.
  std::filesystem::path exportNext();
  // The virtual printer: the next job writes task; printerFinished() files its output.
  void addPrinterTask(const std::filesystem::path& task);
  void beginPrintJob() { printerDone_ = false; }
  void printerFinished();
  // Empties the scratch area.
  void clearScratch() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path task_;
  int counter_ = 0;
  std::vector<std::filesystem::path> files_;
  bool printerDone_ = true;
};

// Everything a report run uses from the program.
struct ReportEnvironment {
  UiPort& ui;
  const AppContext& app;
  ReportDevice& device;
  PdfProduction& production;
  PdfViewerPort* viewer = nullptr;
  std::string watermarkText;  // nothing assigns one; kept for the batch dialog's colour choice
  Rgb watermarkColor = 0xC0C0C0;
  // Milliseconds to wait between polls; tests shorten nothing else.
  int pollMs = 10;
};

// One report run: template, data sets and variables, and the operations by mode.
class TReportBase {
 public:
  TReportBase();
  virtual ~TReportBase();

  void setup(std::filesystem::path templatePath, const TVnDataBase* database, std::vector<std::string> subProjects,
             std::string subProjectName, const TDataList* projectBasicInfo);

  // The project around the sub-project: every sub-project's tables (in list order, parallel to
  // the sub-project names) and the project window, for the classes that read more than one
  // sub-project or the window's statements.
  void setProject(std::vector<const TVnDataBase*> subProjectDatabases, IChildD* window) {
    subProjectDatabases_ = std::move(subProjectDatabases);
    window_ = window;
  }

  // After the template is loaded, before variables and data sets.
  virtual void adjustTemplate() {}

  // Slot 1: BDMC and the basic-information variables, each a quoted text.
  virtual void setReportVariables();
  // Slot 2: the class's tables; the base has none to build.
  virtual void buildDataSets();

  void design(ReportEnvironment& env);
  void preview(ReportEnvironment& env);
  void print(ReportEnvironment& env, int index);
  void pdfView(ReportEnvironment& env, bool batch);
  void virtualPrint(ReportEnvironment& env);

  ReportTemplate& reportTemplate() { return template_; }
  ReportData& data() { return data_; }
  DataTable& mainTable() { return data_.add("Dataset"); }
  const std::filesystem::path& templatePath() const { return templatePath_; }
  // Lays the prepared report out (after preparation).
  LayoutResult layout(ReportEnvironment& env);
  // Preparation shared by all operations, in order: main data set, template, watermark
  // picture, variables, data sets.
  void prepare(ReportEnvironment& env);

 protected:
  const TVnDataBase* database_ = nullptr;
  const TDataList* projectBasicInfo_ = nullptr;
  std::vector<std::string> subProjects_;
  std::string subProjectName_;
  std::vector<const TVnDataBase*> subProjectDatabases_;
  IChildD* window_ = nullptr;

 private:
  void exportPdf(ReportEnvironment& env, bool batch);
  std::filesystem::path templatePath_;
  ReportTemplate template_;
  ReportData data_;
};

using ReportCreator = std::function<std::unique_ptr<TReportBase>()>;

struct TPair {
  std::string code;
  ReportCreator creator;  // empty until the class exists in this build
  std::string description;
};

class TReportFactory {
 public:
  // The registry with the 33 codes in order.
  static TReportFactory standard();

  void add(std::string code, ReportCreator creator, std::string description);
  // Supplies the class of a registered code (the report catalogue adds its classes this way).
  void setCreator(const std::string& code, ReportCreator creator);
  int count() const { return static_cast<int>(pairs_.size()); }
  const TPair& get(int i) const { return pairs_.at(static_cast<size_t>(i)); }
  bool contains(const std::string& code) const;
  // A new object of the class registered under exactly code (first match); VarnokError
  // "Impl [code] not exist." otherwise.
  std::unique_ptr<TReportBase> create(const std::string& code) const;

 private:
  std::vector<TPair> pairs_;
};

// The [DataSet] Token of the ".rpm" file beside a template; empty when none.
std::string readDescriptorToken(const std::filesystem::path& templatePath);

enum class ReportMode { Preview = 0, Print = 1, PdfView = 2, VirtualPrint = 3 };

struct ReportRunRequest {
  const TVnDataBase* database = nullptr;
  const TDataList* projectBasicInfo = nullptr;
  std::vector<std::string> subProjects;
  std::string token;
  std::filesystem::path templatePath;
  int index = -1;
  ReportMode mode = ReportMode::Preview;
  std::string subProjectName;
  bool designMode = false;  // the program's secondary-development mode
  std::vector<const TVnDataBase*> subProjectDatabases;  // parallel to subProjects
  IChildD* window = nullptr;
};

void runReport(ReportEnvironment& env, const TReportFactory& factory, const ReportRunRequest& request);

// The functions every template may call beyond the built-in ones, as the designer lists them:
// declaration and category. The expression evaluator implements them (names without regard
// to case, arguments taken as texts).
struct ScriptFunction {
  std::string declaration;
  std::string category;
};
const std::vector<ScriptFunction>& registeredScriptFunctions();

// A text as a report-variable expression: in single quotes, inner quotes doubled.
std::string quoteVariable(const std::string& text);

}  // namespace varnok::reports
