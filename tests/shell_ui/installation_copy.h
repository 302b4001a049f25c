#pragma once
// A throw-away installation of a mode: the default data and the build's setinfo archive, started
// up as the program starts.
#include "package/setinfo.h"
#include "shell/folders.h"
#include "shell/installation.h"
#include "support/temp_dir.h"

namespace varnok::test {

struct InstallationCopy {
  TempDir dir;
  AppContext ctx;
  explicit InstallationCopy(bool tender) {
    copyFolderTree(VARNOK_DEFAULT_DATA, dir.path());
    std::filesystem::copy_file(tender ? VARNOK_TENDER_SETINFO : VARNOK_BID_SETINFO, dir / "setinfo");
    ctx.folders = Folders::under(dir.path());
    const auto started = startUpInstallation(ctx.folders);
    ctx.setInfo = started.setInfo;
    ctx.appTitle = started.appTitle;
    ctx.settings = readSettings(dir.path());
  }
};

}  // namespace varnok::test
