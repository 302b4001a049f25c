/*
 * Copies each sub-project's four bill-item lists and its main-material list into EvaluationCopy
 * objects, then fills five grids from the copy of the sub-project on show. Ticks are written back
 * into that copy whenever the focus or the page changes. accept() then pushes every copy over its
 * sub-project's database, and the real data is untouched before that. fillGrids and writeMarks
 * share shown_ and the column layout: each row's hidden UID is the key that finds its item again.
 */
#include "window/evaluation.h"

#include <stdexcept>
#include <unordered_map>

#include "data/records.h"
#include "shell/numbers.h"
#include "window/data_control.h"

namespace varnok {
namespace {

// The order matches EvaluationPage's first four values, so grids_[t], billItems[t] and
// kBillTables[t] always refer to the same table.
constexpr std::array<TableId, 4> kBillTables = {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM};
constexpr const char* kCheckCaption = "是否设置为评审项目";

// The column name is "col" plus its position, so position 5 gives "col5". The caption is also kept
// as the design caption.
GridColumn column(std::string caption, int position, bool editable = false, bool visible = true) {
  GridColumn c;
  c.name = "col" + std::to_string(position);
  c.designCaption = caption;
  c.caption = std::move(caption);
  c.designPosition = position;
  c.editable = editable;
  c.visible = visible;
  return c;
}

// Positions 5 and 6 must stay equal to kEvalBillCheckColumn and kEvalBillUidColumn, which
// writeMarks reads back. Likewise, the material grid's positions 7 and 8 must match the material
// constants.
std::unique_ptr<GridModel> billGrid(const char* name) {
  return std::make_unique<GridModel>(
      name, std::vector<GridColumn>{column("序号", 0), column("编号", 1), column("名称", 2), column("项目特征", 3),
                                    column("工程量", 4), column(kCheckCaption, 5, true), column("UID", 6, false, false)});
}

std::unique_ptr<GridModel> materialGrid() {
  return std::make_unique<GridModel>(
      "EvaluationZYCL",
      std::vector<GridColumn>{column("序号", 0), column("编号", 1), column("名称", 2), column("型号规格", 3),
                              column("数量", 4), column("单价", 5), column("限价", 6), column(kCheckCaption, 7, true),
                              column("UID", 8, false, false)});
}

// Quantities and prices show an empty cell for 0 (and for a number never set).
std::string amountText(double v) { return v == 0 || v == kNotSetDouble ? std::string() : formatGeneral(v); }

}  // namespace

// A type that parses as a number is judged only by its value. The three texts are compared only
// when parsing fails, and they must match exactly.
bool listedForEvaluation(std::string_view type) {
  if (auto v = tryParseDecimal(type)) return *v == 8 || *v == 9;
  return type == "清" || type == "费" || type == "清费";
}

TEvaluationSettings::TEvaluationSettings(std::vector<std::unique_ptr<TSPrjData>>& subProjects, IChildD& window,
                                         int currentIndex)
    : subProjects_(subProjects), rootCaption_(window.GetProjectName()) {
  // An index outside the list is rejected before any copy is made, since the focusNode call at the
  // end must select a real sub-project.
  if (currentIndex < 0 || currentIndex >= static_cast<int>(subProjects.size()))
    throw std::out_of_range("evaluation settings: no current sub-project");
  // Copies are built for all sub-projects in vector order, so accept() can pair copies_[s] with
  // subProjects_[s].
  for (const auto& sprj : subProjects) {
    auto c = std::make_unique<EvaluationCopy>();
    c->index = sprj->index();
    c->name = sprj->name();
    c->billGuid = sprj->billGuid();
    c->guid = sprj->guid();
    for (size_t t = 0; t < kBillTables.size(); ++t) copyBillItems(c->billItems[t], sprj->database().billItems(kBillTables[t]));
    c->mainMaterials.assign(sprj->database().list(TableId::ZYCL));
    copies_.push_back(std::move(c));
  }
  grids_ = {billGrid("EvaluationJZGC"), billGrid("EvaluationJDGC"), billGrid("EvaluationJSGC"),
            billGrid("EvaluationCSXM"), materialGrid()};
  // Runs after grids_ exists. Because shown_ is still -1, writeMarks does nothing here, and
  // fillGrids then loads this sub-project.
  focusNode(currentIndex);
}

void TEvaluationSettings::focusNode(int node) {
  if (node != kRootNode && (node < 0 || node >= subProjectCount())) throw std::out_of_range("evaluation node");
  // Ticks made while the root had the focus still belong to the rows on screen.
  writeMarks();
  focused_ = node;
  // The root leaves shown_ unchanged, so the grids keep the last sub-project. Its ticks are
  // written back on the next focus or page change.
  if (node == kRootNode) return;
  shown_ = node;
  fillGrids();
}

void TEvaluationSettings::setPage(EvaluationPage page) {
  writeMarks();
  page_ = page;
  fillGrids();
}

void TEvaluationSettings::fillGrids() {
  if (shown_ < 0) return;
  const EvaluationCopy& c = *copies_[static_cast<size_t>(shown_)];
  for (size_t t = 0; t < kBillTables.size(); ++t) {
    GridModel& g = *grids_[t];
    GridUpdate update(g);
    g.clearRows();
    const TFBFXDataList& list = c.billItems[t];
    // number counts only listed rows, so 序号 has no gaps. For example, items of type 8, 3 and 9
    // become rows 1 and 2.
    int number = 0;
    for (int i = 0; i < list.count(); ++i) {
      const TFBFXDataItem& item = list.billItem(i);
      if (!listedForEvaluation(item.getText(fbfx::Type))) continue;
      const int row = g.appendRow();
      g.cellsForLoad(row) = {std::to_string(++number), item.getText(fbfx::Code), item.getText(fbfx::Name),
                             item.getText(fbfx::Attr), amountText(item.getDouble(fbfx::Quantity)),
                             boolCellText(item.getBool(fbfx::Mainflag)), guidToString(item.uid())};
    }
  }
  // The material page lists every ZYCL item with no type filter, numbered from its list index.
  GridModel& g = *grids_[static_cast<size_t>(EvaluationPage::MainMaterials)];
  GridUpdate update(g);
  g.clearRows();
  for (int i = 0; i < c.mainMaterials.count(); ++i) {
    const TDataItem& item = c.mainMaterials.item(i);
    const int row = g.appendRow();
    g.cellsForLoad(row) = {std::to_string(i + 1),
                           item.getText(rcj::Code),
                           item.getText(rcj::Name),
                           item.getText(rcj::Spe),
                           amountText(item.getDouble(rcj::Quantity)),
                           amountText(item.getDouble(rcj::Price)),
                           amountText(item.getDouble(rcj::LimitedPrice)),
                           boolCellText(item.getBool(rcj::IsPSCLORSB)),
                           guidToString(item.uid())};
  }
}

void TEvaluationSettings::writeMarks() {
  if (shown_ < 0) return;
  EvaluationCopy& c = *copies_[static_cast<size_t>(shown_)];
  // Each row's UID goes to the first item of that GUID that the grid could list.
  const auto markRows = [](const GridModel& g, int uidColumn, int checkColumn, TDataList& list, const FieldDef& mark,
                           bool billItems) {
    // The map is built with the same filter fillGrids used, so a bill item that was never listed
    // keeps its mark unchanged.
    std::unordered_map<std::string, TDataItem*> byUid;
    for (int i = 0; i < list.count(); ++i) {
      TDataItem& item = list.item(i);
      if (billItems && !listedForEvaluation(item.getText(fbfx::Type))) continue;
      byUid.emplace(guidToString(item.uid()), &item);
    }
    for (int row = 0; row < g.rowCount(); ++row) {
      const auto it = byUid.find(g.cell(row, uidColumn));
      // A row whose UID matches no item is skipped. A matching item's mark is overwritten with the
      // parsed cell value.
      if (it != byUid.end()) it->second->setBool(mark, parseBoolCell(g.cell(row, checkColumn)));
    }
  };
  // All five grids are written, not only the visible page, because fillGrids reloads all five.
  for (size_t t = 0; t < kBillTables.size(); ++t)
    markRows(*grids_[t], kEvalBillUidColumn, kEvalBillCheckColumn, c.billItems[t], fbfx::Mainflag, true);
  markRows(*grids_[static_cast<size_t>(EvaluationPage::MainMaterials)], kEvalMaterialUidColumn,
           kEvalMaterialCheckColumn, c.mainMaterials, rcj::IsPSCLORSB, false);
}

void TEvaluationSettings::accept() {
  writeMarks();
  for (size_t s = 0; s < copies_.size() && s < subProjects_.size(); ++s) {
    const EvaluationCopy& c = *copies_[s];
    TVnDataBase& db = subProjects_[s]->database();
    for (size_t t = 0; t < kBillTables.size(); ++t) copyBillItems(db.billItems(kBillTables[t]), c.billItems[t]);
    // assign replaces the whole ZYCL list with the copy, so every field of those items comes from
    // the copy taken at construction.
    db.list(TableId::ZYCL).assign(c.mainMaterials);
  }
}

bool runEvaluationSettings(IChildD& window, std::vector<std::unique_ptr<TSPrjData>>& subProjects, int currentIndex,
                           const std::function<bool(TEvaluationSettings&)>& showDialog) {
  // Committing first means the copies the constructor takes include edits still pending in the
  // window's grids.
  window.CommitGrids(true, {});
  TEvaluationSettings dialog(subProjects, window, currentIndex);
  // A missing showDialog counts as Cancel, and nothing is written back.
  if (!showDialog || !showDialog(dialog)) return false;
  dialog.accept();
  window.RefreshGrids();
  return true;
}

}  // namespace varnok
