#include "window/document_preflight.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "calc/calculator.h"
#include "checks/check_manager.h"
#include "data/project_xml.h"
#include "data/records.h"
#include "data/sub_project.h"
#include "package/archive.h"
#include "package/attribute_file.h"
#include "package/bus_conf.h"
#include "package/extracted_file.h"
#include "package/working_folder.h"
#include "reports/pdf_tools.h"
#include "shell/archive_passwords.h"
#include "shell/dialog_rules.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"
#include "shell/scratch_folder.h"
#include "shell/silent_ui.h"
#include "shell/text_util.h"
#include "window/edit_rights.h"
#include "window/headless_child.h"

extern char** environ;

namespace varnok {
namespace fs = std::filesystem;
namespace {

// The pages of the summary forms, where every total is printed: from each outline entry naming
// one to the page before the entry that follows it. Empty when the outline has none.
std::vector<int> summaryPages(const reports::PdfDocument& pdf) {
  std::vector<reports::OutlineEntry> flat;
  const std::function<void(const std::vector<reports::OutlineEntry>&)> walk = [&](const auto& entries) {
    for (const auto& e : entries) {
      flat.push_back(e);
      walk(e.children);
    }
  };
  walk(pdf.outline());
  std::stable_sort(flat.begin(), flat.end(), [](const auto& a, const auto& b) { return a.page < b.page; });
  std::set<int> pages;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const std::string& title = flat[i].title;
    if (flat[i].page < 1 || (title.find("工程量清单计价汇总表") == std::string::npos &&
                             title.find("工程量清单汇总表") == std::string::npos && title.find("投标总价") == std::string::npos))
      continue;
    int last = pdf.pageCount();
    for (std::size_t k = i + 1; k < flat.size(); ++k)
      if (flat[k].page > flat[i].page) {
        last = flat[k].page - 1;
        break;
      }
    for (int p = flat[i].page; p <= std::max(flat[i].page, last); ++p) pages.insert(p);
  }
  return {pages.begin(), pages.end()};
}

// The text the totals are looked for in: the summary forms' pages, written apart and read without
// the thousands of pages of the bills; the whole text when the outline names none of them (or the
// PDF cannot be read that way). The PDF is parsed where it lies in memory; file gives it as a file
// for the whole text.
std::string summaryText(const std::string& bytes, const fs::path& name, const std::function<fs::path()>& file,
                        const fs::path& scratch) {
  const fs::path pages = scratch / "summary.pdf";
  try {
    const reports::PdfDocument document(bytes, name);
    const auto wanted = summaryPages(document);
    if (wanted.empty()) return pdfTextOf(file());
    document.writePages(wanted, pages);
  } catch (const reports::PdfToolError&) {
    return pdfTextOf(file());
  }
  return pdfTextOf(pages);
}

// A packaged project opened read-only for the look: its project data and sub-projects, and the
// project-window answers the checks ask for.
class PackagedProject : public HeadlessChild, public SubProjectHost {
 public:
  // tables: the table files' bytes by name, when the package was read into memory.
  explicit PackagedProject(fs::path folder, const TableImageFn& tables = {})
      : folder_(std::move(folder)), xml_(folder_ / kProjectXmlName) {
    xml_.loadAll();
    subProjects_ = openSubProjects(*this, GetProjectName(), tables);
  }
  fs::path workDir() const override { return folder_; }
  std::string defaultSubProjectName() const override { return "单项工程"; }
  std::string GetConstructionArea() override { return rate("施工地区"); }
  std::string GetProjectCategory() override { return rate("工程类别"); }
  std::string GetProjectNature() override { return rate("工程性质"); }
  std::string GetBidderName() override { return basicInfo("JBXX_TB_TBR"); }
  std::string GetProjectName() override { return basicInfo("JBXX_GCSX_GCMC"); }

