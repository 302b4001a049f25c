#pragma once
// The online registers from the command line: sign-in, aptitudes, managers, and the options with
// which set-basic-info fills the open project's basic information from them.
#include <string>

#include "cli_registry.h"
#include "window/project_session.h"

namespace varnok::cli {

struct ServiceLookupOptions {
  std::string kind;          // --from-service: "aptitude" or "manager"; empty: not asked for
  int pick = 0;              // --pick: the row, from 1
  int aptitude = -1;         // --aptitude: the manager's drop-down entry, 0 the carriage return
  std::string user;          // --user
  std::string passwordFile;  // --password-file ("-": standard input)
};

ServiceLookupOptions& addServiceLookupOptions(CLI::App& command);
// The window signs in (once) and runs the picker with the choices of the options; on OK the rows
// of the basic information get it and are printed. Raises VarnokError when nothing was filled.
void fillBasicInfoFromService(TfrmChild& w, const ServiceLookupOptions& o, const AppContext& ctx, UiPort& ui);

}  // namespace varnok::cli
