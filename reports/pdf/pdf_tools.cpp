/*
 * Reads, merges, splits, bookmarks, stamps and re-dates PDF files with qpdf, turning every library
 * exception into a PdfToolError that names the file. Each change opens the file with open(), edits
 * the object tree in memory and ends in writeSafely(), which writes a temporary file beside the
 * target and renames it over the target. JoinedPdf gathers pages from several inputs into one
 * empty document, optionally gives it an outline and document information, and writes it once.
 * PdfDocument keeps one parsed file and its page list for page counting, outline reading and page
 * extraction. BookmarkEditor collects flat entries and turns them into an OutlineEntry tree.
 */
#include "reports/pdf_tools.h"
#include "shell/fault_point.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>

namespace varnok::reports {

namespace fs = std::filesystem;

namespace {

// Checks existence first so a missing file gets its own message instead of a parser error;
// warnings are suppressed so only failures that throw reach the caller.
std::unique_ptr<QPDF> open(const fs::path& file) {
  if (!fs::exists(file)) throw PdfToolError(fmt::format("PDF文件{}不存在！", file.string()));
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    pdf->processFile(file.string().c_str());
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法读取 PDF 文件 {}：{}", file.string(), e.what()));
  }
  return pdf;
}

// Writes through a temporary file beside the target, so a failure never leaves half a file.
void writeSafely(QPDF& pdf, const fs::path& target, const std::function<void(QPDFWriter&)>& setup = {}) {
  // Named as the sweep of leftovers knows it, so that a killed write leaves nothing for good.
  const fs::path tmp = partialName(target);
  // Every path out of this function either renames the temporary over the target or removes it.
  const std::string tmpName = tmp.string();  // the writer keeps the pointer until write()
  try {
    QPDFWriter w(pdf, tmpName.c_str());
    if (setup) setup(w);
    w.write();
  } catch (const std::exception& e) {
    // Removal errors are ignored so the write error stays the one reported.
    std::error_code ec;
    fs::remove(tmp, ec);
    throw PdfToolError(fmt::format("无法写入 PDF 文件 {}：{}", target.string(), e.what()));
  }
  std::error_code ec;
  // Called only once the temporary is complete and before the rename, so it never runs for a write
  // that failed.
  journalBeforeReplace(target);
  faultPoint("rename");
  fs::rename(tmp, target, ec);
  // On a failed rename the target is left as it was and the finished temporary is deleted.
  if (ec) {
    fs::remove(tmp, ec);
    throw PdfToolError(fmt::format("无法写入 PDF 文件 {}", target.string()));
  }
}

}  // namespace

int pdfPageCount(const fs::path& file) { return PdfDocument(file).pageCount(); }

// Holds the joined document together with the parsed inputs it copies pages from, and the input
// paths for the overwrite check and for error messages.
struct JoinedPdf::State {
  QPDF out;
  std::vector<std::unique_ptr<QPDF>> inputs;  // the inputs must outlive the writer
  std::vector<fs::path> files;
  // Set by setInfo(); makes write() derive the file ID from the content.
  bool deterministic = false;
};

// emptyPDF() gives a document with no pages for append() to fill.
JoinedPdf::JoinedPdf() : state_(std::make_unique<State>()) { state_->out.emptyPDF(); }
JoinedPdf::~JoinedPdf() = default;

// The input is kept in inputs before its pages are copied, so the copied pages can refer to it
// until write(). If open() throws, nothing is recorded.
int JoinedPdf::append(const fs::path& input) {
  state_->inputs.push_back(open(input));
  state_->files.push_back(input);
  try {
    QPDFPageDocumentHelper outPages(state_->out);
    const auto pages = QPDFPageDocumentHelper(*state_->inputs.back()).getAllPages();
    // false adds each page at the end, so pages stay in input order and files in append order.
    for (const auto& page : pages) outPages.addPage(page, false);
    return static_cast<int>(pages.size());
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法读取 PDF 文件 {}：{}", input.string(), e.what()));
  }
}

int JoinedPdf::pageCount() const {
  return static_cast<int>(QPDFPageDocumentHelper(state_->out).getAllPages().size());
}

// Refuses to write when nothing was appended, then refuses any output that is the same file as an
// input, because the joined pages still read from the inputs during the write.
void JoinedPdf::write(const fs::path& output) {
  if (state_->files.empty()) throw PdfToolError("没有要合并的 PDF 文件");
  std::error_code ec;
  // equivalent() fails with ec set and returns false when output does not exist yet, so a new
  // output file passes the check.
  for (const auto& in : state_->files)
    if (fs::equivalent(in, output, ec)) throw PdfToolError(fmt::format("合并结果不能覆盖输入文件 {}", in.string()));
  if (state_->deterministic)
    writeSafely(state_->out, output, [](QPDFWriter& w) { w.setDeterministicID(true); });
  else
    writeSafely(state_->out, output);
}

