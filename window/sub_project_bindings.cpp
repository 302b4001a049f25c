/*
 * Builds the fixed set of kCount grid bindings of one sub-project by walking the grid catalogue,
 * skipping specialty entries. Bindings it creates are owned by owned_, while order_ and names_
 * hold, at matching indices, the binding pointer and grid name in catalogue order. A bill-item
 * entry creates three bindings at once; its two sub-grid entries later pick theirs up by name.
 * Lookups scan names_ linearly. committed and refreshed filter order_, and bindAll reattaches
 * every entry to the grid of the same name.
 */
#include "window/sub_project_bindings.h"

#include <map>
#include <stdexcept>
#include <string>

#include "window/grid_catalog.h"

namespace varnok {

SubProjectBindings::SubProjectBindings(TVnDataBase& tables, UiPort& ui, const EditMode& mode) {
  // A bill-item grid comes before its two sub-grids in the catalogue; the sub-grids' bindings are
  // made with it and wait here until their own entry is reached.
  std::map<std::string, TDataControl*, std::less<>> subGrids;
  int n = 0;
  for (const auto& info : gridCatalog()) {
    if (info.kind == BindingKind::Specialty) continue;  // the project's, not a sub-project's
    // Checked before writing, so order_ and names_ are never indexed past kCount.
    if (n == kCount) throw std::logic_error("more sub-project grids than bindings");
    TDataControl* binding = nullptr;
    switch (info.kind) {
      case BindingKind::BillItems: {
        auto norm = std::make_unique<TDEHLDataControl>(ui, mode);
        auto fee = std::make_unique<TDEQFDataControl>(ui, mode);
        // Characters 8 and 9 of the grid name: "DataViewJZGC" gives "DataViewJZ", so the sub-grids
        // must be catalogued as "DataViewJZ_DEHL" and "DataViewJZ_DEQF".
        const std::string prefix = "DataView" + std::string(info.name.substr(8, 2));
        subGrids[prefix + "_DEHL"] = norm.get();
        subGrids[prefix + "_DEQF"] = fee.get();
        // The bill binding gets references to norm and fee before they move into owned_. Moving a
        // unique_ptr leaves the object where it is, so those references stay valid.
        owned_.push_back(std::make_unique<TFBFXDataControl>(&tables.billItems(*info.table), *norm, *fee, ui, mode));
        binding = owned_.back().get();
        owned_.push_back(std::move(norm));
        owned_.push_back(std::move(fee));
        break;
      }
      case BindingKind::NormContents:
      case BindingKind::FeeLines: {
        // Resolves only if a bill-item entry earlier in the catalogue registered this exact name.
        const auto found = subGrids.find(info.name);
        if (found == subGrids.end()) throw std::logic_error("sub-grid listed before its bill-item grid");
        binding = found->second;
        break;
      }
      default:
        owned_.push_back(createBinding(info.kind, &tables.list(*info.table), ui, mode));
        binding = owned_.back().get();
    }
    order_[static_cast<size_t>(n)] = binding;
    names_[static_cast<size_t>(n)] = info.name;
    ++n;
  }
  // The catalogue must yield exactly kCount entries, or construction fails.
  if (n != kCount) throw std::logic_error("fewer sub-project grids than bindings");
}

SubProjectBindings::~SubProjectBindings() = default;

TDataControl* SubProjectBindings::find(std::string_view gridName) const {
  // Returns the first binding whose grid name matches.
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == gridName) return order_[i];
  return nullptr;
}

TDataControl& SubProjectBindings::at(std::string_view gridName) const {
  auto* b = find(gridName);
  if (!b) throw std::logic_error("no sub-project binding for grid " + std::string(gridName));
  return *b;
}

std::vector<TDataControl*> SubProjectBindings::committed() const {
  std::vector<TDataControl*> out;
  for (auto* b : order_)
    if (b->kind() != BindingKind::NormContents && b->kind() != BindingKind::FeeLines) out.push_back(b);
  return out;
}

std::vector<TDataControl*> SubProjectBindings::refreshed() const {
  auto out = committed();
  // Removes the first binding in catalogue order, the one for JBXX.
  out.erase(out.begin());  // JBXX: the grid shows the project's basic information
  return out;
}

void SubProjectBindings::bindAll(const std::function<GridModel&(std::string_view)>& gridNamed,
                                 const IniFile& gridColumns) {
  // gridNamed is called once per name and must return a grid for each of the kCount names.
  for (size_t i = 0; i < order_.size(); ++i) order_[i]->Bind(gridNamed(names_[i]), gridColumns);
}

void SubProjectBindings::setReviewMarks(const std::shared_ptr<const ReviewMarkIndex>& marks) {
  // Only bill-item bindings accept review marks; the cast skips every other kind.
  for (auto* b : order_)
    if (auto* bill = dynamic_cast<TFBFXDataControl*>(b)) bill->setReviewMarks(marks);
}

}  // namespace varnok
