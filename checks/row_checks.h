#pragma once
// Registration of the built-in checks by their position in the registry (1 … 68); each file
// registers the positions it implements.
namespace varnok {
class TCheckFactory;
void registerRowChecks(TCheckFactory& factory, int position);
void registerComputedChecks(TCheckFactory& factory, int position);
inline constexpr int kBuiltInCheckCount = 68;
}  // namespace varnok
