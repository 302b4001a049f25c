#pragma once
// A forward-only XML reader over text that arrives in pieces (as it leaves the inflater): start
// tags with their attributes, end tags and character data go to a handler as they are read.
// Nothing of the document is kept but the names of the open elements and the one token that a
// piece boundary cut; a sheet of any size takes the memory of its largest cell.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// Names are local (without a namespace prefix); values and texts have their references and line
// ends resolved.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const std::vector<XmlAttribute>& attributes) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data of the innermost open element, possibly in several calls; only asked for
  // while wantsText is set, so that the text between elements costs no decoding.
  virtual void text(std::string_view data) = 0;
  bool wantsText = false;
};

class XmlScanner {
 public:
  explicit XmlScanner(XmlHandler& handler) : handler_(handler) {}
  // Raises XmlScanError (with the byte offset) on a document that is not well-formed.
  void feed(std::string_view piece);
  void finish();

 private:
  std::size_t scan(bool last);  // handles the complete tokens of buffer_, returns the bytes used
  std::size_t tag(std::size_t at, bool last);
  void deliverText(std::string_view raw);
  std::string_view decoded(std::string_view raw, std::string& scratch);
  [[noreturn]] void fail(std::size_t at, const char* what) const;

  XmlHandler& handler_;
  std::string buffer_;          // the bytes of the token a piece boundary cut
  std::string_view view_;       // what scan() reads: the buffer, or the piece itself
  std::uint64_t consumed_ = 0;  // bytes of the document before buffer_
  std::vector<std::string> open_;  // names of the open elements (storage reused)
  std::size_t depth_ = 0;
  bool sawRoot_ = false;
  std::vector<XmlAttribute> attributes_;
  std::deque<std::string> attributeScratch_;  // growing keeps the earlier values in place
  std::string textScratch_;
};

class XmlScanError : public std::exception {
 public:
  XmlScanError(std::uint64_t offset, std::string what) : offset_(offset), what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }
  std::uint64_t offset() const { return offset_; }

 private:
  std::uint64_t offset_;
  std::string what_;
};

// Resolves the workbook escapes "_xHHHH_" of characters XML cannot carry, in place.
void decodeWorkbookEscapes(std::string& text);

}  // namespace varnok
