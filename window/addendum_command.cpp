/*
 * Runs the addendum comparison. A cancelled file dialog returns null at once. The working folder
 * is written first so the comparison reads the window's current state. A strict comparison is
 * tried first; on DifferentTenderError the user is asked, and only a Yes retries with the force
 * flag. Any VarnokError is shown and ends in null.
 */
#include "window/addendum_command.h"

#include "shell/errors.h"
#include "shell/scratch_folder.h"
#include "window/project_session.h"

namespace varnok {

bool addendumCommandAvailable(bool tenderMode, bool projectOpen) { return !tenderMode && projectOpen; }

std::unique_ptr<AddendumComparison> runAddendumComparison(TfrmChild& child, UiPort& ui) {
  const std::string file = ui.chooseOpenFile(kAddendumCommandCaption, kAddendumFileFilter, "");
  if (file.empty()) return nullptr;
  try {
    child.writeWorkingFolder();
    // The unpacked tender is read whole; its folder goes when the comparison is made.
    ScratchFolder scratch("varnok-addendum");
    try {
      return compareAddendum(child.workDir(), file, scratch.path() / "tender", false);
    } catch (const DifferentTenderError&) {
      if (ui.askYesNo(kAddendumForceQuestion, "提示") != DialogResult::Yes) return nullptr;
    }
    // The forced run unpacks into a new scratch folder instead of reusing the first attempt's.
    ScratchFolder again("varnok-addendum");
    return compareAddendum(child.workDir(), file, again.path() / "tender", true);
  } catch (const VarnokError& e) {
    ui.info(e.what(), "提示");
    return nullptr;
  }
}

}  // namespace varnok
