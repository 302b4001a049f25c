#pragma once
#include "window/headless_child.h"

namespace varnok::test {

// A project window that answers every call with nothing; fakes override what their test watches.
using NullChild = HeadlessChild;

}  // namespace varnok::test
