#pragma once
// The user's commands that exchange interface files with the open project. Each asks its questions
// and shows its messages through the host's ui port; the returned report is what the CLI prints,
// what the GUI shows as the details of the success message and what goes to the log.
#include <optional>

#include "exchange/exchange_host.h"
#include "exchange/exchange_report.h"

namespace varnok {

// Import of an interface file into the current sub-project (the file is chosen through the ui
// port's open dialog). std::nullopt when nothing was imported (cancelled, refused, library absent).
std::optional<ExchangeReport> runImportCommand(ExchangeHost& host);

// Export of every sub-project into a folder chosen through the ui port, one file per sub-project.
// std::nullopt when nothing was written.
std::optional<ExchangeReport> runExportCommand(ExchangeHost& host);

// Copy of the tender lists kept by tender-mode imports into a chosen folder.
void runExportTenderListsCommand(ExchangeHost& host);

}  // namespace varnok
