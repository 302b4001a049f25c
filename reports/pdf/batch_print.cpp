/*
 * Finds the report templates of the tender and bid folders, orders them by a number read from each
 * name, and filters them per tree node (the project root or one sub-project) into checkable lists
 * held by TPrintReport. Preview and print run one selected report or every checked one through
 * runReport, except the "other specialty" entry, which is built by copying and merging PDFs the
 * project lists. assemble runs every listed report of every node in virtual-print mode, joins the
 * produced files into one document with a bookmark outline in production order, writes it under a
 * temporary name and renames it over the output. focusNode rebuilds both lists and moves current_,
 * so assembling leaves the dialog focused on the last node.
 */
#include "reports/batch_print.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/sub_project.h"
#include "reports/report_catalogue.h"
#include "shell/encoding.h"
#include "shell/folders.h"
#include "shell/safe_file.h"
#include "shell/numbers.h"
#include "shell/text_util.h"
#include "data/ichild_d.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

namespace varnok::reports {

namespace fs = std::filesystem;

// Reads the two bytes at offsets 4 and 5 of the name's GBK form, trims blanks and tabs, and parses
// them; e.g. bytes "07" give 7. A name that does not convert, is shorter than five bytes, or holds
// any other character there gives -1.
int reportNumber(const std::string& name) {
  std::string gbk;
  if (!tryUtf8ToGbk(name, gbk) || gbk.size() < 5) return -1;
  std::string digits = gbk.substr(4, 2);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.pop_back();
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.erase(0, 1);
  if (digits.empty()) return -1;
  for (char c : digits)
    if ((c < '0' || c > '9') && c != '-' && c != '+') return -1;
  const auto n = tryParseInt(digits);
  return n ? *n : -1;
}

void sortByReportNumber(std::vector<std::string>& names) {
  // Stable, so names with equal numbers keep their incoming order, and unnumbered names (-1) come
  // first.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return reportNumber(a) < reportNumber(b); });
}

std::vector<std::string> templateNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read, or a failing step, simply ends the listing with what was found
  // so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    // Lower-cases ASCII letters so ".FR3" and ".fr3" both match.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".fr3") names.push_back(it->path().stem().string());
  }
  // The folder's own order is not fixed on this platform; file-name order stands in for it.
  std::sort(names.begin(), names.end());
  // Runs after the name sort, so names with the same number stay in file-name order.
  sortByReportNumber(names);
  return names;
}

bool listedAtNode(const std::string& name, bool tenderList, int node) {
  const int n = reportNumber(name);
  // At the root the tender list takes numbers up to 1 and the bid list up to 2, so unnumbered
  // names (-1) appear only there; a sub-project takes tender numbers above 1 and bid numbers 3 to
  // 18, e.g. bid 5 is listed under a sub-project but not at the root.
  if (node == kRootNode) return tenderList ? n <= 1 : n <= 2;
  return tenderList ? n > 1 : (n >= 3 && n <= 18);
}

TPrintReport::TPrintReport(ReportEnvironment& env, const TReportFactory& factory, IChildD* window,
                           std::vector<TSPrjData*> subProjects, TVnXmlDataBase* xmlData, int currentSubProject,
                           bool bidGenerated)
    : env_(env),
      factory_(factory),
      window_(window),
      subProjects_(std::move(subProjects)),
      xml_(xmlData),
      current_(currentSubProject),
      bidGenerated_(bidGenerated),
      tenderTabActive_(env.app.setInfo.IsTender) {
  const fs::path exe = env_.app.folders.exeDir;
  // Tender templates are only read in tender mode; otherwise that list stays empty.
  if (tender()) allTender_ = templateNames(exe / kTenderReportFolder);
  allBid_ = templateNames(exe / kBidReportFolder);
  if (xml_ && xml_->specialtyItems().count() > 0) {
    // The other-specialty entry has no template file; it is added only when the project lists such
    // items and is re-sorted into place by its number.
    allBid_.push_back(kOtherSpecialtyReport);
    sortByReportNumber(allBid_);
  }
  const bool inRange = current_ >= 0 && current_ < nodeCount();
  focusNode(inRange ? current_ : kRootNode);
}

std::string TPrintReport::nodeCaption(int node) const {
  if (node == kRootNode) return window_ ? window_->GetProjectName() : std::string();
  // at() throws for a node outside the sub-project range.
  return subProjects_.at(static_cast<size_t>(node))->name();
}

std::vector<ListEntry> TPrintReport::listFor(const std::vector<std::string>& names, bool tenderList, int node) const {
  std::vector<ListEntry> out;
  for (const auto& n : names)
    if (listedAtNode(n, tenderList, node)) out.push_back({n, true});
  return out;
}

