#pragma once
// 对比招标补遗 of the bid mode: the open project against an addendum's tender bill.
#include <memory>

#include "addenda/comparison_list.h"
#include "shell/ui_port.h"

namespace varnok {

class TfrmChild;

// Offered in the bid mode while a project is open.
bool addendumCommandAvailable(bool tenderMode, bool projectOpen);

// Asks for the addendum's tender file (a tender file, interface file or package), writes the
// project's working folder so the comparison reads what the window shows, and compares the two
// with the project's prices; bills of different tenders only after the user agreed. Null when the
// user cancelled or a side could not be read (after the message). The project is only read.
std::unique_ptr<AddendumComparison> runAddendumComparison(TfrmChild& child, UiPort& ui);

}  // namespace varnok