// Files are joined in the order given; an error on any input stops before anything is written.
void mergePdfs(const std::vector<fs::path>& inputs, const fs::path& output) {
  JoinedPdf joined;
  for (const auto& in : inputs) joined.append(in);
  joined.write(output);
}

namespace {

// Builds the outline items under parent; returns how many items the subtree shows.
int buildOutline(QPDF& pdf, QPDFObjectHandle parent, const std::vector<OutlineEntry>& entries,
                 const std::vector<QPDFPageObjectHelper>& pages) {
  // prev links each item to its sibling before it; it stays uninitialized for the first item,
  // which becomes the parent's /First instead.
  QPDFObjectHandle prev;
  int visible = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(e.title));
    item.replaceKey("/Parent", parent);
    // Out-of-range pages are clamped: in a 10-page document page 0 goes to page 1 and page 25 goes
    // to page 10. The caller guarantees pages is not empty.
    const int index = std::clamp(e.page, 1, static_cast<int>(pages.size())) - 1;
    QPDFPageObjectHelper page = pages[static_cast<size_t>(index)];
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    // The destination is the page, /XYZ, the left and top of its media box and a zoom of 0, which
    // in PDF keeps the viewer's zoom.
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(page.getObjectHandle());
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newReal(box.llx, 2));
    dest.appendItem(QPDFObjectHandle::newReal(box.ury, 2));
    dest.appendItem(QPDFObjectHandle::newInteger(0));
    item.replaceKey("/Dest", dest);
    if (i == 0) parent.replaceKey("/First", item);
    if (prev.isInitialized()) {
      prev.replaceKey("/Next", item);
      item.replaceKey("/Prev", prev);
    }
    // Overwritten on every pass, so it ends as the last sibling.
    parent.replaceKey("/Last", item);
    int below = 0;
    if (!e.children.empty()) {
      below = buildOutline(pdf, item, e.children, pages);
      // A positive /Count marks the item as open, with all its descendants visible; an item with
      // one child that has two children gets 3.
      item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
    }
    // Each item counts itself plus its visible descendants, which is what the parent's /Count
    // needs.
    visible += 1 + below;
    prev = item;
  }
  return visible;
}

// pageOf: a page object's 1-based number in the document.
void readItems(std::vector<QPDFOutlineObjectHelper> items, std::vector<OutlineEntry>& out,
               const std::map<QPDFObjGen, int>& pageOf, int depth) {
  // Levels deeper than 64 are dropped silently, which bounds recursion on deeply nested or looping
  // outline trees.
  if (depth > 64) return;
  for (auto& item : items) {
    OutlineEntry e;
    e.title = item.getTitle();
    const auto found = pageOf.find(item.getDestPage().getObjGen());
    // A destination that is not one of the document's pages, or that is missing, gives page 0.
    e.page = found == pageOf.end() ? 0 : found->second;
    readItems(item.getKids(), e.children, pageOf, depth + 1);
    out.push_back(std::move(e));
  }
}

}  // namespace

namespace {
// Replaces the outline of pdf; file names it in messages.
void replaceOutline(QPDF& pdf, const std::vector<OutlineEntry>& outline, const fs::path& file) {
  try {
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Checked first because buildOutline() needs at least one page to clamp destinations to.
    if (pages.empty()) throw PdfToolError(fmt::format("PDF 文件 {} 没有页面", file.string()));
    QPDFObjectHandle root = pdf.getRoot();
    if (outline.empty()) {
      // An empty outline removes the bookmarks altogether instead of writing an empty outline
      // dictionary.
      root.removeKey("/Outlines");
    } else {
      QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
      const int count = buildOutline(pdf, outlines, outline, pages);
      outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
      root.replaceKey("/Outlines", outlines);
      // Viewers open the document with the bookmark panel shown.
      root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    }
  } catch (const PdfToolError&) {
    // Passed on as it is so the no-pages message is not wrapped in the generic one.
    throw;
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法编辑 PDF 文件 {} 的书签：{}", file.string(), e.what()));
  }
}
}  // namespace

void writeOutline(const fs::path& file, const std::vector<OutlineEntry>& outline) {
  auto pdf = open(file);
  replaceOutline(*pdf, outline, file);
  writeSafely(*pdf, file);
}