void TPrintReport::focusNode(int node) {
  // An out-of-range node falls back to the root.
  if (node != kRootNode && (node < 0 || node >= nodeCount())) node = kRootNode;
  focused_ = node;
  // Focusing the root keeps the previous current_, so a report run from the root still gets the
  // last focused sub-project's database.
  if (node != kRootNode) current_ = node;
  // Rebuilding both lists discards any check marks the user changed.
  tenderList_ = listFor(allTender_, true, node);
  bidList_ = listFor(allBid_, false, node);
}

void TPrintReport::selectAll() {
  for (auto& e : visibleList()) e.checked = true;
}
void TPrintReport::selectNone() {
  for (auto& e : visibleList()) e.checked = false;
}
void TPrintReport::invertSelection() {
  for (auto& e : visibleList()) e.checked = !e.checked;
}

fs::path TPrintReport::templatePath(const std::string& name, bool tenderFolder) const {
  return env_.app.folders.exeDir / (tenderFolder ? kTenderReportFolder : kBidReportFolder) / (name + ".fr3");
}

ReportRunRequest TPrintReport::requestFor(const std::string& name, bool tenderFolder, ReportMode mode, int index) const {
  ReportRunRequest r;
  r.templatePath = templatePath(name, tenderFolder);
  r.token = readDescriptorToken(r.templatePath);
  // When the template carries no token, one is looked up by name; runByName skips the report if
  // that also gives nothing.
  if (r.token.empty()) r.token = fallbackToken(name, tenderFolder);
  r.mode = mode;
  r.index = index;
  r.projectBasicInfo = xml_ ? &xml_->basicInfo() : nullptr;
  for (TSPrjData* s : subProjects_) {
    r.subProjects.push_back(s->name());
    r.subProjectDatabases.push_back(&s->database());
  }
  // database and subProjectName stay unset when current_ is not a valid sub-project.
  if (current_ >= 0 && current_ < nodeCount()) {
    r.database = &subProjects_[static_cast<size_t>(current_)]->database();
    r.subProjectName = subProjects_[static_cast<size_t>(current_)]->name();
  }
  r.window = window_;
  return r;
}

void TPrintReport::runByName(const std::string& name, bool tenderFolder, ReportMode mode, int index) {
  if (!tenderFolder && name == kOtherSpecialtyReport) {
    buildOtherSpecialtyPdf(true, mode);
    return;
  }
  const ReportRunRequest request = requestFor(name, tenderFolder, mode, index);
  if (request.token.empty()) return;  // a name the fall-back table does not know prints nothing
  runReport(env_, factory_, request);
}

void TPrintReport::preview(int selected) {
  env_.production.reset();
  // The setting chooses between opening the PDF viewer and the plain preview.
  const ReportMode mode = env_.app.settings.ShowReportPDF ? ReportMode::PdfView : ReportMode::Preview;
  const bool tenderSide = tender() && visibleIsTender();
  auto& list = tenderSide ? tenderList_ : bidList_;
  if (selected < 0 || selected >= static_cast<int>(list.size())) {
    env_.ui.info("请选择需要预览的报表", "提示");
    return;
  }
  runByName(list[static_cast<size_t>(selected)].name, tenderSide, mode, -1);
}

void TPrintReport::print() {
  // In bid mode printing needs the bid document to have been generated first; tender mode has no
  // such step.
  if (!tender() && !bidGenerated_) {
    env_.ui.warn("请先生成投标标书再打印", "报表打印");
    return;
  }
  const bool tenderSide = visibleIsTender();
  const auto list = visibleList();
  if (std::none_of(list.begin(), list.end(), [](const ListEntry& e) { return e.checked; })) {
    env_.ui.info("当前没有报表被选中，请选择需要打印的报表！", "提示");
    return;
  }
  // Counted over the printed entries, so that the first one printed asks for the printer even
  // when the list's first entry is not checked.
  int printed = 0;
  for (const auto& e : list)
    if (e.checked) runByName(e.name, tenderSide, ReportMode::Print, printed++);
}

