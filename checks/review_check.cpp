// Bill items a carried-forward bid left to be priced again, reported until their rate is touched.
#include <unordered_map>

#include "checks/item_table_check.h"
#include "data/project_xml.h"
#include "data/review_marks.h"
#include "shell/guid.h"

namespace varnok {

namespace {

class TFBFXQDXFH : public TItemTableCheck {
 public:
  using TItemTableCheck::TItemTableCheck;

  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    // The check runs on the working copy beside the project file that keeps the marks.
    for (auto& m : readReviewMarks(database.file().parent_path() / kProjectXmlName)) marks_.emplace(m.uid, m);
    if (!marks_.empty()) TItemTableCheck::Check(database, progress);
  }

 protected:
  void checkRow(const Row& row) override {
    const auto it = marks_.find(guidToString(row.item.uid()));
    if (it != marks_.end() && reviewPending(it->second, row.get(fbfx::Rate))) found(row, kReviewCaption, it->second.reason);
  }

 private:
  std::unordered_map<std::string, ReviewMark> marks_;
};

}  // namespace

void registerReviewCheck(TCheckFactory& factory) { factory.Register("FBFXQDXFH", checkClass<TFBFXQDXFH>()); }

}  // namespace varnok