void JoinedPdf::setOutline(const std::vector<OutlineEntry>& outline) {
  // With no appended files yet, error messages name an empty path.
  replaceOutline(state_->out, outline, state_->files.empty() ? fs::path() : state_->files.front());
}

std::vector<OutlineEntry> readOutline(const fs::path& file) { return PdfDocument(file).outline(); }

// Holds a parsed document and its pages in order; pages[i] is page i + 1.
struct PdfDocument::State {
  fs::path file;
  std::string bytes;  // of a document read from memory; QPDF reads them where they lie
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFPageObjectHelper> pages;

  void readPages() {
    try {
      pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const std::exception& e) {
      throw PdfToolError(fmt::format("无法读取 PDF 文件 {}：{}", file.string(), e.what()));
    }
  }
};

PdfDocument::PdfDocument(const fs::path& file) : state_(std::make_unique<State>()) {
  state_->file = file;
  state_->pdf = open(file);
  state_->readPages();
}

// The bytes are moved into the state before parsing so the buffer QPDF reads from lives as long as
// the document.
PdfDocument::PdfDocument(std::string bytes, const fs::path& name) : state_(std::make_unique<State>()) {
  state_->file = name;
  state_->bytes = std::move(bytes);
  state_->pdf = std::make_unique<QPDF>();
  state_->pdf->setSuppressWarnings(true);
  try {
    state_->pdf->processMemoryFile(name.string().c_str(), state_->bytes.data(), state_->bytes.size());
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法读取 PDF 文件 {}：{}", name.string(), e.what()));
  }
  state_->readPages();
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount() const { return static_cast<int>(state_->pages.size()); }

std::vector<OutlineEntry> PdfDocument::outline() const {
  std::vector<OutlineEntry> out;
  try {
    // Maps each page object to its 1-based number, so the third page maps to 3, letting readItems
    // turn destinations into page numbers.
    std::map<QPDFObjGen, int> pageOf;
    int number = 0;
    for (const auto& page : state_->pages) pageOf.emplace(page.getObjectHandle().getObjGen(), ++number);
    QPDFOutlineDocumentHelper helper(*state_->pdf);
    readItems(helper.getTopLevelOutlines(), out, pageOf, 0);
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法读取 PDF 文件 {} 的书签：{}", state_->file.string(), e.what()));
  }
  return out;
}

// Builds a new empty document holding the chosen pages; they still refer to this document, which
// stays open through the write.
void PdfDocument::writePages(const std::vector<int>& pages, const fs::path& output) const {
  QPDF out;
  out.emptyPDF();
  try {
    QPDFPageDocumentHelper outPages(out);
    for (const int p : pages) {
      // Each number must lie in 1..pageCount(); in a 5-page document 0 or 6 throws, and nothing is
      // written.
      if (p < 1 || p > pageCount())
        throw PdfToolError(fmt::format("PDF 文件 {} 没有第 {} 页", state_->file.string(), p));
      outPages.addPage(state_->pages[static_cast<std::size_t>(p - 1)], false);
    }
  } catch (const PdfToolError&) {
    throw;
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法读取 PDF 文件 {}：{}", state_->file.string(), e.what()));
  }
  writeSafely(out, output);
}

void stampPdf(const fs::path& file, const fs::path& stamp) {
  auto pdf = open(file);
  auto stampPdf = open(stamp);
  try {
    auto stampPages = QPDFPageDocumentHelper(*stampPdf).getAllPages();
    if (stampPages.empty()) throw PdfToolError("水印文件没有页面");
    // The stamp's first page is turned into a form XObject and copied into this document once;
    // every page then refers to the same copy.
    QPDFObjectHandle form = pdf->copyForeignObject(stampPages.front().getFormXObjectForPage());
    for (auto& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
      // Asks for the resources with inheritance, so a page that inherits them from its page tree
      // gets its own copy before names are added.
      QPDFObjectHandle resources = page.getAttribute("/Resources", true);
      if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
      }
      if (!resources.getKey("/XObject").isDictionary()) resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
      QPDFObjectHandle xobjects = resources.getKey("/XObject");
      std::string name;
      // Takes the first /WatermarkN name the page does not use yet, so stamping a file twice adds
      // /Watermark1 beside /Watermark0.
      for (int i = 0;; ++i) {
        name = fmt::format("/Watermark{}", i);
        if (!xobjects.hasKey(name)) break;
      }
      xobjects.replaceKey(name, form);
      // Returns content that draws the form scaled to fit the page's media box; the last two flags
      // allow it to shrink and grow.
      const std::string placed = page.placeFormXObject(form, name, page.getMediaBox().getArrayAsRectangle(), false, true, true);
      // the page's own content is closed in q/Q so the stamp starts from a clean state
      page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "q\n"), true);
      page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "\nQ\nq\n" + placed + "\nQ\n"), false);
    }
  } catch (const PdfToolError&) {
    throw;
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法给 PDF 文件 {} 加水印：{}", file.string(), e.what()));
  }
  writeSafely(*pdf, file);
}

