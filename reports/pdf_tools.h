#pragma once
// PDF files of the report output: page count, merging, outline and watermark stamping.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/errors.h"

namespace varnok::reports {

// A PDF that cannot be read or written; the message names the file.
class PdfToolError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

int pdfPageCount(const std::filesystem::path& file);

// Joins the files in order into output (which may not be one of the inputs).
void mergePdfs(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output);

struct OutlineEntry {
  std::string title;  // UTF-8
  int page = 1;       // 1-based
  std::vector<OutlineEntry> children;
};

// A PDF joined from others and written once, with its outline and document information: what a
// merge followed by rewrites for the outline and the information gives, without reading and
// writing the whole document again for each.
class JoinedPdf {
 public:
  JoinedPdf();
  ~JoinedPdf();
  JoinedPdf(const JoinedPdf&) = delete;
  JoinedPdf& operator=(const JoinedPdf&) = delete;
  // Appends every page of input; returns how many it had.
  int append(const std::filesystem::path& input);
  int pageCount() const;
  void setOutline(const std::vector<OutlineEntry>& outline);
  // Title and author (UTF-8) and, when date is given, the dates; the ID is then derived from the
  // content, so that equal documents are equal files.
  void setInfo(const std::string& title, const std::string& author, const std::string& date);
  // Writes output (which may not be one of the inputs) through a temporary file beside it.
  void write(const std::filesystem::path& output);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A PDF opened once for several looks at it: its pages, its outline, some of its pages written
// apart (so that a text extractor need not read the whole document for them).
class PdfDocument {
 public:
  explicit PdfDocument(const std::filesystem::path& file);
  // A document whose bytes are already in memory (read out of an archive); name is for messages.
  PdfDocument(std::string bytes, const std::filesystem::path& name);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  int pageCount() const;
  // Entries whose target is not a page of the document have page 0.
  std::vector<OutlineEntry> outline() const;
  // Writes the given pages (1-based, each at most once, in the order given) into output.
  void writePages(const std::vector<int>& pages, const std::filesystem::path& output) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Replaces the outline (bookmarks) of file; pages beyond the last are clamped to it.
void writeOutline(const std::filesystem::path& file, const std::vector<OutlineEntry>& outline);
std::vector<OutlineEntry> readOutline(const std::filesystem::path& file);

// Places the first page of stamp over every page of file, scaled to each page.
void stampPdf(const std::filesystem::path& file, const std::filesystem::path& stamp);

// Rewrites file with fixed creation and modification dates and an ID derived from its content,
// so equal input gives equal bytes. date is a PDF date ("D:20240101000000Z").
void makeDeterministic(const std::filesystem::path& file, const std::string& date);

// Sets the document's title and author (UTF-8) and, when date is given, its dates; the ID is
// derived from the content so that equal documents are equal files.
void setDocumentInfo(const std::filesystem::path& file, const std::string& title, const std::string& author,
                     const std::string& date);

// The outline editing calls of the document assembly: begin on a file, add entries under a
// parent (0 = top level) returning their identifiers, save into a file.
class BookmarkEditor {
 public:
  void begin(const std::filesystem::path& file);
  void clear();
  int add(const std::string& title, int parent, int page);
  void save(const std::filesystem::path& file);
  int count() const { return static_cast<int>(flat_.size()); }

 private:
  struct Flat {
    std::string title;
    int parent, page;
  };
  std::filesystem::path source_;
  std::vector<Flat> flat_;
};

}  // namespace varnok::reports
