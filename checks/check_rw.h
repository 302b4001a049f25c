#pragma once
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "checks/check_types.h"

namespace varnok {

// The rule file "CheckConfig.XML": every child element of the root is a rule.
class TCheckRW {
 public:
  // None when the document cannot be read or parsed.
  static std::unique_ptr<TCheckRW> load(const std::filesystem::path& file);
  // The same over the bytes of a document (GB2312 unless it declares UTF-8).
  static std::unique_ptr<TCheckRW> parse(std::string_view bytes);

  int count() const { return static_cast<int>(rules_.size()); }
  // None outside 0 … count − 1.
  const TCheckConfigItem* item(int i) const;
  const std::vector<TCheckConfigItem>& rules() const { return rules_; }

  // A rule file with these rules, GB2312, root "Config", one "Item" per rule.
  static std::string write(const std::vector<TCheckConfigItem>& rules);

 private:
  std::vector<TCheckConfigItem> rules_;
};

}  // namespace varnok
