#pragma once
// Where the online registers are and how long to wait for them: Setting.ini [WebService], read
// each time a dialog of the services is created.
#include <filesystem>
#include <string>

namespace varnok {

struct ServiceSettings {
  std::string address1;  // sign-in WSDL; empty: the default on signInServer
  std::string address2;  // enterprise-information WSDL; empty: the default on enterpriseServer
  std::string dataExchangeUrl;  // service URL; empty: the default on platformServer

  std::string signInServer = "localhost";
  std::string enterpriseServer = "localhost";
  std::string platformServer = "localhost";

  std::string authorizationNamespace = "http://tempuri.org/";
  std::string enterpriseNamespace = "http://tempuri.org/";
  std::string dataExchangeNamespace = "http://dataexchange.platform/";
  // Agreed with the public tender platform; sent as in0 of getPersonSignInfo.
  std::string callerId = "3c9a7e21d05b6f48a2e9c71d40b8e35a";

  long connectTimeoutMs = 10000;
  long timeoutMs = 30000;
  // A PEM file of certificates trusted for HTTPS instead of the system's (relative to the
  // installation folder); empty: the system's.
  std::filesystem::path trustedCertificates;

  // Where the cause of a failed call is written (Log.txt there); empty: nowhere.
  std::filesystem::path logDir;

  std::string signInWsdl() const;
  std::string enterpriseWsdl() const;
  std::string dataExchangeEndpoint() const;
};

inline constexpr const char* kWebServiceSection = "WebService";

ServiceSettings readServiceSettings(const std::filesystem::path& exeDir);

}  // namespace varnok
