#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "data/record_layout.h"

namespace varnok {

// Converts a stored record of some layout version into the current layout of its kind. Each
// control knows its own version and size and owns the control of the version before it.
class TVerControl {
 public:
  virtual ~TVerControl();

  // Converts a record of the previous version into this control's layout.
  virtual void upgrade(const std::uint8_t* older, std::uint8_t* target) const = 0;
  virtual std::uint32_t recordSize() const = 0;
  // Builds the control of the previous version (none for the oldest one).
  virtual std::unique_ptr<TVerControl> create() const = 0;
  virtual std::int32_t version() const = 0;

  // A stored version outside 1..version() reads as version 0.
  std::int32_t effectiveVersion(std::int32_t stored) const;
  std::uint32_t storedRecordSize(std::int32_t stored) const;
  // Converts one stored record of version `stored` (storedRecordSize bytes) into target
  // (recordSize() bytes, all of which are written).
  void convert(std::int32_t stored, const std::uint8_t* record, std::uint8_t* target) const;

  const TVerControl* previous() const { return previous_.get(); }

 protected:
  void init();  // called by the concrete constructors once the virtuals are usable

 private:
  std::unique_ptr<TVerControl> previous_;
};

// The current control of a record kind, with its whole chain of older versions: one per kind for
// the whole program, since a control holds no state and every list (each bill item has two)
// would otherwise build its own chain.
const TVerControl& sharedControl(RecordKind kind);

}  // namespace varnok
