#pragma once
// The three remote interfaces and their client factories. A client made by a factory is owned by
// the interface it returns; each call raises ServiceError when it brings no answer.
#include <string>

#include "services/service_settings.h"
#include "services/soap_client.h"

namespace varnok {

// Sign-in service: service "Authorization", port "AuthorizationSoap".
class AuthorizationSoap {
 public:
  explicit AuthorizationSoap(SoapClient client) : client_(std::move(client)) {}
  // The password is sent and nowhere else kept; it never reaches the log.
  std::string Login(const std::string& username, const std::string& pwd);
  SoapClient& client() { return client_; }

 private:
  SoapClient client_;
};

// Enterprise-information service: service "EnterpriseInfoService", port "EnterpriseInfoServiceSoap".
class EnterpriseInfoServiceSoap {
 public:
  explicit EnterpriseInfoServiceSoap(SoapClient client) : client_(std::move(client)) {}
  std::string GetEnterAptitudeList(const std::string& username);
  std::string GetProjectManagerListByUsername(const std::string& username, int position);
  std::string GetProjectManagerListByEnterpriseId(const std::string& enterpriseId, int position);
  std::string GetPersonAptitudeList(const std::string& managerId);
  SoapClient& client() { return client_; }

 private:
  SoapClient client_;
};

// The public tender platform's data-exchange service: no SOAP action, results in "out".
class dataExchangePortType {
 public:
  explicit dataExchangePortType(SoapClient client) : client_(std::move(client)) {}
  std::string getPersonSignInfo(const std::string& in0, const std::string& in1);
  std::string getPersonInfo(const std::string& userToken, const std::string& projNo, const std::string& itemNo,
                            const std::string& personType);
  std::string getProjectList(const std::string& userToken, const std::string& kbDate);
  std::string getZbwjURL(const std::string& userToken, const std::string& projNo, const std::string& itemNo,
                         const std::string& caSn);
  std::string sendKbResult(const std::string& userToken, const std::string& projNo, const std::string& itemNo,
                           const std::string& xmlData);
  std::string sendPbResult(const std::string& userToken, const std::string& projNo, const std::string& itemNo,
                           const std::string& xmlData);
  std::string getTendererList(const std::string& userToken, const std::string& projNo, const std::string& itemNo,
                              const std::string& caSn);
  SoapClient& client() { return client_; }

 private:
  SoapClient client_;
};

// Factories: an empty address takes the default of the settings (WSDL or service URL form as
// useWsdl says); with a WSDL the service and port are those named above.
AuthorizationSoap GetAuthorizationSoap(bool useWsdl, const std::string& address, const ServiceSettings& settings);
EnterpriseInfoServiceSoap GetEnterpriseInfoServiceSoap(bool useWsdl, const std::string& address,
                                                       const ServiceSettings& settings);
dataExchangePortType GetdataExchangePortType(bool useWsdl, const std::string& address,
                                             const ServiceSettings& settings);

}  // namespace varnok
