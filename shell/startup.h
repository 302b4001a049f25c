#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/installation.h"

namespace varnok {

// One running program per installation: an exclusive lock on a file in the installation folder,
// held for the whole run and released by the kernel when the process ends, however it ends.
class InstanceLock {
 public:
  // Null when another process holds the lock. Creates nothing when the lock file already exists,
  // so a refused second start leaves no trace.
  static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& exeDir);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};
inline constexpr const char* kInstanceLockName = "varnok.lock";

// Extracts the installation archive into a folder without its sub-folders, overwriting files;
// false when the archive cannot be read. Supplied by the archive code.
using SetupExtractor = std::function<bool(const std::filesystem::path& archive, const std::filesystem::path& target,
                                          const std::string& password)>;

// setinfo.ini [setting]: makside "1" is tender mode, anything else (default "2") bid mode.
TsetInfo readSetInfoIni(const std::filesystem::path& file);

struct StartupState {
  TsetInfo setInfo;
  std::string appTitle = kDefaultAppTitle;
  std::string splashPicture;  // bytes of start.jpg when the installation brought one
};

// Folder preparation, the installation archive, setinfo.ini and the title, in start-up order:
// ProjectDir and WorkDir are created; ExeDir/"setinfo" (when present) is extracted into ProjectDir
// with the setup password; setinfo.ini gives mode, title and About text; setinfo.ini and start.jpg
// are removed again (also when reading failed); Version.ini then composes the title.
StartupState startUp(const Folders& folders, const SetupExtractor& extract);

}  // namespace varnok
