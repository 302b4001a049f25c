/*
 * Holds a list's items in a linked working copy indexed by GUID while staged rows are matched. The
 * constructor empties the list into that copy; find reads the index, and insertAfter and append
 * add new items through place. The destructor appends every held item back to the list, new ones
 * included, in their current order.
 */
#include "exchange/import_match.h"

#include <cstring>

namespace varnok {

std::size_t TGuidMatch::GuidHash::operator()(const TGUID& g) const {
  std::uint64_t a, b;
  std::memcpy(&a, g.bytes.data(), 8);
  std::memcpy(&b, g.bytes.data() + 8, 8);
  // Both 8-byte halves of the GUID feed the hash, so GUIDs that differ in only one half still
  // spread across buckets.
  return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}

TGuidMatch::TGuidMatch(TDataList& list) : list_(list) {
  for (auto& item : list_.takeItems()) {
    const auto p = items_.insert(items_.end(), std::move(item));
    index_.emplace((*p)->uid(), p);  // the first of equal GUIDs is the one found
  }
}

TGuidMatch::~TGuidMatch() {
  for (auto& item : items_) list_.append(std::move(item));
}

std::optional<TGuidMatch::Position> TGuidMatch::find(const TGUID& uid) {
  const auto it = index_.find(uid);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

std::optional<TGuidMatch::Position> TGuidMatch::find(const std::optional<TGUID>& uid) {
  if (!uid) return std::nullopt;
  return find(*uid);
}

TGuidMatch::Position TGuidMatch::place(Position before, const std::optional<TGUID>& uid) {
  auto item = list_.newItem();
  // With no uid given, the index key is whatever uid() the new item reports.
  if (uid) item->setGuid(item->layout().fields[0], *uid);
  const auto p = items_.insert(before, std::move(item));
  index_.emplace((*p)->uid(), p);
  return p;
}

TGuidMatch::Position TGuidMatch::insertAfter(const std::optional<Position>& p, const std::optional<TGUID>& uid) {
  return place(p ? std::next(*p) : items_.begin(), uid);
}

TGuidMatch::Position TGuidMatch::append(const std::optional<TGUID>& uid) { return place(items_.end(), uid); }

}  // namespace varnok