namespace {

// A file name stored in a project is a plain name: anything with a folder part is refused.
bool plainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool copyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Overwrites an existing target; any failure is reported only as false.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

bool TPrintReport::buildOtherSpecialtyPdf(bool show, ReportMode mode) {
  const fs::path target = env_.app.folders.projectDir / "OtherPrj.PDF";
  std::error_code ec;
  // A joined file of an earlier run must not stand for this project's items.
  fs::remove(target, ec);
  bool ok = true;
  if (xml_ && xml_->specialtyItems().count() > 0) {
    env_.production.ensureFolders();
    std::vector<fs::path> copies;
    const auto& items = xml_->specialtyItems();
    // Copies are named after the item's index, so a skipped item leaves a gap in the numbering
    // rather than shifting later ones.
    for (int i = 0; i < items.count(); ++i) {
      const std::string name = items.item(i).getText(qtzyxm::FileName);
      if (!plainFileName(name)) continue;
      const fs::path copy = env_.production.pdfFolder() / fmt::format("{}.PDF", i);
      if (copyFile(env_.app.folders.workDir / name, copy)) copies.push_back(copy);
    }
    // A single copy is taken as the joined file as it is; with no copy at all ok stays true and no
    // target exists.
    if (copies.size() == 1) {
      ok = copyFile(copies.front(), target);
    } else if (copies.size() > 1) {
      try {
        mergePdfs(copies, target);
      } catch (const VarnokError&) {
        ok = false;
      }
    }
    if (!ok) {
      fs::remove(target, ec);
      env_.ui.info("合并其他专业项目报表失败，请重试！", "提示");
    }
  }
  if (show && env_.viewer) {
    // The viewer's last argument is 2 for printing and 1 otherwise.
    if (fs::exists(target, ec)) showPdfModal(*env_.viewer, target, mode == ReportMode::Print ? 2 : 1);
    else env_.ui.info("PDF文件不存在，无法浏览打印！", "提示");
  }
  // Scratch copies are cleared whether or not the join worked.
  env_.production.clearScratch();
  return ok;
}

std::vector<OutlineEntry> TPrintReport::outlineOf(const std::vector<AssembledDocument>& documents,
                                                  const std::vector<std::string>& nodeNames) {
  std::vector<OutlineEntry> roots;
  // Pages are counted from 1; each document starts at the page after the previous ones.
  int page = 1;
  int openNode = kRootNode - 1;  // no sub-project bookmark open yet
  for (const auto& d : documents) {
    if (d.underNode) {
      // Consecutive documents of the same sub-project share one parent bookmark; e.g. root A (3
      // pages), then node 0's B (2) and C (1), give A at 1 and a node-0 parent at 4 holding B at 4
      // and C at 6.
      if (d.node != openNode) {
        roots.push_back({nodeNames.at(static_cast<size_t>(d.node)), page, {}});
        openNode = d.node;
      }
      roots.back().children.push_back({d.title, page, {}});
    } else {
      roots.push_back({d.title, page, {}});
      // A root document closes the group, so later documents of the same node open a new parent.
      openNode = kRootNode - 1;
    }
    page += d.pages;
  }
  return roots;
}

fs::path TPrintReport::assemble(const fs::path& documentPath) {
  const fs::path output = env_.app.folders.projectDir / (documentPath.stem().string() + ".PDF");
  documents_.clear();
  bool ok = false;
  try {
    ok = assembleInto(output);
  } catch (const VarnokError& e) {
    env_.ui.warn(e.what(), "错误");
  }
  env_.ui.progressClose();
  env_.production.clearScratch();
  // An empty path tells the caller nothing was written.
  return ok ? output : fs::path();
}

bool TPrintReport::assembleInto(const fs::path& output) {
  const AppContext& app = env_.app;
  for (const fs::path& p : removeAbandonedParts(output))
    env_.ui.info(kAbandonedPartRemoved + p.filename().string(), "提示");
  env_.production.reset();
  // Rebuilt without showing it, so the other-specialty file joined below belongs to this project.
  buildOtherSpecialtyPdf(false, ReportMode::VirtualPrint);
  env_.production.ensureFolders();
  std::error_code ec;
  fs::create_directories(app.folders.projectDir, ec);

  const bool tenderMode = tender();
  int total = 3;
  // The total is only the progress bar's range; the loop below advances one step per listed
  // report.
  for (int node = kRootNode; node < nodeCount(); ++node) {
    focusNode(node);
    for (const auto& e : tenderMode ? tenderList_ : bidList_)
      if (tenderMode || e.name != kOtherSpecialtyReport) ++total;
  }
  env_.ui.progressCreate("正在生成PDF...");
  env_.ui.progressStart(total);
  int step = 0;

  // Where each produced file came from, in production order.
  struct Produced {
    std::string title;
    int node;
    bool underNode;
  };
  std::vector<Produced> produced;
  auto addCopy = [&](const std::string& fileName) {
    const fs::path source = app.folders.projectDir / fileName;
    // A missing optional file is skipped silently, but one that exists and fails to copy ends the
    // assembly.
    if (!fs::exists(source, ec)) return;
    const fs::path target = env_.production.exportNext();
    if (!copyFile(source, target)) throw VarnokError(fmt::format("无法复制 {}", source.string()));
    produced.push_back({fileName, kRootNode, false});
  };

  if (app.settings.BZSM) addCopy(tenderMode ? "招标说明.pdf" : "投标说明.pdf");
  int reports = 0;
  bool appendixAdded = false;
  for (int node = kRootNode; node < nodeCount(); ++node) {
    focusNode(node);
    const auto list = tenderMode ? tenderList_ : bidList_;
    for (const auto& e : list) {
      if (!tenderMode && e.name == kOtherSpecialtyReport) continue;
      env_.ui.progressSetCaption("正在生成【" + e.name + "】");
      env_.ui.progressSetPosition(++step);
      const size_t before = env_.production.files().size();
      try {
        runByName(e.name, tenderMode, ReportMode::VirtualPrint, 2);
      } catch (const VarnokError&) {
        // a form that cannot be printed is left out; the document goes on with the next
      } catch (const std::exception&) {
      }
      // A report counts as produced only if the production folder gained files, so failed forms
      // get neither a bookmark nor a page count.
      if (env_.production.files().size() > before) {
        produced.push_back({e.name, node, node != kRootNode});
        ++reports;
      }
      // The appendix goes in once, right after the second produced report.
      if (reports == 2 && !appendixAdded && app.settings.TBHFL) {
        appendixAdded = true;
        addCopy("投标函附录.pdf");
      }
    }
  }

  env_.ui.progressSetCaption("正在合并PDF文件，请不要进行其他操作...");
  const std::vector<fs::path> files = env_.production.files();
  // Everything is built beside the output under a temporary name and only renamed at the end, so a
  // failure never leaves a half-written document where the PDF should be.
  const fs::path work = partialName(output);
  struct Drop {
    fs::path p;
    ~Drop() {
      std::error_code e;
      fs::remove(p, e);
    }
  } dropWork{work};
  if (files.empty()) {
    env_.ui.warn("合并PDF失败，请重试！", "错误");
    return false;
  }
  // One join written once with its outline and information: the document is not read back and
  // rewritten for each, and the page counts come from the join itself.
  JoinedPdf joined;
  std::vector<int> pageCounts;
  try {
    // append returns each file's page count, taken in file order to match the produced entries.
    for (const fs::path& f : files) pageCounts.push_back(joined.append(f));
  } catch (const VarnokError&) {
    env_.ui.warn("合并PDF失败，请重试！", "错误");
    return false;
  }

  env_.ui.progressSetCaption("正在添加书签...");
  std::vector<std::string> nodeNames;
  for (TSPrjData* s : subProjects_) nodeNames.push_back(s->name());
  for (size_t i = 0; i < produced.size(); ++i)
    documents_.push_back({produced[i].title, produced[i].node, produced[i].underNode, pageCounts[i]});

  const fs::path other = app.folders.projectDir / "OtherPrj.PDF";
  if (fs::exists(other, ec)) {
    env_.ui.progressSetCaption("正在继续合并PDF文件，请不要进行其他操作...");
    const fs::path second = env_.production.pdfFolder() / "OtherPrj.pdf";
    if (!copyFile(other, second)) {
      env_.ui.warn("合并PDF失败，请重试！", "错误");
      return false;
    }
    try {
      // In tender mode with the explanation setting on, the project name is stamped on the
      // other-specialty pages before they are appended; these pages get no bookmark.
      if (tenderMode && app.settings.BZSM) env_.device.stampText(second, window_ ? window_->GetProjectName() : "");
      joined.append(second);
    } catch (const VarnokError&) {
      env_.ui.warn("合并PDF失败，请重试！", "错误");
      return false;
    }
  }

  try {
    joined.setOutline(outlineOf(documents_, nodeNames));
  } catch (const VarnokError&) {
    // Rethrown with its own message, which assemble shows as a warning.
    throw VarnokError("PDF文件添加书签出现异常");
  }
  const std::string projectName = window_ ? window_->GetProjectName() : std::string();
  // The author is the bidder's name in bid mode, otherwise or when empty the company name from the
  // project attributes.
  std::string author = !tenderMode && window_ ? window_->GetBidderName() : std::string();
  if (author.empty() && app.prjAttri) author = app.prjAttri->CompanyName;
  joined.setInfo(projectName.empty() ? output.stem().string() : projectName, author, documentDate_);
  try {
    joined.write(work);
  } catch (const VarnokError&) {
    env_.ui.warn("合并PDF失败，请重试！", "错误");
    return false;
  }
  // The journal entry is written before the rename replaces any existing output.
  journalBeforeReplace(output);
  faultPoint("rename");
  fs::rename(work, output, ec);
  if (ec) throw VarnokError(fmt::format("无法写入 {}", output.string()));
  env_.ui.progressSetCaption("PDF生成完成");
  return true;
}

}  // namespace varnok::reports
