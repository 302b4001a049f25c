#pragma once
// 设置评审项目: which bill items (主要清单) and main materials (参与评审的材料或设备) of every
// sub-project take part in the evaluation. The dialog works on copies of the five lists of each
// sub-project and writes them back only on OK.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_list.h"
#include "data/sub_project.h"
#include "window/grid_model.h"
#include "data/ichild_d.h"

namespace varnok {

// The five pages, in page order: the four bill-item tables, then the main materials.
enum class EvaluationPage { Building = 0, Electromechanical, MetalStructure, Measures, MainMaterials };
inline constexpr int kEvaluationPageCount = 5;
inline constexpr std::array<const char*, kEvaluationPageCount> kEvaluationPageCaptions = {
    "建筑工程", "机电设备及安装工程", "金属结构设备及安装工程", "措施项目", "主要材料"};

// Bill-item rows: 序号, 编号, 名称, 项目特征, 工程量, 是否设置为评审项目, UID (hidden).
inline constexpr int kEvalBillCheckColumn = 5;
inline constexpr int kEvalBillUidColumn = 6;
// Material rows: 序号, 编号, 名称, 型号规格, 数量, 单价, 限价, 是否设置为评审项目, UID (hidden).
inline constexpr int kEvalMaterialCheckColumn = 7;
inline constexpr int kEvalMaterialUidColumn = 8;

// A bill item is listed when its 类别 is the number 8 or 9, or, not being a number, exactly
// "清", "费" or "清费".
bool listedForEvaluation(std::string_view type);

// The working copy of one sub-project: its identity and copies of its JZGC, JDGC, JSGC, CSXM
// (with their fee lines and norm contents) and ZYCL lists. It lives in memory only.
struct EvaluationCopy {
  int index = 0;
  std::string name, billGuid, guid;
  std::array<TFBFXDataList, 4> billItems;
  TRCJUnitDataList mainMaterials;
};

class TEvaluationSettings {
 public:
  static constexpr const char* kCaption = "设置评审项目";
  static constexpr int kRootNode = -1;
  static constexpr const char* kRootTag = "ROOT";

  // currentIndex designates an existing sub-project; its node gets the focus and fills the grids.
  TEvaluationSettings(std::vector<std::unique_ptr<TSPrjData>>& subProjects, IChildD& window, int currentIndex);
  TEvaluationSettings(const TEvaluationSettings&) = delete;
  TEvaluationSettings& operator=(const TEvaluationSettings&) = delete;

  // The tree: the project's name at the root, one node per sub-project below it.
  const std::string& rootCaption() const { return rootCaption_; }
  int subProjectCount() const { return static_cast<int>(copies_.size()); }
  const EvaluationCopy& copy(int i) const { return *copies_.at(static_cast<size_t>(i)); }

  int focusedNode() const { return focused_; }
  // The ticks on screen go into the sub-project they show; a sub-project node then fills the
  // grids from its copies, the root leaves them as they are.
  void focusNode(int node);
  // The sub-project whose rows the grids show, -1 before any.
  int shownSubProject() const { return shown_; }

  EvaluationPage page() const { return page_; }
  // Writes the ticks on screen into their sub-project and fills the grids again.
  void setPage(EvaluationPage page);
  GridModel& grid(EvaluationPage page) { return *grids_[static_cast<size_t>(page)]; }

  // OK: the ticks on screen, then every sub-project's five lists become its copies.
  void accept();

 private:
  void fillGrids();
  void writeMarks();

  std::vector<std::unique_ptr<TSPrjData>>& subProjects_;
  std::string rootCaption_;
  std::vector<std::unique_ptr<EvaluationCopy>> copies_;
  std::array<std::unique_ptr<GridModel>, kEvaluationPageCount> grids_;
  int focused_ = kRootNode;
  int shown_ = -1;
  EvaluationPage page_ = EvaluationPage::Building;
};

// The main frame's 设置评审 with a project window open: commits the window's grids with saving,
// shows the dialog (showDialog says whether it closed with OK), writes back and refreshes the
// window's grids on OK. Returns whether OK was pressed.
bool runEvaluationSettings(IChildD& window, std::vector<std::unique_ptr<TSPrjData>>& subProjects, int currentIndex,
                           const std::function<bool(TEvaluationSettings&)>& showDialog);

}  // namespace varnok
