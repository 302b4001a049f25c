#pragma once
// The check window (计算性检查 / 规范性检查): the rule list with its statuses, the findings tree,
// jumping to a finding's row, repair, grade and summary. It shows the check window model and
// forwards the user's actions to it.
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "checks/check_session.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnok::checks::ui {

// What the window asks of the program around it. Each may be left empty.
struct CheckWindowHooks {
  std::function<void()> afterLocate;  // the project window shows the row the core focused
  std::function<void()> afterRepair;  // the project window re-reads its grids
  std::function<void()> preview;      // the check report of the last run
};

// Where a window whose frame is `frame` goes so that it leaves `keep` (the located row) in sight,
// inside `area`: unchanged when it does not cover the row, else below the row when its whole height
// fits there, else above it, else on the larger side, shortened to fit.
QRect placeClearOf(const QRect& frame, const QRect& keep, const QRect& area);

class CheckWindow : public QWidget {
  Q_OBJECT
 public:
  CheckWindow(TCheckWindowModel& model, UiPort& ui, CheckWindowHooks hooks, QWidget* parent = nullptr);

  // The mode the window was made for; the program makes a new window for the other mode.
  int mode() const { return mode_; }
  TCheckWindowModel& model() const { return model_; }

  // "检查" / "重新检查".
  void runChecks();
  // Double-click on a finding row (others are ignored).
  void locate(QTreeWidgetItem* item);
  // Double-click on a rule: a status with findings shows them under "详细", filtered to the rule.
  void showRule(QTreeWidgetItem* item);
  // "修正".
  void repair();
  // Re-reads the model (after it was opened again on the project).
  void refresh();

  QTreeWidget& ruleList() const { return *rules_; }
  QTreeWidget& findings() const { return *findings_; }
  QComboBox& filter() const { return *filter_; }
  QTabWidget& tabs() const { return *tabs_; }
  QPushButton& runButton() const { return *run_; }
  QPushButton& repairButton() const { return *repair_; }
  QLabel& resultLabel() const { return *result_; }
  QLabel& tipsLabel() const { return *tips_; }
  // Columns of the findings tree.
  enum FindingColumn { ColTableId, ColGroup, ColCheckName, ColRow, ColCode, ColName, ColValue, ColCalValue,
                       ColMustRepair, ColShuju, ColModule, ColSprjid, FindingColumns };
  // Columns of the rule list.
  enum RuleColumn { ColIndex, ColCheckType, ColDescription, ColExpression, ColRuleName, ColRuleRepair, ColStatus,
                    RuleColumns };

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildRules();
  void rebuildFindings();
  void showState();
  template <typename F>
  void guarded(F&& work);

  TCheckWindowModel& model_;
  UiPort& ui_;
  CheckWindowHooks hooks_;
  int mode_;
  QPushButton* run_;
  QProgressBar* bar_;
  QLabel* result_;
  QLabel* tips_;
  QLabel* left_;
  QLabel* right_;
  QTabWidget* tabs_;
  QTreeWidget* rules_;
  QComboBox* filter_;
  QTreeWidget* findings_;
  QPushButton* preview_;
  QPushButton* repair_;
  QPushButton* excel_;
  std::vector<const FindingNode*> nodes_;
  std::optional<FindingNode> tree_;
};

}  // namespace varnok::checks::ui
