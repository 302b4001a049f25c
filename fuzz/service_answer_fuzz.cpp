// Any bytes as what a register sends back: the SOAP envelope, the WSDL, the Status/Message/Content
// answer with the pickers' elements, and the platform's answer. Each is read or refused with a
// ServiceError; nothing else may escape.
#include <cstdint>
#include <string_view>

#include "services/register_answer.h"
#include "services/soap_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)varnok::readSoapResult(text, "Login", "");
  } catch (const varnok::ServiceError&) {
  }
  try {
    (void)varnok::readSoapResult(text, "getPersonSignInfo", "out");
  } catch (const varnok::ServiceError&) {
  }
  try {
    (void)varnok::readWsdlAddress(text, "Authorization", "AuthorizationSoap");
  } catch (const varnok::ServiceError&) {
  }
  try {
    const auto answer = varnok::parseRegisterAnswer(text);
    (void)answer.signInAccepted();
    (void)answer.listRefused();
    (void)varnok::enterpriseAptitudes(answer);
    (void)varnok::projectManagers(answer);
  } catch (const varnok::ServiceError&) {
  }
  try {
    (void)varnok::hasProjectUnderConstruction(text);
  } catch (const varnok::ServiceError&) {
  }
  return 0;
}
