#pragma once
// Import of item rows from a worksheet into one of the four bill-item tables (JZGC, JDGC, JSGC,
// CSXM): the dialog's state and every rule of it, without widgets. A view shows this object and
// forwards the user's actions; the command line drives it from its flags.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/vn_database.h"
#include "shell/ui_port.h"
#include "spreadsheet/sheet.h"
#include "window/data_control.h"

namespace varnok {

// The seven mapping rows ("名称") in their order; each fills one bill-item field.
inline constexpr std::array<std::string_view, 7> kImportFields = {"项目编码", "类别", "项目名称", "项目特征",
                                                                  "单位",     "数量", "备注"};
enum ImportField { kFieldCode, kFieldType, kFieldName, kFieldAttr, kFieldUnit, kFieldQuantity, kFieldRemark };

// The sample shows a row-number column and 34 value columns captioned "A" … "Z", "A1" … "A8".
inline constexpr int kSampleColumns = 34;
std::string sampleColumnCaption(int valueColumn);  // 0-based value column
int sampleColumnByCaption(std::string_view caption);  // -1 when no value column has it

// The bill-item table of a spreadsheet kind: 0 JZGC, 1 JDGC, 2 JSGC, 3 CSXM.
TableId spreadsheetTable(int kind);

// Whether a key may be typed into the start and end row boxes: digits, backspace and enter.
bool rowBoxAcceptsKey(char32_t key);

class ItemImport {
 public:
  explicit ItemImport(UiPort& ui, SheetLimits limits = {});

  // --- what the dialog shows
  const std::string& path() const { return path_; }
  const std::vector<std::string>& sheetNames() const { return sheetNames_; }
  int sheetIndex() const { return sheet_; }  // -1: no worksheet chosen
  // Sample rows: row r (0-based) is sheet row r + 1; its value columns hold at most 34 cells.
  const Sheet& sample() const { return sample_; }
  int sampleRowCount() const { return sample_.rowCount; }
  std::string startRow = "2";  // 起始行
  std::string endRow = "0";    // 末尾行
  bool sections = true;        // 分部
  bool bills = true;           // 清单
  // "对应列" of each mapping row, in kImportFields order; empty when not set.
  std::array<std::string, 7> mapping;

  // --- actions
  // 打开: the file dialog, then the workbook is read (names, worksheet 1, its sample). Returns
  // whether a workbook was taken; a failure shows its message and leaves everything as it was.
  bool open();
  bool openFile(const std::filesystem::path& file);
  // Cells read by other means (another kind of file) taken as the only worksheet of `path`.
  void openCells(const std::string& path, Sheet cells);
  // Another worksheet chosen in the list: its sample replaces the shown one. On failure the
  // message is shown and the previous worksheet stays.
  bool chooseSheet(int index);
  bool chooseSheet(std::string_view name);
  // A click on a value column of the sample while a mapping row is selected.
  void clickSample(int mappingRow, int valueColumn);

  // 确定: the validations, then the table's rows are replaced by the rows taken and the grid
  // refilled through the binding. False (after the message; table unchanged) when the dialog
  // should stay open.
  bool accept(TVnDataBase& tables, TDataControl& binding, int kind, bool tender);

  // The rows the boxes and the range rule take, as sheet rows (1-based), for a given state;
  // exposed for the dialog's preview and the tests.
  std::vector<int> takenRows() const;

 private:
  bool validate();
  bool takes(std::string_view type, std::string_view code) const;

  UiPort& ui_;
  SheetLimits limits_;
  std::string path_;
  std::vector<std::string> sheetNames_;
  int sheet_ = -1;
  Sheet sample_;
  std::array<int, 7> columns_{};  // resolved by validate()
};

}  // namespace varnok
