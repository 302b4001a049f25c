#pragma once
// Pieces every import step shares: the settings of one import, fetching staged rows, the
// ownership test, and copying a staged row's columns into an item while counting the texts
// that had to be cut to their field's width.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_item.h"
#include "data/table_catalog.h"
#include "exchange/exchange_interfaces.h"
#include "exchange/exchange_report.h"
#include "exchange/row_set.h"
#include "shell/installation.h"
#include "shell/text_util.h"
#include "shell/ui_port.h"

namespace varnok {

// The settings and project attributes one import runs with.
struct ImportOptions {
  bool tender = true;
  bool importUnitPrice = false;    // Setting.ini [Set] IsImportQDUnitPrice
  bool importPriceLimits = false;  // Setting.ini [Set] NeedZBImportSXX
  bool importControlPrice = false; // Setting.ini [Set] NeedZBImportBDJ
  bool lockHang = false;           // Config.ini [Other] LockHang
  std::filesystem::path exeDir;    // where the decryption plug-in lives
  TPrjAttri* project = nullptr;    // what the file's attribute rows set; null without an open project

  // Settings from the context, LockHang from exeDir/Config.ini (read now, as each import does).
  static ImportOptions from(AppContext& context);
};

// Origin codes the import gives the rows it creates.
inline constexpr std::int32_t kTenderImportOrigin = 9;
inline constexpr std::int32_t kBidImportOrigin = 13;
inline constexpr std::int32_t kMixRatioOrigin = 11;

// Whether the current side may overwrite a row of this origin code.
bool mayOverwrite(std::int32_t origin, bool tender);

// Reasons a staged row was not applied, as the report names them.
namespace left_out {
inline constexpr const char* kNormInTender = "定额行在招标模式下不导入";
inline constexpr const char* kOwnership = "编辑权限不允许覆盖";
inline constexpr const char* kUnknownUid = "工程中没有此唯一标识的行，已忽略";
inline constexpr const char* kEmptyUid = "遇到唯一标识为空的行，本表自此行起未导入";
inline constexpr const char* kBidOnly = "此表只在投标模式下导入";
inline constexpr const char* kTenderOnly = "此行只在招标模式下导入";
inline constexpr const char* kEmptyContent = "内容为空，已忽略";
inline constexpr const char* kNoBasicInfo = "工程的基本信息为空，未导入";
inline constexpr const char* kUnmarkedShift = "招标模式下只导入标记为1的机械台班";
inline constexpr const char* kNoProject = "没有打开的工程，工程属性未更新";
}  // namespace left_out

// What an assigner works with.
struct ImportEnv {
  exchange::I_Exterior& exterior;
  const ImportOptions& options;
  UiPort& ui;
  ExchangeReport& report;
  // The project total the file declares, as its rows pass by.
  std::optional<double> summaryTotal;   // the cost table's "YSST_GCHZ_HJ" row
  std::optional<double> basicInfoTotal; // the basic-information row built from it
};

using StagedFetch = std::int32_t (exchange::I_Exterior::*)(std::int32_t, exchange::IRowSet*);

// Where a table's staged rows come from, and the caption the busy window shows while they come in.
struct StagedSource {
  StagedFetch rows;
  StagedFetch resourceLines;  // bill tables only
  StagedFetch feeLines;       // bill tables only
  const char* name;           // the staging table
  const char* caption;        // empty when the step shows none
};
const StagedSource& stagedSource(TableId table);

// An account gathered by one step goes into the report when it has anything to tell, or always.
void record(ExchangeReport& report, const TableAccount& account, bool always = false);

// Reads the staged rows of one table under parent handle into a row set with the given columns.
// Raises VarnokError when the library refuses the request.
exchange::MemRowSet fetchStaged(exchange::I_Exterior& exterior, StagedFetch fetch, std::int32_t handle,
                                std::vector<std::string> columns, std::string_view table);

// The staged top-level rows of one table and the account they are counted in. Shows the table's
// caption in the busy window first.
struct StagedTable {
  exchange::MemRowSet rows;
  TableAccount account;
};
StagedTable fetchTable(TableId table, ImportEnv& env, std::vector<std::string> columns);

// One staged row, read the way the import takes it: null or unparsable numbers as 0, texts as
// their GBK bytes.
class StagedRow {
 public:
  StagedRow(const exchange::MemRowSet& rows, int row) : rows_(rows), row_(row) {}

  std::string text(std::string_view column) const { return rows_.text(row_, column); }
  double number(std::string_view column) const { return rows_.number(row_, column); }
  std::int32_t integer(std::string_view column) const { return rows_.integer(row_, column); }
  bool boolean(std::string_view column) const { return rows_.boolean(row_, column); }
  bool isNull(std::string_view column) const { return rows_.kind(row_, column) == exchange::FieldKind::Null; }
  std::optional<TGUID> uid() const;
  std::int32_t handle() const { return rows_.integer(row_, "Handle"); }
  // Trimmed Variable, for the comparisons that pick rows out by it.
  std::string variable() const;
  // The row kind: Type as an integer, 0 when it is not one.
  int type() const;

 private:
  const exchange::MemRowSet& rows_;
  int row_;
};


// Variables compare without regard to case.
bool sameVariable(std::string_view a, std::string_view b);

// Copies columns of a staged row into an item. Each field takes the column of its own name unless
// given another; texts longer than their field are cut and counted in the account. An empty number
// reads as 0, except an empty quantity, which stays not set.
class FieldCopy {
 public:
  FieldCopy(const StagedRow& row, TDataItem& item, TableAccount& account)
      : row_(row), item_(item), account_(account) {}

  void copy(const FieldDef& field, std::string_view column);
  void copy(const FieldDef& field) { copy(field, field.name); }
  void copy(std::initializer_list<const FieldDef*> fields);
  void copy(const std::vector<const FieldDef*>& fields);
  // Sets numbers (and integers) to 0.
  void zero(std::initializer_list<const FieldDef*> fields);
  // The staged UID becomes the item's; a row without one keeps the fresh UID of a new item.
  void uid();
  void origin(std::int32_t code);

  TDataItem& item() { return item_; }

 private:
  const StagedRow& row_;
  TDataItem& item_;
  TableAccount& account_;
};

// Sets a text field, counting in the account when the text had to be cut.
void setTextCounted(TDataItem& item, const FieldDef& field, std::string_view gbk, TableAccount& account);

// Column lists of the staged tables as the steps ask for them.
std::vector<std::string> columnsOf(std::initializer_list<const FieldDef*> fields,
                                   std::initializer_list<const char*> more = {});
std::vector<std::string> columnsOf(const std::vector<const FieldDef*>& fields);

}  // namespace varnok
