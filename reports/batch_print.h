#pragma once
// Batch printing: the template lists of the installation, the node rules of the project tree,
// preview and print of chosen forms, and the assembly of the whole document into one PDF with its
// outline. The dialog "批量打印设置" only shows this object and forwards the user's actions.
#include <filesystem>
#include <string>
#include <vector>

#include "reports/pdf_tools.h"
#include "reports/report_framework.h"

namespace varnok {
class IChildD;
class TSPrjData;
class TVnXmlDataBase;
}  // namespace varnok

namespace varnok::reports {

inline constexpr const char* kTenderReportFolder = "招标报表";
inline constexpr const char* kBidReportFolder = "投标报表";
inline constexpr const char* kOtherSpecialtyReport = "表3-19 其他专业项目组价明细";

// The number a report name carries after "表" and one digit and the hyphen: bytes 5 and 6 of the
// name in its GB2312 form, trimmed; -1 when they are not a number. "表3-12 …" is 12, "表3-1 封面" 1.
int reportNumber(const std::string& name);

// The template names of a folder ("*.fr3", the extension in any case, names without it), in the
// folder's order (by file name) and then by report number, equal numbers keeping their order.
std::vector<std::string> templateNames(const std::filesystem::path& folder);
void sortByReportNumber(std::vector<std::string>& names);

// Node of the project tree: the root (the project) or a sub-project by its position.
inline constexpr int kRootNode = -1;

// Which entries a node lists: the root the cover and total (bid ≤ 2, tender ≤ 1), a sub-project its
// forms (bid 3 to 18, tender above 1).
bool listedAtNode(const std::string& name, bool tenderList, int node);

struct ListEntry {
  std::string name;
  bool checked = true;
};

// One document of an assembly, in merge order.
struct AssembledDocument {
  std::string title;
  int node = kRootNode;  // the tree node it was produced for; root documents stand at the top
  bool underNode = false;  // a report of a sub-project node, bookmarked below the node's name
  int pages = 0;
};

class TPrintReport {
 public:
  TPrintReport(ReportEnvironment& env, const TReportFactory& factory, IChildD* window,
               std::vector<TSPrjData*> subProjects, TVnXmlDataBase* xmlData, int currentSubProject,
               bool bidGenerated);

  bool tender() const { return env_.app.setInfo.IsTender; }
  // Opening rules: the print button (hidden when printing is not allowed), the tabs by mode.
  bool printButtonVisible() const { return env_.app.settings.CanPrintReport; }
  bool tenderTabVisible() const { return tender(); }
  bool bidTabVisible() const { return true; }
  bool tenderTabActive() const { return tenderTabActive_; }
  void setTenderTabActive(bool on) { tenderTabActive_ = on && tender(); }

  const std::vector<std::string>& allTenderNames() const { return allTender_; }
  const std::vector<std::string>& allBidNames() const { return allBid_; }
  std::vector<ListEntry>& tenderList() { return tenderList_; }
  std::vector<ListEntry>& bidList() { return bidList_; }
  // The list the tab page shows: tender when its tab is shown and active, otherwise bid.
  std::vector<ListEntry>& visibleList() { return tenderTabActive() ? tenderList_ : bidList_; }
  bool visibleIsTender() const { return tenderTabActive(); }

  int nodeCount() const { return static_cast<int>(subProjects_.size()); }
  std::string nodeCaption(int node) const;
  int focusedNode() const { return focused_; }
  // Refills both lists for the node, all entries checked; a sub-project becomes the current one.
  void focusNode(int node);
  int currentSubProject() const { return current_; }

  void selectAll();
  void selectNone();
  void invertSelection();

  // Runs one template by name from the tender or the bid folder for the current sub-project.
  void runByName(const std::string& name, bool tenderFolder, ReportMode mode, int index);
  // Preview of the selected entry of the visible list (in bid mode always the bid list).
  void preview(int selected);
  // Prints every checked entry of the visible list, in order.
  void print();
  void doubleClick(const std::string& name, bool tenderFolder) { runByName(name, tenderFolder, ReportMode::Preview, -1); }

  // Joins the specialty items' PDFs into ProjectDir/"OtherPrj.PDF"; with show, opens it in the
  // reader (mode 0 or 2 viewing, 1 printing). False when the join failed.
  bool buildOtherSpecialtyPdf(bool show, ReportMode mode);

  // The whole document: the PDF in ProjectDir named after the document file with ".PDF", or an
  // empty path when the assembly failed (its message shown). The documents it merged, in order.
  std::filesystem::path assemble(const std::filesystem::path& documentPath);
  // A PDF date ("D:20240101000000Z") for the document, so that equal input gives equal bytes.
  void setDocumentDate(std::string date) { documentDate_ = std::move(date); }
  const std::vector<AssembledDocument>& assembledDocuments() const { return documents_; }
  // The outline the assembly wrote.
  static std::vector<OutlineEntry> outlineOf(const std::vector<AssembledDocument>& documents,
                                             const std::vector<std::string>& nodeNames);

 private:
  ReportRunRequest requestFor(const std::string& name, bool tenderFolder, ReportMode mode, int index) const;
  std::filesystem::path templatePath(const std::string& name, bool tenderFolder) const;
  std::vector<ListEntry> listFor(const std::vector<std::string>& names, bool tenderList, int node) const;
  bool assembleInto(const std::filesystem::path& output);

  ReportEnvironment& env_;
  const TReportFactory& factory_;
  IChildD* window_;
  std::vector<TSPrjData*> subProjects_;
  TVnXmlDataBase* xml_;
  int current_;
  bool bidGenerated_;
  bool tenderTabActive_;
  int focused_ = kRootNode;
  std::vector<std::string> allTender_, allBid_;
  std::vector<ListEntry> tenderList_, bidList_;
  std::vector<AssembledDocument> documents_;
  std::string documentDate_;
};

}  // namespace varnok::reports
