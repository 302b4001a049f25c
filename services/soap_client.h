#pragma once
// SOAP 1.1 document/literal calls over HTTP or HTTPS. The envelope is built and read here; the
// transport is libcurl with the time-outs and trust of the installation's settings.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "services/service_settings.h"

namespace varnok {

// A call that did not produce an answer: no connection, time-out, TLS failure, HTTP error, SOAP
// fault or an unreadable reply. what() is the cause for the log, never shown to the user, and never
// holds what the caller named as secret.
class ServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SoapOperation {
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;  // element name, UTF-8 text
  std::vector<std::string> secrets;  // parameter values that must never reach a log
};

class SoapClient {
 public:
  struct Binding {
    std::string ns;            // target namespace of the operations
    bool soapAction = true;    // SOAPAction: namespace + operation; otherwise an empty one
    std::string charset;       // of the request's Content-Type ("utf-8" or "UTF-8")
    std::string resultName;    // the result element; empty: <operation>Result
  };

  // A client on a WSDL location: the endpoint is the soap:address of this service and port.
  static SoapClient fromWsdl(std::string wsdlUrl, std::string service, std::string port, Binding binding,
                             const ServiceSettings& settings);
  // A client on a plain service URL.
  static SoapClient fromUrl(std::string url, Binding binding, const ServiceSettings& settings);

  // Sends the operation and returns the text of its result element. Raises ServiceError.
  std::string call(const SoapOperation& op);

  // The endpoint the calls go to; with a WSDL it is read on the first call.
  const std::string& endpoint();

 private:
  SoapClient(Binding binding, const ServiceSettings& settings) : binding_(std::move(binding)), settings_(settings) {}

  Binding binding_;
  ServiceSettings settings_;
  std::string wsdlUrl_, service_, port_;
  std::optional<std::string> endpoint_;
};

// The pieces, for the tests and the fuzz target.
std::string buildEnvelope(const std::string& ns, const SoapOperation& op);
// The result text of a SOAP response body; raises ServiceError on a fault or a malformed reply.
std::string readSoapResult(std::string_view response, const std::string& operation, const std::string& resultName);
// The soap:address of a service's port in a WSDL; raises ServiceError when there is none.
std::string readWsdlAddress(std::string_view wsdl, const std::string& service, const std::string& port);

}  // namespace varnok
