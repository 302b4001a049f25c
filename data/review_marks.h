#pragma once
// Bill items a carried-forward bid left for the bidder to price again, kept in the project XML
// file ("reviews"/"review") so they travel with the package. A mark holds while the item's rate
// is still the one it was marked with.
#include <filesystem>
#include <string>
#include <vector>

namespace varnok {

inline constexpr const char* kReviewCaption = "需复核";

struct ReviewMark {
  std::string uid;     // the bill item's UID, registry text
  std::string reason;  // what changed: "新增", "单位变化", "名称或特征变化"
  double rate = 0;     // the rate the item was left with
  bool operator==(const ReviewMark&) const = default;
};

// The marks of the file; none when it is missing, unreadable or has no "reviews".
std::vector<ReviewMark> readReviewMarks(const std::filesystem::path& projectXml);
// Replaces the "reviews" element (creating the file with the skeleton when missing); other
// elements stay as they are. Raises VarnokError when the file exists but is not XML.
void writeReviewMarks(const std::filesystem::path& projectXml, const std::vector<ReviewMark>& marks);
// True while the rate is the one the mark was made with: nobody has touched it yet.
bool reviewPending(const ReviewMark& mark, double currentRate);

}  // namespace varnok
