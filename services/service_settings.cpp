/*
 * Supplies the service addresses and time-outs from the WebService section of Setting.ini. Each
 * accessor returns the configured address when one is set, and otherwise a fixed URL built on the
 * server name. readServiceSettings starts from the struct's defaults and overwrites only the keys
 * that have non-empty text or a positive number.
 */
#include "services/service_settings.h"

#include <fmt/format.h>

#include "shell/ini_file.h"

namespace varnok {

std::string ServiceSettings::signInWsdl() const {
  // The default puts signInServer into a fixed URL on port 8009, and the enterprise default uses
  // port 8002.
  return address1.empty() ? fmt::format("http://{}:8009/webservice/authorization.asmx?WSDL", signInServer) : address1;
}

std::string ServiceSettings::enterpriseWsdl() const {
  return address2.empty() ? fmt::format("http://{}:8002/Webservice/EnterpriseInfoService.asmx?WSDL", enterpriseServer)
                          : address2;
}

std::string ServiceSettings::dataExchangeEndpoint() const {
  return dataExchangeUrl.empty() ? fmt::format("http://{}/JxWebService/services/dataExchange", platformServer)
                                 : dataExchangeUrl;
}

ServiceSettings readServiceSettings(const std::filesystem::path& exeDir) {
  const IniFile ini(exeDir / "Setting.ini");
  ServiceSettings s;
  const auto text = [&](const char* key, std::string& into) {
    auto v = ini.readString(kWebServiceSection, key);
    // A blank value keeps the default, so no key can be set to empty.
    if (!v.empty()) into = std::move(v);
  };
  // A time-out that is not a positive number keeps the default: zero would mean "wait forever".
  const auto millis = [&](const char* key, long& into) {
    const auto v = ini.readInteger(kWebServiceSection, key, 0);
    if (v > 0) into = v;
  };
  text("Address1", s.address1);
  text("Address2", s.address2);
  text("DataExchange", s.dataExchangeUrl);
  text("SignInServer", s.signInServer);
  text("EnterpriseServer", s.enterpriseServer);
  text("PlatformServer", s.platformServer);
  text("AuthorizationNamespace", s.authorizationNamespace);
  text("EnterpriseNamespace", s.enterpriseNamespace);
  text("DataExchangeNamespace", s.dataExchangeNamespace);
  text("CallerId", s.callerId);
  millis("ConnectTimeout", s.connectTimeoutMs);
  millis("Timeout", s.timeoutMs);
  if (auto certs = ini.readString(kWebServiceSection, "TrustedCertificates"); !certs.empty()) {
    std::filesystem::path p = certs;
    // A relative value such as "certs/ca.pem" becomes exeDir/certs/ca.pem.
    s.trustedCertificates = p.is_absolute() ? p : exeDir / p;
  }
  // Always set, so failures are logged next to the executable.
  s.logDir = exeDir;
  return s;
}

}  // namespace varnok
