#pragma once
#include "shell/scratch_folder.h"

namespace varnok::cli {

// A private folder for a project a command works on, removed with its contents when the command ends.
class ScratchFolder : public varnok::ScratchFolder {
 public:
  ScratchFolder() : varnok::ScratchFolder("varnok-cli") {}
};

}  // namespace varnok::cli