  std::string basicInfo(const std::string& variable) const {
    const auto& info = xml_.basicInfo();
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Variable) == variable) return info.item(i).getText(jbxx::Content);
    return {};
  }
  std::string projectGuid() const { return IniFile(folder_ / "Info.ini").readString("Guid", "Guid"); }
  TVnXmlDataBase& xml() { return xml_; }
  std::vector<std::unique_ptr<TSPrjData>>& subProjects() { return subProjects_; }

 private:
  std::string rate(const char* key) const { return IniFile(folder_ / "FLSZ.ini").readString("费率设置", key); }
  fs::path folder_;
  TVnXmlDataBase xml_;
  std::vector<std::unique_ptr<TSPrjData>> subProjects_;
};

// The total of a sub-project's summary: its row with the variable YSST_GCHZ_HJ.
std::optional<double> subProjectTotal(const TVnDataBase& db) {
  const TDataList& summary = db.list(TableId::GCHZ);
  for (int i = 0; i < summary.count(); ++i)
    if (summary.item(i).rawText(oounit::Variable) == "YSST_GCHZ_HJ") {
      const double v = summary.item(i).getDouble(oounit::Total);
      return v == kNotSetDouble ? 0.0 : v;
    }
  return std::nullopt;
}

// Every number printed in a text, thousands separators dropped.
std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> out;
  for (std::size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::string digits;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',' || text[i] == '.')) {
      if (text[i] != ',') digits += text[i];
      ++i;
    }
    while (!digits.empty() && digits.back() == '.') digits.pop_back();
    if (digits.find('.') != digits.rfind('.')) continue;
    out.push_back(std::strtod(digits.c_str(), nullptr));
  }
  return out;
}

bool sameAmount(double a, double b) { return std::fabs(a - b) < 0.005; }

std::string amount(double v) { return fmt::format("{:.2f}", v); }

// Opens a package into its own folder; the failure says why.
std::optional<std::string> unpackInto(const fs::path& archive, const fs::path& folder, const std::string& password) {
  std::string error;
  if (unpackPackage(archive, folder, password, &error)) return std::nullopt;
  return error.empty() ? std::string("压缩文件中没有文件") : error;
}

// A file of the private folder: nothing else reads it, so it needs no flush.
void writeScratchFile(const fs::path& file, const std::string& bytes) {
  ExtractedFile out(file, 0600);
  out.write(bytes.data(), bytes.size());
  out.commit();
}

