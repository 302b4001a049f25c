/*
 * Start-up work before the window appears: InstanceLock keeps one process per installation through
 * an exclusive flock on a file in the executable's folder. startUp prepares the folders, unpacks
 * the installation archive into the project folder, reads setinfo.ini and start.jpg from there and
 * removes both files again, then builds the title.
 */
#include "shell/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "shell/archive_passwords.h"
#include "shell/ini_file.h"

namespace varnok {
namespace fs = std::filesystem;

std::unique_ptr<InstanceLock> InstanceLock::acquire(const fs::path& exeDir) {
  const fs::path file = exeDir / kInstanceLockName;
  // Opening an existing file first means no file is created when it is already there.
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // An installation folder we cannot write to still runs; only then is the lock given up.
  if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // With no file at all the lock holds a descriptor of -1 and the program runs without
  // one-instance protection.
  if (fd < 0) return std::unique_ptr<InstanceLock>(new InstanceLock(-1));
  // The lock is non-blocking, so a second start fails here at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

TsetInfo readSetInfoIni(const fs::path& file) {
  const IniFile ini(file);
  TsetInfo info;
  // Only the exact text "1" selects tender mode.
  info.IsTender = ini.readString("setting", "makside", "2") == "1";
  info.AppTitle = ini.readString("setting", "Other_1");
  info.AboutText = ini.readString("setting", "Other_3");
  return info;
}

StartupState startUp(const Folders& folders, const SetupExtractor& extract) {
  StartupState state;
  folders.prepare();
  std::error_code ec;
  const fs::path archive = folders.exeDir / "setinfo";
  if (fs::is_regular_file(archive, ec) && extract) extract(archive, folders.projectDir, setupPassword(folders.exeDir));

  const fs::path picture = folders.projectDir / "start.jpg";
  const fs::path ini = folders.projectDir / "setinfo.ini";
  // Any exception while reading resets the settings to their defaults; a picture that was already
  // read stays.
  try {
    if (fs::is_regular_file(picture, ec)) {
      std::ifstream in(picture, std::ios::binary);
      state.splashPicture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    state.setInfo = readSetInfoIni(ini);
  } catch (const std::exception&) {
    state.setInfo = TsetInfo{};
  }
  // Both files are removed even when reading them failed; errors go to ec and are ignored.
  fs::remove(ini, ec);
  fs::remove(picture, ec);
  if (!state.setInfo.AppTitle.empty()) state.appTitle = state.setInfo.AppTitle;
  state.appTitle = composeTitle(state.setInfo, readVersionIni(folders.exeDir));
  return state;
}

}  // namespace varnok
