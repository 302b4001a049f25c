/*
 * Wraps each remote operation as a call that sends a named, ordered list of string parameters and
 * returns the raw answer text. op builds the SoapOperation with an empty secrets list, and every
 * method hands it to its SoapClient. The factories pick the address: a given address is used
 * unchanged, and an empty one takes the settings' default. makeClient then builds the client
 * either from the WSDL, with the named service and port, or directly from the service URL. The two
 * enterprise-side services share one binding shape, while the data-exchange binding differs in its
 * flag, its charset spelling and the name "out".
 */
#include "services/register_clients.h"

#include <fmt/format.h>

namespace varnok {
namespace {

SoapOperation op(std::string name, std::vector<std::pair<std::string, std::string>> parameters) {
  return {std::move(name), std::move(parameters), {}};
}

// The service URL of a WSDL location: the location without its query.
std::string withoutQuery(const std::string& wsdl) { return wsdl.substr(0, wsdl.find('?')); }

// Without WSDL the default loses everything from the first '?', so an ".asmx?WSDL" location
// becomes the bare ".asmx" service URL; a non-empty address is passed on as it is in both modes.
SoapClient makeClient(bool useWsdl, const std::string& address, const std::string& defaultWsdl,
                      const char* service, const char* port, SoapClient::Binding binding,
                      const ServiceSettings& settings) {
  if (useWsdl)
    return SoapClient::fromWsdl(address.empty() ? defaultWsdl : address, service, port, std::move(binding), settings);
  return SoapClient::fromUrl(address.empty() ? withoutQuery(defaultWsdl) : address, std::move(binding), settings);
}

}  // namespace

std::string AuthorizationSoap::Login(const std::string& username, const std::string& pwd) {
  SoapOperation o = op("Login", {{"username", username}, {"pwd", pwd}});
  // The password goes in twice: once as the pwd parameter and once as an entry of secrets.
  o.secrets.push_back(pwd);
  return client_.call(o);
}

std::string EnterpriseInfoServiceSoap::GetEnterAptitudeList(const std::string& username) {
  return client_.call(op("GetEnterAptitudeList", {{"username", username}}));
}
// position travels as decimal text, so 0 becomes "0".
std::string EnterpriseInfoServiceSoap::GetProjectManagerListByUsername(const std::string& username, int position) {
  return client_.call(op("GetProjectManagerListByUsername", {{"username", username}, {"position", std::to_string(position)}}));
}
std::string EnterpriseInfoServiceSoap::GetProjectManagerListByEnterpriseId(const std::string& enterpriseId,
                                                                           int position) {
  return client_.call(
      op("GetProjectManagerListByEnterpriseId", {{"enterpriseId", enterpriseId}, {"position", std::to_string(position)}}));
}
std::string EnterpriseInfoServiceSoap::GetPersonAptitudeList(const std::string& managerId) {
  return client_.call(op("GetPersonAptitudeList", {{"managerId", managerId}}));
}

// in0 and in1 are the operation's own parameter names; managerUnderConstruction passes the caller
// id and the identity number.
std::string dataExchangePortType::getPersonSignInfo(const std::string& in0, const std::string& in1) {
  return client_.call(op("getPersonSignInfo", {{"in0", in0}, {"in1", in1}}));
}
std::string dataExchangePortType::getPersonInfo(const std::string& userToken, const std::string& projNo,
                                                const std::string& itemNo, const std::string& personType) {
  return client_.call(op("getPersonInfo", {{"userToken", userToken}, {"projNo", projNo}, {"itemNo", itemNo},
                                           {"personType", personType}}));
}
std::string dataExchangePortType::getProjectList(const std::string& userToken, const std::string& kbDate) {
  return client_.call(op("getProjectList", {{"userToken", userToken}, {"kbDate", kbDate}}));
}
std::string dataExchangePortType::getZbwjURL(const std::string& userToken, const std::string& projNo,
                                             const std::string& itemNo, const std::string& caSn) {
  return client_.call(
      op("getZbwjURL", {{"userToken", userToken}, {"projNo", projNo}, {"itemNo", itemNo}, {"caSn", caSn}}));
}
std::string dataExchangePortType::sendKbResult(const std::string& userToken, const std::string& projNo,
                                               const std::string& itemNo, const std::string& xmlData) {
  return client_.call(
      op("sendKbResult", {{"userToken", userToken}, {"projNo", projNo}, {"itemNo", itemNo}, {"xmlData", xmlData}}));
}
std::string dataExchangePortType::sendPbResult(const std::string& userToken, const std::string& projNo,
                                               const std::string& itemNo, const std::string& xmlData) {
  return client_.call(
      op("sendPbResult", {{"userToken", userToken}, {"projNo", projNo}, {"itemNo", itemNo}, {"xmlData", xmlData}}));
}
std::string dataExchangePortType::getTendererList(const std::string& userToken, const std::string& projNo,
                                                  const std::string& itemNo, const std::string& caSn) {
  return client_.call(
      op("getTendererList", {{"userToken", userToken}, {"projNo", projNo}, {"itemNo", itemNo}, {"caSn", caSn}}));
}

// Takes the sign-in default from signInWsdl, which already prefers address1 when it is set.
AuthorizationSoap GetAuthorizationSoap(bool useWsdl, const std::string& address, const ServiceSettings& settings) {
  return AuthorizationSoap(makeClient(useWsdl, address, settings.signInWsdl(), "Authorization", "AuthorizationSoap",
                                      {settings.authorizationNamespace, true, "utf-8", ""}, settings));
}

// The pickers pass address2 here, and enterpriseWsdl also falls back to address2, so both routes
// lead to the same address.
EnterpriseInfoServiceSoap GetEnterpriseInfoServiceSoap(bool useWsdl, const std::string& address,
                                                       const ServiceSettings& settings) {
  return EnterpriseInfoServiceSoap(makeClient(useWsdl, address, settings.enterpriseWsdl(), "EnterpriseInfoService",
                                              "EnterpriseInfoServiceSoap",
                                              {settings.enterpriseNamespace, true, "utf-8", ""}, settings));
}

dataExchangePortType GetdataExchangePortType(bool useWsdl, const std::string& address,
                                             const ServiceSettings& settings) {
  // The default here is the endpoint itself: the WSDL form appends "?wsdl" to it, and the plain
  // form uses it as it is.
  const std::string url = address.empty() ? settings.dataExchangeEndpoint() : address;
  SoapClient::Binding binding{settings.dataExchangeNamespace, false, "UTF-8", "out"};
  if (useWsdl)
    return dataExchangePortType(SoapClient::fromWsdl(address.empty() ? url + "?wsdl" : address, "dataExchange",
                                                     "dataExchangeHttpPort", binding, settings));
  return dataExchangePortType(SoapClient::fromUrl(url, binding, settings));
}

}  // namespace varnok
