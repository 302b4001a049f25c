#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "data/vn_database.h"
#include "shell/ini_file.h"
#include "window/data_control.h"

namespace varnok {

class GridModel;

// The 28 grid bindings of one sub-project, in the window's order: JBXX, FLSZ, GCHZ, QTXM, LXXM,
// JZGC, JDGC, JSGC, CSXM, the norm-content and fee-line bindings of JZ, JD, JS and CS, ZYCL,
// CJHZ, JGCL, JGJX, PHB, JXTB, FDJ, SDJ, DDJ, SSL, SSLGX. Each one is named by its grid.
class SubProjectBindings {
 public:
  static constexpr int kCount = 28;

  SubProjectBindings(TVnDataBase& tables, UiPort& ui, const EditMode& mode);
  ~SubProjectBindings();
  SubProjectBindings(const SubProjectBindings&) = delete;
  SubProjectBindings& operator=(const SubProjectBindings&) = delete;

  // The binding of a grid of the window; null for a grid the sub-project has no binding for.
  TDataControl* find(std::string_view gridName) const;
  TDataControl& at(std::string_view gridName) const;
  std::span<TDataControl* const> all() const { return order_; }
  // What a commit saves and a refresh loads: every binding except the norm-content and fee-line
  // ones, which keep themselves up to date (the commit includes JBXX, the refresh does not).
  std::vector<TDataControl*> committed() const;
  std::vector<TDataControl*> refreshed() const;

  // Attaches every binding to its grid. Done again whenever the sub-project becomes current, so the
  // shared grids' focus and data events reach this sub-project's bindings.
  void bindAll(const std::function<GridModel&(std::string_view)>& gridNamed, const IniFile& gridColumns);
  // The review marks the bill-item grids show.
  void setReviewMarks(const std::shared_ptr<const ReviewMarkIndex>& marks);

 private:
  std::vector<std::unique_ptr<TDataControl>> owned_;
  std::array<TDataControl*, kCount> order_{};
  std::array<std::string_view, kCount> names_{};
};

}  // namespace varnok
