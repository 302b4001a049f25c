/*
 * Picks a reader for a workbook by its first bytes and hands it back behind WorkbookReader. Files
 * starting with kCompoundMagic go to XlsReader unless they hold an encrypted package, and files
 * starting with "PK" go to XlsxReader. Every SpreadsheetError leaving openWorkbook or
 * readWorkbookSheet carries the file path on its last line.
 */
#include "spreadsheet/workbook_reader.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xlsx_reader.h"

namespace varnok {
namespace {

// The eight leading bytes that send a file to XlsReader.
constexpr std::array<unsigned char, 8> kCompoundMagic = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

template <typename R>
class Adapter : public WorkbookReader {
 public:
  template <typename... A>
  explicit Adapter(A&&... a) : reader_(std::forward<A>(a)...) {}
  const std::vector<std::string>& sheetNames() const override { return reader_.sheetNames(); }
  Sheet readSheet(int index) const override { return reader_.readSheet(index); }

 private:
  R reader_;
};

// The directory of a compound document names its streams in UTF-16; an encrypted Office Open
// XML workbook has one called "EncryptedPackage".
bool holdsEncryptedPackage(std::ifstream& in) {
  static const std::string name = [] {
    std::string s;
    // Each character is followed by a zero byte, the UTF-16 form of an ASCII name.
    for (char c : std::string_view("EncryptedPackage")) s += c, s += '\0';
    return s;
  }();
  // The header read has moved the stream; clearing flags and seeking to 0 lets the whole file be
  // scanned.
  in.clear();
  in.seekg(0);
  std::string window(1 << 16, '\0');
  std::string carry;
  while (in) {
    in.read(window.data(), static_cast<std::streamsize>(window.size()));
    const std::string chunk = carry + window.substr(0, static_cast<std::size_t>(in.gcount()));
    if (chunk.find(name) != std::string::npos) return true;
    // The last name.size() bytes carry into the next 64 KiB window, so a name split across two
    // reads is still found.
    carry = chunk.size() > name.size() ? chunk.substr(chunk.size() - name.size()) : chunk;
  }
  return false;
}

std::string withFile(const std::filesystem::path& file, const std::string& message) {
  return message + "\n" + file.string();
}

}  // namespace

std::unique_ptr<WorkbookReader> openWorkbook(const std::filesystem::path& file, SheetLimits limits) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SpreadsheetError(withFile(file, "文件不存在或无法打开"));
  std::array<unsigned char, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  // SpreadsheetErrors from the reader constructors fall inside this try too, so they gain the file
  // name; the open failure above already carries it.
  try {
    if (got == head.size() && head == kCompoundMagic) {
      if (holdsEncryptedPackage(in)) throw SpreadsheetError(kPasswordProtectedMessage);
      return std::make_unique<Adapter<XlsReader>>(file, limits);
    }
    if (got >= 2 && head[0] == 'P' && head[1] == 'K') return std::make_unique<Adapter<XlsxReader>>(file, limits);
    throw SpreadsheetError(got == 0 ? "文件是空的，不是Excel工作簿" : "文件不是Excel工作簿（.xlsx 或 .xls）");
  } catch (const SpreadsheetError& e) {
    throw SpreadsheetError(withFile(file, e.what()));
  }
}

Sheet readWorkbookSheet(const std::filesystem::path& file, int index, SheetLimits limits) {
  // The file is opened anew on each call; its errors already name the file, and readSheet's gain
  // it below.
  const auto book = openWorkbook(file, limits);
  try {
    return book->readSheet(index);
  } catch (const SpreadsheetError& e) {
    throw SpreadsheetError(withFile(file, e.what()));
  }
}

}  // namespace varnok
