#pragma once
// Writing files to a disc, or to an image file standing in for one ("stdio:PATH"), through
// libisoburn: Joliet names, the session left open so later burns add sessions, progress from the
// sectors written and every message of the burning libraries handed on.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

inline constexpr const char* kImageTargetPrefix = "stdio:";

// The recorders the system offers (their addresses), without the image target; nothing when the
// burning libraries cannot be initialised or cannot look for drives.
std::optional<std::vector<std::string>> recorderNames();

// The Joliet volume label holds 16 UCS-2 characters: the label is cut to what fits.
std::string jolietLabel(const std::string& utf8);

struct BurnJob {
  std::string device;                       // a recorder address or "stdio:IMAGE"
  std::string volumeLabel;                  // UTF-8, cut to the Joliet length
  std::vector<std::filesystem::path> files; // put under the disc root by their names
};

struct BurnEvents {
  std::function<void(const std::string&)> message;    // the libraries' and the burn's own messages
  std::function<void(int sectors, int total)> progress;
};

enum class BurnOutcome { Written, DriveNotReady, NoMoreSessions, NothingToBurn, WriteError };

struct BurnResult {
  BurnOutcome outcome = BurnOutcome::WriteError;
  std::string error;  // what the libraries said
};

// Burns one session. Never raises: every failure is an outcome with its text.
BurnResult burnSession(const BurnJob& job, const BurnEvents& events = {});

}  // namespace varnok