namespace {
// The document information dictionary, made when the file has none.
QPDFObjectHandle documentInfo(QPDF& pdf) {
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  // A missing /Info entry, or one that is not a dictionary, is replaced by a new indirect
  // dictionary.
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  return info;
}
}  // namespace

// Sets both dates to date and writes with an ID computed from the content, so rewriting equal
// documents gives equal bytes.
void makeDeterministic(const fs::path& file, const std::string& date) {
  auto pdf = open(file);
  try {
    QPDFObjectHandle info = documentInfo(*pdf);
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(date));
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法改写 PDF 文件 {}：{}", file.string(), e.what()));
  }
  writeSafely(*pdf, file, [](QPDFWriter& w) { w.setDeterministicID(true); });
}

namespace {
void replaceInfo(QPDF& pdf, const std::string& title, const std::string& author, const std::string& date,
                 const fs::path& file) {
  try {
    QPDFObjectHandle info = documentInfo(pdf);
    // Only trailer /ID is dropped here; setting the deterministic ID at write time makes the
    // writer create a new one.
    pdf.getTrailer().removeKey("/ID");  // an ID carried from an earlier write would differ from run to run
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
    // An empty date leaves any dates already in the file untouched.
    if (!date.empty()) {
      info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
      info.replaceKey("/ModDate", QPDFObjectHandle::newString(date));
    }
  } catch (const std::exception& e) {
    throw PdfToolError(fmt::format("无法改写 PDF 文件 {}：{}", file.string(), e.what()));
  }
}
}  // namespace

void setDocumentInfo(const fs::path& file, const std::string& title, const std::string& author,
                     const std::string& date) {
  auto pdf = open(file);
  replaceInfo(*pdf, title, author, date, file);
  writeSafely(*pdf, file, [](QPDFWriter& w) { w.setDeterministicID(true); });
}

void JoinedPdf::setInfo(const std::string& title, const std::string& author, const std::string& date) {
  replaceInfo(state_->out, title, author, date, state_->files.empty() ? fs::path() : state_->files.front());
  // Makes write() use an ID computed from the content, as setDocumentInfo does.
  state_->deterministic = true;
}

// Starts a new edit of file, dropping entries added before.
void BookmarkEditor::begin(const fs::path& file) {
  source_ = file;
  flat_.clear();
}

void BookmarkEditor::clear() { flat_.clear(); }

// Identifiers are 1-based positions in flat_, so the parent must be 0 or an entry already added;
// this keeps parents before their children.
int BookmarkEditor::add(const std::string& title, int parent, int page) {
  if (parent < 0 || parent > count()) throw PdfToolError(fmt::format("书签“{}”的上级 {} 不存在", title, parent));
  flat_.push_back({title, parent, page});
  return count();
}

// When saving to another file, the source is first copied over it, so the outline is always
// written into a copy of the source. The flat entries are then rebuilt as a tree.
void BookmarkEditor::save(const fs::path& file) {
  if (file != source_) {
    std::error_code ec;
    fs::copy_file(source_, file, fs::copy_options::overwrite_existing, ec);
    if (ec) throw PdfToolError(fmt::format("无法写入 PDF 文件 {}", file.string()));
  }
  // identifiers are 1-based positions; parents always come before their children
  std::vector<OutlineEntry> roots;
  // path[id] holds the child indices leading from roots to the entry with that identifier; path[0]
  // is empty for the top level. For A(0), B(1), C(0), D(2): A is roots[0] with path {0}, B is
  // under it with {0,0}, C is roots[1] with {1}, and D is reached through {0,0}.
  std::vector<std::vector<size_t>> path(flat_.size() + 1);
  for (size_t i = 0; i < flat_.size(); ++i) {
    const Flat& f = flat_[i];
    std::vector<size_t> p = path[static_cast<size_t>(f.parent)];
    // The level is found again from roots every time through indices, so vectors that grew and
    // moved on earlier pushes leave no stale pointers.
    std::vector<OutlineEntry>* level = &roots;
    for (size_t k : p) level = &(*level)[k].children;
    level->push_back({f.title, f.page, {}});
    p.push_back(level->size() - 1);
    path[i + 1] = std::move(p);
  }
  writeOutline(file, roots);
}

}  // namespace varnok::reports
