#pragma once
#include "shell/scratch_folder.h"

namespace varnok::cli {

using varnok::ScratchFolder;

}  // namespace varnok::cli
