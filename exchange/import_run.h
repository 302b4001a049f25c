#pragma once
// The import proper: the 22 steps that prepare each list of a sub-project and assign the staged
// rows into it, and the accounting of what came in.
#include "data/vn_database.h"
#include "exchange/exchange_report.h"
#include "exchange/import_support.h"

namespace varnok {

class TImport {
 public:
  TImport(TVnDataBase& database, exchange::I_Exterior& exterior, const ImportOptions& options, UiPort& ui,
          ExchangeReport& report)
      : database_(database), exterior_(exterior), options_(options), ui_(ui), report_(report) {}

  // Runs the steps in order; afterwards the report holds every table's account and the two totals.
  void run();

 private:
  TVnDataBase& database_;
  exchange::I_Exterior& exterior_;
  const ImportOptions& options_;
  UiPort& ui_;
  ExchangeReport& report_;
};

// The sub-project's project total: Total of its summary row "YSST_GCHZ_HJ", none when it has no
// such row or the amount was never set.
std::optional<double> projectTotal(const TVnDataBase& database);

}  // namespace varnok
