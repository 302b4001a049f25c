#pragma once
// Finding a list's items by GUID while staged rows are assigned, and inserting new items after
// any of them. Bills run to tens of thousands of rows and a bid import inserts every norm, so the
// items are held in a linked working copy with a GUID index for the length of one assignment and
// handed back to the list, in their new order, when the matcher goes away.
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "data/data_list.h"
#include "shell/guid.h"

namespace varnok {

class TGuidMatch {
 public:
  using Items = std::list<std::unique_ptr<TDataItem>>;
  using Position = Items::iterator;

  explicit TGuidMatch(TDataList& list);
  virtual ~TGuidMatch();
  TGuidMatch(const TGuidMatch&) = delete;
  TGuidMatch& operator=(const TGuidMatch&) = delete;

  bool empty() const { return items_.empty(); }
  // The first item with this GUID.
  std::optional<Position> find(const TGUID& uid);
  std::optional<Position> find(const std::optional<TGUID>& uid);
  // A new item of the list's kind right after p, or at the top when p is none, carrying uid
  // (a fresh GUID when none is given).
  Position insertAfter(const std::optional<Position>& p, const std::optional<TGUID>& uid);
  Position append(const std::optional<TGUID>& uid);

 private:
  struct GuidHash {
    std::size_t operator()(const TGUID& g) const;
  };
  Position place(Position before, const std::optional<TGUID>& uid);
  TDataList& list_;
  Items items_;
  std::unordered_map<TGUID, Position, GuidHash> index_;
};

// The matchers of the tables the import looks rows up in.
#define VARNOK_GUID_MATCH(Name)               \
  class Name : public TGuidMatch {            \
   public:                                    \
    using TGuidMatch::TGuidMatch;             \
  };
VARNOK_GUID_MATCH(TJBXXMatch)
VARNOK_GUID_MATCH(TFBFXMatch)
VARNOK_GUID_MATCH(TQTXMMatch)
VARNOK_GUID_MATCH(TLXXMMatch)
VARNOK_GUID_MATCH(TGCHZMatch)
VARNOK_GUID_MATCH(TZYCLMatch)
VARNOK_GUID_MATCH(TJGCLMatch)
#undef VARNOK_GUID_MATCH

}  // namespace varnok
