// 20,000 bill items through the spreadsheet exchange, each step against plain CSV doing the same
// cells in the same run:
//   export:     a 20,000-row grid written as .xlsx  vs  the same cells written as CSV;
//   (a) reader: the cells of that .xlsx read into a sheet  vs  the CSV parsed into a sheet;
//   (b) import: the whole import from the .xlsx (read, row selection, records, grid refill)
//               vs  the bare CSV parse of (a), for information only: the records and the grid
//               refill cost several parses whatever the file's format;
//   (c) import: the whole import from the .xlsx  vs  the same import fed from the CSV's cells.
// The import's targets are (a) and (c): what the file's format costs against CSV's.
// Times are CPU times of the process (the machine is shared), best of several repetitions.
// GCC 12 at -O2 takes concatenations of literals and temporaries for overlapping copies.
#pragma GCC diagnostic ignored "-Wrestrict"
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/realistic_project.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "package/zip_reader.h"
#include "shell/numbers.h"
#include "shell/silent_ui.h"
#include "spreadsheet/grid_export.h"
#include "spreadsheet/item_import.h"
#include "spreadsheet/workbook_reader.h"
#include "window/column_config.h"
#include "window/data_control.h"
#include "window/grid_catalog.h"

namespace {

using namespace varnok;
constexpr int kRows = 20000;
constexpr int kColumns = 7;

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kRepetitions = 7;

double best(const std::function<void()>& f) {
  double b = 1e30;
  for (int i = 0; i < kRepetitions; ++i) {
    const double t0 = cpuNow();
    f();
    b = std::min(b, cpuNow() - t0);
  }
  return b;
}

// The sections and bills of a generated bill, as an estimator's sheet lists them.
std::vector<std::vector<std::string>> content() {
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"项目编码", "类别", "项目名称", "项目特征", "单位", "数量", "备注"});
  const bench::RealisticProject project({.bills = kRows}, 31);
  int section = 0;
  for (const auto& works : project.works())
    for (const auto& s : works.sections) {
      if (static_cast<int>(rows.size()) > kRows) return rows;
      rows.push_back({std::to_string(++section), "部", s.name, "", "", "", ""});
      for (const auto& b : s.bills) {
        if (static_cast<int>(rows.size()) > kRows) return rows;
        rows.push_back({b.code, "清", b.name, b.features, b.unit, formatGeneral(b.quantity), b.remark});
      }
    }
  return rows;
}

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void writeCsv(const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& file) {
  std::string out;
  for (const auto& r : rows) {
    for (std::size_t j = 0; j < r.size(); ++j) out += (j ? "," : "") + csvField(r[j]);
    out += '\n';
  }
  std::ofstream(file, std::ios::binary) << out;
}

