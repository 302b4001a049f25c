#include "spreadsheet/xls_reader.h"

#include <freexl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <new>

#include "spreadsheet/cell_format.h"

namespace varnok {
namespace {

// freexl parses the file's records in C, and a crafted file has been seen to write past a buffer
// on its stack. It therefore runs in a child process: whatever the file does to it, this process
// gets the cells, a message, or "damaged". The child's processor time is bounded so that a file
// that makes it loop cannot hang the import.
constexpr rlim_t kChildCpuSeconds = 120;
constexpr const char* kDamaged = "工作簿已损坏，无法读取（Excel 97-2003 格式错误）";

[[noreturn]] void fail(int code) {
  if (code == FREEXL_INSUFFICIENT_MEMORY) throw SpreadsheetError("工作簿过大，内存不足，无法读取");
  throw SpreadsheetError(fmt::format("工作簿已损坏，无法读取（Excel 97-2003 格式错误 {}）", code));
}

// What the child sends back: a tag ('N' names, 'S' a sheet, 'E' a message), then numbers and
// length-prefixed texts.
void putNumber(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, std::string_view s) {
  putNumber(out, s.size());
  out.append(s);
}

class Answer {
 public:
  explicit Answer(std::string_view bytes) : rest_(bytes) {}
  std::uint64_t number() {
    std::uint64_t v = 0;
    if (rest_.size() < sizeof v) throw SpreadsheetError(kDamaged);
    std::memcpy(&v, rest_.data(), sizeof v);
    rest_.remove_prefix(sizeof v);
    return v;
  }
  std::string text() {
    const std::uint64_t n = number();
    if (n > rest_.size()) throw SpreadsheetError(kDamaged);
    std::string s(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return s;
  }
  bool done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

struct Book {
  const void* handle = nullptr;
  explicit Book(const std::filesystem::path& file) {
    const int rc = freexl_open(file.c_str(), &handle);
    if (rc != FREEXL_OK) {
      if (handle) freexl_close(handle);
      handle = nullptr;
      if (rc == FREEXL_FILE_NOT_FOUND) throw SpreadsheetError("文件不存在或无法打开");
      fail(rc);
    }
  }
  ~Book() {
    if (handle) freexl_close(handle);
  }
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;
};

// In the child: the sheet names, checked for a password first.
void listSheets(const std::filesystem::path& file, std::string& out) {
  const Book book(file);
  unsigned int info = 0;
  if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    throw SpreadsheetError(kPasswordProtectedMessage);
  unsigned int count = 0;
  if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
  std::vector<std::string> names;
  for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(book.handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
    names.emplace_back(name ? name : "");
  }
  out += 'N';
  putNumber(out, names.size());
  for (const auto& n : names) putText(out, n);
}

// In the child: the kept cells of one sheet as (row, column, text), row by row, and the used range.
void readCells(const std::filesystem::path& file, int index, const std::string& name, const SheetLimits& limits,
               std::string& out) {
  const Book book(file);
  if (const int rc = freexl_select_active_worksheet(book.handle, static_cast<unsigned short>(index)); rc != FREEXL_OK)
    fail(rc);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (const int rc = freexl_worksheet_dimensions(book.handle, &rows, &columns); rc != FREEXL_OK) fail(rc);
  const auto keptColumns = static_cast<unsigned int>(std::max(limits.maxColumns, 0));
  std::uint64_t textBytes = 0, cells = 0;
  std::uint64_t usedRows = 0, usedColumns = 0;
  std::string body;
  for (unsigned int r = 0; r < rows && r < limits.maxRows; ++r) {
    std::uint64_t rowSlots = 0;
    for (unsigned int c = 0; c < columns; ++c) {
      FreeXL_CellValue v{};
      if (freexl_get_cell_value(book.handle, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) continue;
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = formatCellNumber(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (v.value.text_value) text = v.value.text_value;
          break;
        default: break;
      }
      if (text.empty()) continue;
      usedRows = std::max<std::uint64_t>(usedRows, r + 1);
      usedColumns = std::max<std::uint64_t>(usedColumns, c + 1);
      if (c >= keptColumns) continue;
      textBytes += text.size();
      if (textBytes > limits.maxTextBytes)
        throw SpreadsheetError(fmt::format("工作表“{}”的内容过多，无法读取（超过 {} MB）", name, limits.maxTextBytes >> 20));
      rowSlots = c + 1;
      putNumber(body, r);
      putNumber(body, c);
      putText(body, text);
    }
    cells += rowSlots;
    if (cells > limits.maxCellSlots)
      throw SpreadsheetError(fmt::format("工作表“{}”过大，无法读取（超过 {} 个单元格）", name, limits.maxCellSlots));
  }
  out += 'S';
  putNumber(out, usedRows);
  putNumber(out, usedColumns);
  out += body;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Runs `work` in a child process and returns what it wrote; its message as a SpreadsheetError.
template <typename Work>
std::string inChild(const Work& work, std::uint64_t maxAnswer) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw SpreadsheetError(fmt::format("无法读取工作簿：{}", std::strerror(errno)));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    throw SpreadsheetError(fmt::format("无法读取工作簿：{}", std::strerror(e)));
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
    std::string out;
    try {
      work(out);
    } catch (const std::bad_alloc&) {
      out = "E";
      putText(out, "工作簿过大，内存不足，无法读取");
    } catch (const std::exception& e) {
      out = "E";
      putText(out, e.what());
    }
    ::_exit(writeAll(pipeFds[1], out) ? 0 : 1);  // no destructors or exit handlers of the parent's
  }
  ::close(pipeFds[1]);
  std::string answer;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > maxAnswer) {  // a child gone wrong: stop it
      ::kill(pid, SIGKILL);
      answer.clear();
      break;
    }
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) throw SpreadsheetError(kDamaged);
  if (answer[0] == 'E') {
    Answer a(std::string_view(answer).substr(1));
    throw SpreadsheetError(a.text());
  }
  return answer;
}

}  // namespace

XlsReader::XlsReader(const std::filesystem::path& file, SheetLimits limits) : file_(file), limits_(limits) {
  const std::string answer = inChild([&](std::string& out) { listSheets(file_, out); }, std::uint64_t{64} << 20);
  if (answer[0] != 'N') throw SpreadsheetError(kDamaged);
  Answer a(std::string_view(answer).substr(1));
  const std::uint64_t count = a.number();
  for (std::uint64_t i = 0; i < count; ++i) names_.push_back(a.text());
  if (!a.done()) throw SpreadsheetError(kDamaged);
}

XlsReader::~XlsReader() = default;

Sheet XlsReader::readSheet(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size())
    throw SpreadsheetError(fmt::format("工作簿中没有第 {} 个工作表", index + 1));
  Sheet sheet;
  sheet.name = names_[static_cast<std::size_t>(index)];
  // Each cell costs its text and 24 bytes of position and length.
  const std::uint64_t maxAnswer = 64 + limits_.maxTextBytes + 24 * limits_.maxCellSlots;
  const std::string answer =
      inChild([&](std::string& out) { readCells(file_, index, sheet.name, limits_, out); }, maxAnswer);
  if (answer[0] != 'S') throw SpreadsheetError(kDamaged);
  Answer a(std::string_view(answer).substr(1));
  const std::uint64_t usedRows = a.number(), usedColumns = a.number();
  if (usedRows > limits_.maxRows || usedColumns > 0x10000) throw SpreadsheetError(kDamaged);
  while (!a.done()) {
    const std::uint64_t r = a.number(), c = a.number();
    std::string text = a.text();
    if (r >= usedRows || c >= usedColumns || c >= static_cast<std::uint64_t>(std::max(limits_.maxColumns, 0)))
      throw SpreadsheetError(kDamaged);
    sheet.set(static_cast<int>(r), static_cast<int>(c), std::move(text));
    if (sheet.cellSlots > limits_.maxCellSlots) throw SpreadsheetError(kDamaged);
  }
  if (usedRows > 0) sheet.note(static_cast<int>(usedRows) - 1, static_cast<int>(usedColumns) - 1);
  return sheet;
}

}  // namespace varnok