// Reads every file of the document into files, with the checks and failure texts of unpacking it;
// the failure says why.
std::optional<std::string> readDocument(const fs::path& document, const std::string& password,
                                        std::map<std::string, std::string>& files) {
  try {
    const ZipReader reader(document);
    UnpackOptions options;
    options.password = password;
    const auto result = readArchiveInto(reader, options, files);
    if (result.ok) return std::nullopt;
    return result.error.empty() ? std::string("压缩文件中没有文件") : result.error;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// A package read into memory, laid out for the look: every file but the table files is written
// into folder; the table files stay in the archive and are read one at a time, into one buffer,
// as the sub-projects load (a table file may be hundreds of megabytes).
struct PackageInMemory {
  std::optional<ZipReader> reader;
  std::map<std::string, int> tables;  // entry index by file name
  std::string buffer;

  const std::string& table(const std::string& name) {
    const auto found = tables.find(name);
    if (found == tables.end()) throw VarnokError("工程文件中没有单项工程的表文件：" + name);
    buffer.clear();
    buffer.reserve(std::min<std::size_t>(reader->entries()[static_cast<std::size_t>(found->second)].size, 1u << 30));
    reader->read(found->second, "", [this](const char* d, std::size_t n) { buffer.append(d, n); });
    return buffer;
  }
};

std::optional<std::string> readPackage(const std::string& bytes, const fs::path& folder, PackageInMemory& package) {
  try {
    const ZipReader& reader = package.reader.emplace(ZipReader::fromMemory(bytes));
    const auto result = readEntries(reader, {}, [&](int index, const std::string& path) {
      const fs::path file = folder / fs::path(path);
      if (reader.entries()[static_cast<std::size_t>(index)].isFolder()) return;
      if (path.find('/') == std::string::npos && file.extension() == ".dat") {
        package.tables[path] = index;
        return;
      }
      fs::create_directories(file.parent_path());
      writeScratchFile(file, reader.read(index, ""));
    });
    if (!result.ok) return result.error.empty() ? std::string("压缩文件中没有文件") : result.error;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// The tender's package: the file itself, or the package a tender document names.
std::optional<fs::path> tenderPackage(const AppContext& ctx, const fs::path& tender, const fs::path& scratch,
                                      std::string& why) {
  const fs::path folder = scratch / "tender";
  std::string ext = tender.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".qx") return tender;
  if (auto e = unpackInto(tender, folder, documentPassword(ctx.folders.exeDir))) {
    why = "招标文件无法打开：" + *e;
    return std::nullopt;
  }
  const auto files = deliveredFiles(folder / kBusConfName);
  if (files.package.empty() || !isRegularFile(folder / files.package)) {
    why = "招标文件中没有工程文件";
    return std::nullopt;
  }
  return folder / files.package;
}

constexpr TableId kBillTables[] = {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM};

void compareWithTender(const AppContext& ctx, PackagedProject& bid, const fs::path& tenderFile,
                       const fs::path& scratch, PreflightPoint& point) {
  std::string why;
  const auto package = tenderPackage(ctx, tenderFile, scratch, why);
  const fs::path folder = scratch / "tender-package";
  if (package) {
    if (auto e = unpackInto(*package, folder, "")) why = "招标工程文件无法打开：" + *e;
  }
  if (!why.empty()) {
    point.details.push_back(why);
    return;
  }
  PackagedProject tender(folder);
  bool ok = true;
  const auto fail = [&](std::string line) {
    ok = false;
    point.details.push_back(std::move(line));
  };
  if (tender.projectGuid() != bid.projectGuid())
    fail(fmt::format("工程标识不同：投标 {}，招标 {}", bid.projectGuid(), tender.projectGuid()));
  std::map<std::string, TSPrjData*> tenderByGuid;
  for (auto& s : tender.subProjects()) tenderByGuid[s->guid()] = s.get();
  const EditMode bidSide{false, false};
  for (auto& s : bid.subProjects()) {
    const auto found = tenderByGuid.find(s->guid());
    if (found == tenderByGuid.end()) {
      fail(fmt::format("单项工程[{}]不在招标文件中", s->name()));
      continue;
    }
    TSPrjData& t = *found->second;
    if (t.billGuid() != s->billGuid())
      fail(fmt::format("单项工程[{}]的清单标识不同：投标 {}，招标 {}", s->name(), s->billGuid(), t.billGuid()));
    for (const TableId table : kBillTables) {
      std::map<std::string, const TDataItem*> bidRows;
      const TDataList& bl = s->database().list(table);
      for (int i = 0; i < bl.count(); ++i) bidRows[guidToString(bl.item(i).uid())] = &bl.item(i);
      const TDataList& tl = t.database().list(table);
      for (int i = 0; i < tl.count(); ++i) {
        const TDataItem& row = tl.item(i);
        if (mayEditRow(row.flaglock(), bidSide)) continue;
        const auto b = bidRows.find(guidToString(row.uid()));
        const std::string where = fmt::format("单项工程[{}]清单第{}行[{}]", s->name(), i + 1, row.getText(fbfx::Code));
        if (b == bidRows.end()) {
          fail(where + "在投标中缺失");
          continue;
        }
        for (const FieldDef* f : {&fbfx::Code, &fbfx::Name, &fbfx::Unit})
          if (b->second->getText(*f) != row.getText(*f))
            fail(fmt::format("{}的{}不同：投标 {}，招标 {}", where, f->name, b->second->getText(*f), row.getText(*f)));
        if (b->second->getDouble(fbfx::Quantity) != row.getDouble(fbfx::Quantity))
          fail(fmt::format("{}的数量不同：投标 {}，招标 {}", where, formatGeneral(b->second->getDouble(fbfx::Quantity)),
                           formatGeneral(row.getDouble(fbfx::Quantity))));
      }
    }
  }
  if (ok) point.details.push_back(fmt::format("{}个单项工程与招标文件一致", bid.subProjects().size()));
  point.passed = ok;
}

// Both modes' rules over the sub-projects as they were loaded for the other points: each run works
// on a copy in memory, so the package is neither read again nor written. As in the check window,
// the declared total counts from the basic-information run only, every other rule from the
// sub-project runs only; the declared total reads nothing but the basic information and the
// sub-projects' summaries, so that run's copy holds the project's basic information alone.
void runChecks(const AppContext& ctx, PackagedProject& project, const fs::path& folder, PreflightPoint& point) {
  SilentUi ui;
  auto calculator = TCalculatorManger::withStandardModules();
  TCheckManger manager(ctx.folders.exeDir, folder, ctx.setInfo.IsTender, ui, *calculator);
  const auto list = subProjectListOf(project.subProjects());
  const TVnDataBase noTables(folder / "basic-information", TVnDataBase::InMemory{});
  bool ok = true;
  const auto run = [&](int mode, const char* caption, const std::string& where, const TVnDataBase& tables,
                       const TDataList* basicInfo) {
    if (!manager.RunOver(mode, tables, basicInfo, {}, &project, list)) {
      point.details.push_back(fmt::format("{}无法运行（缺少规则文件）", caption));
      return false;
    }
    std::vector<const TCheckResult*> found;
    for (const auto& entry : manager.Results())
      if (countsInBasicInfoRun(entry.result->CheckType) == (basicInfo != nullptr)) found.push_back(entry.result.get());
    if (!found.empty()) {
      ok = false;
      std::string line = fmt::format("{}{}发现{}个问题", where, caption, found.size());
      for (std::size_t k = 0; k < found.size() && k < 3; ++k)
        line += fmt::format("；{} {} 填报值{} 计算值{}", found[k]->CheckType, found[k]->Name, found[k]->Value, found[k]->CalValue);
      point.details.push_back(line);
    }
    return true;
  };
  const std::pair<int, const char*> modes[] = {{1, "规范性检查"}, {0, "计算性检查"}};
  for (const auto& [mode, caption] : modes) {
    bool ran = run(mode, caption, "基本信息", noTables, &project.xml().basicInfo());
    for (std::size_t i = 0; ran && i < list.size(); ++i)
      ran = run(mode, caption, fmt::format("单项工程[{}]", list[i].name), project.subProjects()[i]->database(), nullptr);
    if (!ran) {
      ok = false;
      break;
    }
  }
  if (ok) point.details.push_back("规范性检查和计算性检查均未发现问题");
  point.passed = ok;
}

}  // namespace

bool PreflightReport::passed() const {
  if (points.empty()) return false;
  for (const auto& p : points)
    if (!p.passed) return false;
  return true;
}

std::string pdfTextOf(const fs::path& pdf, int firstPage, int lastPage) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw VarnokError("无法读取PDF文字");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string file = pdf.string();
  char prog[] = "pdftotext", enc[] = "-enc", utf8[] = "UTF-8", dash[] = "-", f[] = "-f", l[] = "-l";
  std::string first = std::to_string(firstPage), last = std::to_string(lastPage);
  char* whole[] = {prog, enc, utf8, file.data(), dash, nullptr};
  char* range[] = {prog, enc, utf8, f, first.data(), l, last.data(), file.data(), dash, nullptr};
  char** argv = firstPage > 0 ? range : whole;
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "pdftotext", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buf[65536];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(out[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  if (spawned != 0) throw VarnokError("无法读取PDF文字：没有pdftotext");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw VarnokError("无法读取PDF文字：" + pdf.filename().string());
  return text;
}

PreflightReport preflightDocument(const AppContext& ctx, const fs::path& document, const PreflightOptions& options) {
  PreflightReport report;
  ScratchFolder scratch("varnok-preflight");
  const bool bid = !ctx.setInfo.IsTender;

  // The document is read into memory, not unpacked: the look needs its files' bytes, not copies
  // of them on disk.
  PreflightPoint open{"标书文件可打开", false, {}};
  std::map<std::string, std::string> contents;
  const std::string password = documentPassword(ctx.folders.exeDir);
  if (!isRegularFile(document)) {
    open.details.push_back("文件不存在：" + document.string());
  } else if (auto e = readDocument(document, password, contents)) {
    open.details.push_back("无法打开：" + *e);
  } else {
    open.passed = true;
    open.details.push_back(document.filename().string());
  }
  report.points.push_back(open);
  if (!open.passed) return report;

  PreflightPoint named{"BusConf.xml所列文件齐全", false, {}};
  const auto busConf = contents.find(kBusConfName);
  DeliveredFiles files;
  if (busConf != contents.end()) {
    writeScratchFile(scratch.path() / kBusConfName, busConf->second);
    files = deliveredFiles(scratch.path() / kBusConfName);
  }
  const auto package = contents.find(files.package), pdf = contents.find(files.pdf);
  if (busConf == contents.end()) named.details.push_back("标书中没有BusConf.xml");
  if (files.package.empty() || package == contents.end()) named.details.push_back("工程文件(.QX)：" + (files.package.empty() ? std::string("未列出") : files.package + " 不在标书中"));
  if (files.pdf.empty() || pdf == contents.end()) named.details.push_back("标书PDF：" + (files.pdf.empty() ? std::string("未列出") : files.pdf + " 不在标书中"));
  named.passed = named.details.empty();
  if (named.passed) named.details.push_back(files.package + "，" + files.pdf);
  report.points.push_back(named);
  if (!named.passed) return report;
  // The PDF as a file, written only when something reads it whole.
  std::optional<fs::path> pdfFile;
  const auto pdfPath = [&]() -> fs::path {
    if (!pdfFile) {
      fs::create_directories(scratch.path() / "document");
      writeScratchFile(scratch.path() / "document" / files.pdf, pdf->second);
      pdfFile = scratch.path() / "document" / files.pdf;
    }
    return *pdfFile;
  };
  // The summary pages' text is independent of the package: read beside it. The thread only
  // touches the PDF and its own files; its result (or exception) is taken at the totals.
  std::future<std::string> summary;
  if (!options.pdfText)
    summary = std::async(std::launch::async, [&] { return summaryText(pdf->second, files.pdf, pdfPath, scratch.path()); });

  PreflightPoint opens{"工程文件可打开且版本相符", false, {}};
  const fs::path project = scratch.path() / "package";
  TPrjAttri attri;
  PackageInMemory tables;
  if (auto e = readPackage(package->second, project, tables)) {
    opens.details.push_back("工程文件无法打开：" + *e);
  } else if (!readAttributeFile(project / kAttributeFileName, attri)) {
    opens.details.push_back("工程文件中没有可读的ATemp.arr");
  } else {
    const auto program = readVersionRecord(ctx.folders.exeDir);
    const auto packaged = readVersionRecord(project);
    const auto match = compareVersions(program, packaged);
    opens.passed = match != VersionMatch::Incompatible;
    opens.details.push_back(fmt::format("程序版本 {}，工程版本 {}", program.versionNo, packaged.versionNo));
  }
  report.points.push_back(opens);
  if (!opens.passed) return report;

  std::unique_ptr<PackagedProject> opened2;
  try {
    opened2 = std::make_unique<PackagedProject>(project, [&tables](const std::string& name) -> const std::string& {
      return tables.table(name);
    });
  } catch (const std::exception& e) {
    report.points.push_back({"工程数据可读", false, {e.what()}});
    return report;
  }
  PackagedProject& packaged = *opened2;
  PreflightPoint totals{"金额一致", true, {}};
  std::string text;
  try {
    text = options.pdfText ? options.pdfText(pdfPath()) : summary.get();
  } catch (const std::exception& e) {
    totals.passed = false;
    totals.details.push_back(e.what());
  }
  auto printed = numbersIn(text);
  // A total the summary forms do not show is looked for in the whole document before it fails.
  const bool allShown = std::all_of(packaged.subProjects().begin(), packaged.subProjects().end(), [&](const auto& s) {
    const auto total = subProjectTotal(s->database());
    return !total || std::any_of(printed.begin(), printed.end(), [&](double v) { return sameAmount(v, *total); });
  });
  if (!allShown && !options.pdfText && totals.passed) {
    try {
      printed = numbersIn(pdfTextOf(pdfPath()));
    } catch (const std::exception& e) {
      totals.passed = false;
      totals.details.push_back(e.what());
    }
  }
  double sum = 0;
  for (auto& s : packaged.subProjects()) {
    const auto total = subProjectTotal(s->database());
    if (!total) {
      totals.passed = false;
      totals.details.push_back(fmt::format("单项工程[{}]的工程汇总中没有合计行", s->name()));
      continue;
    }
    sum += *total;
    const bool inPdf = std::any_of(printed.begin(), printed.end(), [&](double v) { return sameAmount(v, *total); });
    if (!inPdf) totals.passed = false;
    totals.details.push_back(fmt::format("单项工程[{}]合计 {}，PDF中{}", s->name(), amount(*total), inPdf ? "有此金额" : "没有此金额"));
  }
  if (bid) {
    const std::string stated = packaged.basicInfo("YSST_GCHZ_HJ");
    const auto value = tryParseDecimal(stated);
    const bool same = value && sameAmount(*value, sum);
    if (!same) totals.passed = false;
    totals.details.push_back(fmt::format("投标总价 {}，各单项工程合计 {}", stated.empty() ? "(空)" : stated, amount(sum)));
  }
  report.points.push_back(totals);

  if (bid && !options.tender.empty()) {
    PreflightPoint same{"与招标文件一致", false, {}};
    compareWithTender(ctx, packaged, options.tender, scratch.path(), same);
    report.points.push_back(same);
  }
  if (options.runChecks) {
    PreflightPoint checks{"工程检查通过", false, {}};
    try {
      runChecks(ctx, packaged, project, checks);
    } catch (const std::exception& e) {
      checks.passed = false;
      checks.details.push_back(std::string("检查出错：") + e.what());
    }
    report.points.push_back(checks);
  }
  return report;
}

std::string preflightText(const PreflightReport& report) {
  std::string out;
  for (const auto& p : report.points) {
    out += fmt::format("[{}] {}\n", p.passed ? "通过" : "未通过", p.name);
    for (const auto& d : p.details) out += "    " + d + "\n";
  }
  out += report.passed() ? "预检通过\n" : "预检未通过\n";
  return out;
}

std::string preflightJson(const PreflightReport& report) {
  std::string out = fmt::format("{{\"passed\":{},\"points\":[", report.passed() ? "true" : "false");
  for (std::size_t i = 0; i < report.points.size(); ++i) {
    const auto& p = report.points[i];
    out += fmt::format("{}{{\"name\":{},\"passed\":{},\"details\":[", i ? "," : "", jsonQuote(p.name),
                       p.passed ? "true" : "false");
    // Appended in two steps: literal + temporary makes GCC 12 warn (-Wrestrict) at -O2.
    for (std::size_t k = 0; k < p.details.size(); ++k) {
      if (k) out += ",";
      out += jsonQuote(p.details[k]);
    }
    out += "]}";
  }
  return out + "]}\n";
}

}  // namespace varnok
