#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// 16 bytes in the Windows layout: Data1 (uint32 LE), Data2 (uint16 LE), Data3 (uint16 LE), Data4[8].
struct TGUID {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const TGUID&) const = default;
  bool isNull() const;
};

TGUID newGuid();
bool sameGuid(const TGUID& a, const TGUID& b);
// Registry text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string guidToString(const TGUID& g);
// Accepts the registry text (either case); std::nullopt for anything else.
std::optional<TGUID> parseGuid(std::string_view text);
// As parseGuid, but raises VarnokError naming the text.
TGUID stringToGuid(std::string_view text);

}  // namespace varnok
