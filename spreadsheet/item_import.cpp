/*
 * Holds the state of a bill-item import and turns a worksheet into new rows of one table. A
 * workbook is opened with its column limit cut to the 34 sample columns, and chooseSheet may swap
 * the sample. clickSample and the public fields record the mapping and row range. accept runs
 * validate, which resolves each mapping text into columns_, then filters rows through takenRows
 * and takes, and replaces the table in one step.
 */
#include "spreadsheet/item_import.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "data/records.h"
#include "shell/numbers.h"
#include "spreadsheet/workbook_reader.h"

namespace varnok {
namespace {

// Counts UTF-8 characters by skipping continuation bytes, so "项目" of six bytes counts 2; takes
// compares code lengths in characters.
std::size_t characters(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A row box's number; digits only reach it, and a number too long to hold counts as the largest.
long long rowNumber(const std::string& text) {
  long long v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The cap of LLONG_MAX / 4 keeps the arithmetic in takenRows from overflowing whatever digits
  // were typed; empty or non-digit text gives 0.
  if (ec == std::errc::result_out_of_range) return LLONG_MAX / 4;
  if (ec != std::errc() || p != text.data() + text.size()) return 0;
  return std::min(v, LLONG_MAX / 4);
}

SheetLimits sampleLimits(SheetLimits l) {
  // Readers given these limits keep only the columns the sample shows, so cells further right cost
  // no memory.
  l.maxColumns = kSampleColumns;
  return l;
}

}  // namespace

std::string sampleColumnCaption(int valueColumn) {
  // 0–25 give "A"–"Z"; from 26 the caption is "A" plus valueColumn − 25, so 26 is "A1" and 33 is
  // "A8".
  if (valueColumn < 26) return std::string(1, static_cast<char>('A' + valueColumn));
  // Built by appending: GCC 12 takes "A" + std::to_string(…) for an overlapping copy (-Wrestrict).
  std::string caption(1, 'A');
  caption += std::to_string(valueColumn - 25);
  return caption;
}

int sampleColumnByCaption(std::string_view caption) {
  for (int i = 0; i < kSampleColumns; ++i)
    if (sampleColumnCaption(i) == caption) return i;
  return -1;
}

TableId spreadsheetTable(int kind) {
  switch (kind) {
    case 0: return TableId::JZGC;
    case 1: return TableId::JDGC;
    case 2: return TableId::JSGC;
    case 3: return TableId::CSXM;
    // Thrown as VarnokError, not SpreadsheetError, so this file's catches do not take it; in
    // accept it comes before any row is made.
    default: throw VarnokError("表格种类无效：" + std::to_string(kind));
  }
}

bool rowBoxAcceptsKey(char32_t key) { return (key >= U'0' && key <= U'9') || key == 8 || key == 13; }

ItemImport::ItemImport(UiPort& ui, SheetLimits limits) : ui_(ui), limits_(sampleLimits(limits)) {}

bool ItemImport::open() {
  const std::string chosen = ui_.chooseOpenFile("打开Excel", "Excel(*.xls)|*.xls|Excel(*.xlsx)|*.xlsx", "");
  if (chosen.empty()) return false;
  return openFile(chosen);
}

bool ItemImport::openFile(const std::filesystem::path& file) {
  try {
    const auto book = openWorkbook(file, limits_);
    std::vector<std::string> names = book->sheetNames();
    if (names.empty()) throw SpreadsheetError("工作簿中没有工作表\n" + file.string());
    Sheet first;
    try {
      first = book->readSheet(0);
    } catch (const SpreadsheetError& e) {
      throw SpreadsheetError(std::string(e.what()) + "\n" + file.string());
    }
    // Path, names, index and sample are replaced only after every read succeeded, so a failure
    // leaves the previous workbook shown; mapping, range and boxes are never reset here.
    path_ = file.string();
    sheetNames_ = std::move(names);
    sheet_ = 0;
    sample_ = std::move(first);
    return true;
  } catch (const SpreadsheetError& e) {
    ui_.info(e.what());
    return false;
  }
}

void ItemImport::openCells(const std::string& path, Sheet cells) {
  path_ = path;
  sheetNames_ = {cells.name};
  sheet_ = 0;
  // The sample keeps the value columns it can show, as a workbook read does.
  for (auto& row : cells.rows)
    if (row.size() > static_cast<std::size_t>(limits_.maxColumns)) {
      // Example: a 40-cell row cut to 34 removes 6 from cellSlots; rowCount and columnCount keep
      // the full width.
      cells.cellSlots -= row.size() - static_cast<std::size_t>(limits_.maxColumns);
      row.resize(static_cast<std::size_t>(limits_.maxColumns));
    }
  sample_ = std::move(cells);
}

bool ItemImport::chooseSheet(int index) {
  if (path_.empty() || index < 0 || static_cast<std::size_t>(index) >= sheetNames_.size()) return false;
  try {
    // The file is opened and read again; sheet_ moves only after the read succeeds.
    sample_ = readWorkbookSheet(path_, index, limits_);
    sheet_ = index;
    return true;
  } catch (const SpreadsheetError& e) {
    ui_.info(e.what());
    return false;
  }
}

bool ItemImport::chooseSheet(std::string_view name) {
  const auto it = std::find(sheetNames_.begin(), sheetNames_.end(), name);
  if (it == sheetNames_.end()) {
    ui_.info("工作簿中没有名为“" + std::string(name) + "”的工作表");
    return false;
  }
  return chooseSheet(static_cast<int>(it - sheetNames_.begin()));
}

void ItemImport::clickSample(int mappingRow, int valueColumn) {
  if (mappingRow < 0 || mappingRow >= static_cast<int>(mapping.size())) return;
  if (valueColumn < 0 || valueColumn >= kSampleColumns) return;  // the row-number column maps nothing
  mapping[static_cast<std::size_t>(mappingRow)] = sampleColumnCaption(valueColumn);
}

bool ItemImport::validate() {
  if (sheet_ < 0) {
    ui_.info("请指定工作表!");
    return false;
  }
  if (startRow.empty()) {
    ui_.info("请指定起始行");
    return false;
  }
  if (endRow.empty()) {
    ui_.info("请指定末尾行");
    return false;
  }
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    // A column text that no value column carries maps nothing, as an empty one.
    columns_[i] = sampleColumnByCaption(mapping[i]);
    if (columns_[i] < 0) {
      ui_.info("请指定【" + std::string(kImportFields[i]) + "】对应的列！");
      return false;
    }
  }
  if (!sections && !bills) {
    ui_.info("当前参数设置为空,请选择！");
    return false;
  }
  return true;
}

bool ItemImport::takes(std::string_view t, std::string_view c) const {
  const auto whole = tryParseInt(t);
  if (sections && bills) {
    const auto n = characters(c);
    // With both boxes on, a code of 9 or 12 characters marks a bill row needing type "清" or 8; any
    // other code needs "部" or 1–6, so a 12-character code typed "部" is not taken.
    if (n == 9 || n == 12) return t == "清" || (whole && *whole == 8);
    return t == "部" || (whole && *whole >= 1 && *whole <= 6);
  }
  // Only bills: the type must be exactly "8" or "清"; with only sections the last line applies.
  if (bills) return t == "8" || t == "清";
  return t == "部" || (whole && *whole >= 1 && *whole <= 6);
}

std::vector<int> ItemImport::takenRows() const {
  std::vector<int> rows;
  const long long r = sample_.rowCount;
  const long long first = rowNumber(startRow) - 1;
  // Example: rowCount 100, startRow "2", endRow "5": first is 1 and last 96, so sheet rows 2 to 97
  // are tested; endRow "0", "1" or "2" reach row 100.
  const long long last = r - rowNumber(endRow) + 1;
  // An unmapped type or code gives -1, which Sheet::text answers with empty text.
  const int type = sampleColumnByCaption(mapping[kFieldType]), code = sampleColumnByCaption(mapping[kFieldCode]);
  for (long long k = std::max(first, 0LL); k < r && k <= last; ++k) {
    const int row = static_cast<int>(k);
    if (takes(sample_.text(row, type), sample_.text(row, code))) rows.push_back(row + 1);
  }
  return rows;
}

bool ItemImport::accept(TVnDataBase& tables, TDataControl& binding, int kind, bool tender) {
  if (!validate()) return false;
  TDataList& list = tables.list(spreadsheetTable(kind));
  // Every new row is made before the table is touched, so nothing is half-replaced.
  std::vector<std::unique_ptr<TDataItem>> made;
  // Rows from takenRows are 1-based, so the lambda steps back to the sample's 0-based row.
  auto cell = [&](int row, ImportField f) -> const std::string& { return sample_.text(row - 1, columns_[f]); };
  for (const int row : takenRows()) {
    auto item = list.newItem();
    TDataItem& it = *item;
    it.setText(fbfx::Code, cell(row, kFieldCode));
    it.setText(fbfx::Name, cell(row, kFieldName));
    it.setText(fbfx::Attr, cell(row, kFieldAttr));
    it.setText(fbfx::Unit, cell(row, kFieldUnit));
    it.setDouble(fbfx::Quantity, tryParseDecimal(cell(row, kFieldQuantity)).value_or(0.0));
    it.setText(fbfx::Remark, cell(row, kFieldRemark));
    it.setText(fbfx::Type, cell(row, kFieldType));
    for (const auto* f : {&fbfx::Ratio, &fbfx::Rate, &fbfx::Total, &fbfx::EquipmentRate, &fbfx::EquipmentTotal,
                          &fbfx::Labor, &fbfx::Machine, &fbfx::Material, &fbfx::Other, &fbfx::Measures,
                          &fbfx::Overhead, &fbfx::Fees, &fbfx::Profit, &fbfx::Materialreserve, &fbfx::Taxes,
                          &fbfx::RatePrivilege, &fbfx::LaborReserve})
      it.setDouble(*f, 0.0);
    it.setInt(fbfx::DEID, 0);
    it.setInt(fbfx::RateClass, 0);
    it.setInt(fbfx::Flaglock, tender ? 8 : 11);
    made.push_back(std::move(item));
  }
  // The clear comes after every item is built, so an exception while building leaves the table as
  // it was; LoadRows then refills the grid from the new rows.
  list.clear();
  for (auto& item : made) list.append(std::move(item));
  binding.LoadRows();
  return true;
}

}  // namespace varnok