Sheet readCsv(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  Sheet s;
  int row = 0, col = 0;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      s.set(row, col, std::move(field));
      field.clear();
      if (c == ',') ++col;
      else ++row, col = 0;
    } else {
      field += c;
    }
  }
  return s;
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "varnok-spreadsheet-bench";
  std::filesystem::create_directories(dir);
  const auto rows = content();

  std::vector<GridColumn> columns(kColumns);
  for (int j = 0; j < kColumns; ++j) {
    columns[static_cast<std::size_t>(j)].name = "c" + std::to_string(j);
    columns[static_cast<std::size_t>(j)].caption = rows[0][static_cast<std::size_t>(j)];
    columns[static_cast<std::size_t>(j)].tag = j == 5 ? 2 : 0;
  }
  GridModel grid("DataViewJZGC", columns);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const int row = grid.appendRow();
    grid.cellsForLoad(row) = rows[r];
  }

  const double exportXlsx = best([&] { writeGridWorkbook(grid, dir / "bill.xlsx"); });
  const double exportCsv = best([&] { writeCsv(rows, dir / "bill.csv"); });

  std::size_t cells = 0;
  const double readXlsx = best([&] { cells = static_cast<std::size_t>(readWorkbookSheet(dir / "bill.xlsx", 0).rowCount); });
  const double readCsvTime = best([&] { cells += static_cast<std::size_t>(readCsv(dir / "bill.csv").rowCount); });
  // The same cells as a spreadsheet program writes them (shared strings, text runs for mixed
  // scripts, every column's attributes), when LibreOffice is there to convert the CSV.
  double readOffice = -1;
  if (std::system("command -v soffice >/dev/null 2>&1") == 0) {
    const std::string command = "cd '" + dir.string() +
                                "' && soffice --headless --infilter=CSV:44,34,76,1 --convert-to xlsx --outdir office "
                                "bill.csv >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0 && std::filesystem::exists(dir / "office" / "bill.xlsx"))
      readOffice = best([&] { cells += static_cast<std::size_t>(readWorkbookSheet(dir / "office" / "bill.xlsx", 0).rowCount); });
  }
  // The part of the read that is only unzipping: the sheet's XML inflated and dropped.
  std::size_t xmlBytes = 0;
  const double inflateOnly = best([&] {
    const ZipReader zip(dir / "bill.xlsx", kStandardZipSignatures);
    xmlBytes = 0;
    zip.read(zip.find("xl/worksheets/sheet1.xml"), {}, [&](const char*, std::size_t n) { xmlBytes += n; });
  });

  SilentUi ui;
  EditMode mode;
  mode.tender = true;
  TVnDataBase tables(dir / "sprj.dat");
  auto billGrid = createGrid(*findGrid("DataViewJZGC"));
  auto normGrid = createGrid(*findGrid("DataViewJZ_DEHL"));
  auto feeGrid = createGrid(*findGrid("DataViewJZ_DEQF"));
  TDEHLDataControl norm(ui, mode);
  TDEQFDataControl fee(ui, mode);
  TFBFXDataControl binding(&tables.billItems(TableId::JZGC), norm, fee, ui, mode);
  const IniFile ini(std::filesystem::path(VARNOK_SOURCE_DIR) / "installation" / "default" / "GridColumns.ini");
  binding.Bind(*billGrid, ini);
  TDataControl* b[] = {&binding};
  applyColumns(*billGrid, b, ini, ColumnMode::Tender);
  auto importFrom = [&](ItemImport& imp) {
    for (int i = 0; i < kColumns; ++i) imp.clickSample(i, i);
    imp.accept(tables, binding, 0, true);
    billGrid->ensureRows();  // the page shows the imported rows
  };
  // What a record holds of the sheet, to show that both imports made the same table.
  auto records = [&] {
    std::vector<std::string> out;
    const TDataList& list = tables.billItems(TableId::JZGC);
    for (int i = 0; i < list.count(); ++i) {
      const TDataItem& it = list.item(i);
      for (const auto* f : {&fbfx::Code, &fbfx::Type, &fbfx::Name, &fbfx::Attr, &fbfx::Unit, &fbfx::Remark})
        out.push_back(it.getText(*f));
      out.push_back(std::to_string(it.getDouble(fbfx::Quantity)));
    }
    return out;
  };
  const double importXlsx = best([&] {
    ItemImport imp(ui);
    imp.openFile(dir / "bill.xlsx");
    importFrom(imp);
  });
  const int imported = tables.billItems(TableId::JZGC).count();
  const auto fromXlsx = records();
  const double importCsv = best([&] {
    ItemImport imp(ui);
    imp.openCells((dir / "bill.csv").string(), readCsv(dir / "bill.csv"));
    importFrom(imp);
  });
  const bool same = records() == fromXlsx;

  // Where the import's time goes: the workbook read into the dialog's sample, the records made and
  // the table replaced, and the grid refilled from the table.
  double openPart = 0, acceptPart = 0;
  const double loadPart = best([&] {
    binding.LoadRows();
    billGrid->ensureRows();
  });
  {
    ItemImport imp(ui);
    openPart = best([&] { imp.openFile(dir / "bill.xlsx"); });
    for (int i = 0; i < kColumns; ++i) imp.clickSample(i, i);
    acceptPart = best([&] {
      imp.accept(tables, binding, 0, true);
      billGrid->ensureRows();
    });
  }

  std::printf("rows: %d (+ captions), %d imported, cells checked %zu, best of %d\n", kRows, imported, cells,
              kRepetitions);
  std::printf("export      .xlsx %8.1f ms   CSV write             %8.1f ms   ratio %5.2f (target <= 3)\n",
              exportXlsx * 1e3, exportCsv * 1e3, exportXlsx / exportCsv);
  std::printf("(a) reader  .xlsx %8.1f ms   CSV parse             %8.1f ms   ratio %5.2f (target <= 3)\n", readXlsx * 1e3,
              readCsvTime * 1e3, readXlsx / readCsvTime);
  std::printf("    of which unzipping the sheet's %.1f MB of XML %.1f ms\n", static_cast<double>(xmlBytes) / 1e6,
              inflateOnly * 1e3);
  if (readOffice >= 0)
    std::printf("    the same cells as LibreOffice writes them %8.1f ms   ratio %5.2f\n", readOffice * 1e3,
                readOffice / readCsvTime);
  else
    std::printf("    (LibreOffice not found: the reader on its workbook not measured)\n");
  std::printf("(b) import  .xlsx %8.1f ms   CSV parse             %8.1f ms   ratio %5.2f (information)\n",
              importXlsx * 1e3, readCsvTime * 1e3, importXlsx / readCsvTime);
  std::printf("(c) import  .xlsx %8.1f ms   import from CSV cells %8.1f ms   ratio %5.2f (target <= 3; same records: %s)\n",
              importXlsx * 1e3, importCsv * 1e3, importXlsx / importCsv, same ? "yes" : "NO");
  std::printf("    of which workbook read %.1f ms, records and table %.1f ms, grid refill %.1f ms\n", openPart * 1e3,
              (acceptPart - loadPart) * 1e3, loadPart * 1e3);
  if (!std::getenv("KEEP")) std::filesystem::remove_all(dir);
  return 0;
}
