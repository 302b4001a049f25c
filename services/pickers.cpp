/*
 * Holds the rules behind the enterprise-qualification picker and the project-manager picker. Each
 * load clears its rows, fetches a list from the enterprise-information service through a WSDL
 * client at address2, and numbers the rows from 1. A failed call is logged and warned about, a
 * Status of "0" shows the service's message, and in both cases load returns false. The dialog then
 * forwards row indices to tick, focus and setQualification, which ignore any row out of range.
 * Each confirm requires exactly one ticked row, and ManagerPicker also requires a qualification
 * and, when checkConstruction_ is set, asks the tender platform whether the manager is already
 * busy.
 */
#include "services/pickers.h"

#include "services/register_clients.h"
#include "services/sign_in.h"

namespace varnok {
namespace {

// The pointers point into rows and stay valid only until that vector changes, which is why confirm
// uses them at once.
template <class Row>
std::vector<const Row*> tickedRows(const std::vector<Row>& rows) {
  std::vector<const Row*> out;
  for (const auto& r : rows)
    if (r.ticked) out.push_back(&r);
  return out;
}

template <class Row>
bool inRange(const std::vector<Row>& rows, int row) {
  return row >= 0 && row < static_cast<int>(rows.size());
}

}  // namespace

// Uses the non-WSDL client at the data-exchange endpoint with callerId as in0; an answer that is
// not XML also raises ServiceError.
bool managerUnderConstruction(const ServiceSettings& settings, const std::string& idNo) {
  auto platform = GetdataExchangePortType(false, settings.dataExchangeEndpoint(), settings);
  return hasProjectUnderConstruction(platform.getPersonSignInfo(settings.callerId, idNo));
}

bool QualificationPicker::load(const std::string& user) {
  rows_.clear();
  RegisterAnswer answer;
  try {
    auto service = GetEnterpriseInfoServiceSoap(true, settings_.address2, settings_);
    answer = parseRegisterAnswer(service.GetEnterAptitudeList(user));
  } catch (const ServiceError& e) {
    logServiceFailure(settings_, kConnectionTimedOut, e.what());
    ui_.warn(kConnectionTimedOut, "提示");
    return false;
  }
  if (answer.listRefused()) {
    ui_.info(answer.message, "提示");
    return false;
  }
  int number = 0;
  for (auto& name : enterpriseAptitudes(answer)) rows_.push_back({++number, std::move(name), false});
  return true;
}

void QualificationPicker::tick(int row, bool on) {
  if (inRange(rows_, row)) rows_[static_cast<std::size_t>(row)].ticked = on;
}

std::optional<std::string> QualificationPicker::confirm() {
  const auto ticked = tickedRows(rows_);
  if (ticked.empty()) {
    ui_.info("未选中任何企业资质！", "提示");
    return std::nullopt;
  }
  if (ticked.size() > 1) {
    ui_.info("只允许选中一个企业资质！", "提示");
    return std::nullopt;
  }
  return ticked.front()->name;
}

bool ManagerPicker::load(const std::string& user) {
  ui_.progressCreate(kManagerProgressCaption);
  // The bar is parked at 50 of 100 while the call blocks, and every return below closes it first.
  ui_.progressStart(100);
  ui_.progressSetPosition(50);
  rows_.clear();
  focused_ = -1;
  choices_.clear();
  RegisterAnswer answer;
  try {
    auto service = GetEnterpriseInfoServiceSoap(true, settings_.address2, settings_);
    answer = parseRegisterAnswer(service.GetProjectManagerListByUsername(user, 0));
  } catch (const ServiceError& e) {
    ui_.progressClose();
    logServiceFailure(settings_, kConnectionTimedOut, e.what());
    ui_.warn(kConnectionTimedOut, "提示");
    return false;
  }
  if (answer.listRefused()) {
    ui_.progressClose();
    ui_.info(answer.message, "提示");
    return false;
  }
  int number = 0;
  for (auto& m : projectManagers(answer)) rows_.push_back({++number, std::move(m), {}, false});
  if (!rows_.empty()) focus(0);
  ui_.progressClose();
  return true;
}

void ManagerPicker::focus(int row) {
  if (!inRange(rows_, row)) return;
  focused_ = row;
  // Rebuilt on each focus: a manager with two qualifications gives three entries, with the "\r"
  // entry first.
  choices_.assign(1, kCarriageReturnEntry);
  for (const auto& a : rows_[static_cast<std::size_t>(row)].manager.aptitudes) choices_.push_back(a);
}

void ManagerPicker::setQualification(int row, std::string qualification) {
  if (inRange(rows_, row)) rows_[static_cast<std::size_t>(row)].qualification = std::move(qualification);
}

void ManagerPicker::tick(int row, bool on) {
  if (inRange(rows_, row)) rows_[static_cast<std::size_t>(row)].ticked = on;
}

// failed tells "no answer" apart from "not busy", since both cases return false.
bool ManagerPicker::underConstruction(const std::string& idNo, bool& failed) {
  failed = false;
  try {
    return managerUnderConstruction(settings_, idNo);
  } catch (const ServiceError& e) {
    logServiceFailure(settings_, kConnectionTimedOut, e.what());
    ui_.warn(kConnectionTimedOut, "提示");
    failed = true;
    return false;
  }
}

std::optional<LookupServices::Manager> ManagerPicker::confirm() {
  const auto ticked = tickedRows(rows_);
  if (ticked.empty()) {
    ui_.info("未选中任何项目经理！", "提示");
    return std::nullopt;
  }
  if (ticked.size() > 1) {
    ui_.info("只允许选中一个项目经理！", "提示");
    return std::nullopt;
  }
  const Row& chosen = *ticked.front();
  if (chosen.qualification.empty()) {
    ui_.info("未选择已选项目经理的资质！", "提示");
    return std::nullopt;
  }
  if (checkConstruction_) {
    bool failed = false;
    const bool busy = underConstruction(chosen.manager.idNo, failed);
    // The user has already been warned, so the dialog simply stays open.
    if (failed) return std::nullopt;
    if (busy) {
      ui_.info("该项目经理已经有在建工程，不能选择！请重新选取！", "提示");
      return std::nullopt;
    }
  }
  // Only the name and the chosen qualification leave the picker; the identity number is not passed
  // on.
  return LookupServices::Manager{chosen.manager.name, chosen.qualification};
}

}  // namespace varnok
