/*
 * Builds SOAP 1.1 request envelopes, reads results out of SOAP replies and finds a service's SOAP
 * address in a WSDL, all with pugixml. SoapClient ties these to httpExchange: call() resolves the
 * endpoint (fetching and caching it from the WSDL the first time, when built with fromWsdl), posts
 * the envelope built from the Binding and the operation, then hands the reply body to
 * readSoapResult. Every failure surfaces as ServiceError, and call() rewrites each message so that
 * none of the operation's secrets appear in it. Element names are matched by local name, so any
 * namespace prefix the service chooses is accepted.
 */
#include "services/soap_client.h"

#include <fmt/format.h>

#include <pugixml.hpp>
#include <sstream>

#include "services/http_transport.h"

namespace varnok {
namespace {

constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// Drops everything up to and including the first colon: "soap:Body" gives "Body", and a name
// without a prefix is returned whole.
std::string_view localName(const char* qualified) {
  std::string_view n = qualified;
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns the first child element with this local name, or a null node that callers test with `if
// (!node)`.
pugi::xml_node childNamed(pugi::xml_node parent, std::string_view local) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
  return {};
}

pugi::xml_node firstElement(pugi::xml_node parent) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// Joins only the direct text and CDATA children, so text inside nested elements is not included.
std::string textOf(pugi::xml_node n) {
  std::string s;
  for (auto c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  return s;
}

// Parsing errors become ServiceError naming the document ("the SOAP reply", "the WSDL") with
// pugixml's description and byte offset.
pugi::xml_document parseReply(std::string_view text, std::string_view what) {
  pugi::xml_document doc;
  const auto r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) throw ServiceError(fmt::format("{} is not XML: {} at byte {}", what, r.description(), r.offset));
  return doc;
}

// What a reply says when it is not what was asked for, cut short for the log.
std::string excerpt(std::string_view body) {
  // Control bytes are blanked so that a multi-line body stays on one log line; the ellipsis is
  // added only when something was cut.
  constexpr std::size_t kMax = 200;
  std::string s(body.substr(0, kMax));
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return body.size() > kMax ? s + "…" : s;
}

std::string scrub(std::string text, const std::vector<std::string>& secrets) {
  // An empty secret is skipped, because find("") would match at every position.
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    // After a replacement the search resumes just past the three inserted characters, so the
    // replacement text itself is not searched again.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace

// The call element carries the binding namespace as its default xmlns, so the parameter children
// are in that namespace too, as document/literal expects. Parameters are written in the order
// given, and pugixml escapes their text.
std::string buildEnvelope(const std::string& ns, const SoapOperation& op) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  auto env = doc.append_child("soap:Envelope");
  env.append_attribute("xmlns:soap") = kEnvelopeNs;
  env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
  auto call = env.append_child("soap:Body").append_child(op.name.c_str());
  call.append_attribute("xmlns") = ns.c_str();
  for (const auto& [name, value] : op.parameters) call.append_child(name.c_str()).text() = value.c_str();
  std::ostringstream out;
  // Raw format keeps the body free of added indentation and line breaks.
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

// Checks run in order: envelope, Body, first element of the Body, fault, then the expected
// "<operation>Response" wrapper. A fault is reported with its faultcode and faultstring before the
// wrapper name is checked.
std::string readSoapResult(std::string_view response, const std::string& operation, const std::string& resultName) {
  const auto doc = parseReply(response, "the SOAP reply");
  const auto envelope = doc.document_element();
  if (localName(envelope.name()) != "Envelope") throw ServiceError("the reply is not a SOAP envelope");
  const auto body = childNamed(envelope, "Body");
  if (!body) throw ServiceError("the SOAP envelope has no Body");
  const auto answer = firstElement(body);
  if (!answer) throw ServiceError("the SOAP Body is empty");
  if (localName(answer.name()) == "Fault")
    throw ServiceError(fmt::format("SOAP fault {}: {}", textOf(childNamed(answer, "faultcode")),
                                   textOf(childNamed(answer, "faultstring"))));
  if (localName(answer.name()) != operation + "Response")
    throw ServiceError(fmt::format("the SOAP Body holds {} instead of {}Response", answer.name(), operation));
  // With an empty resultName the element looked up is "<operation>Result"; for example, operation
  // "GetList" gives "GetListResult".
  auto result = childNamed(answer, resultName.empty() ? operation + "Result" : resultName);
  if (!result) throw ServiceError(fmt::format("{}Response has no result element", operation));
  // A service may put the answer document in as elements instead of as text.
  if (auto inner = firstElement(result)) {
    std::ostringstream out;
    // Only the first child element is serialised; any text or later siblings next to it are not
    // returned.
    inner.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
  }
  return textOf(result);
}

// Walks definitions → service (matching name) → port (matching name) → address children. The first
// matching port decides the outcome: it yields a location or raises an error, and later ports with
// the same name are never looked at.
std::string readWsdlAddress(std::string_view wsdl, const std::string& service, const std::string& port) {
  const auto doc = parseReply(wsdl, "the WSDL");
  const auto defs = doc.document_element();
  if (localName(defs.name()) != "definitions") throw ServiceError("the WSDL has no definitions");
  for (auto s = defs.first_child(); s; s = s.next_sibling()) {
    if (localName(s.name()) != "service" || service != s.attribute("name").value()) continue;
    for (auto p = s.first_child(); p; p = p.next_sibling()) {
      if (localName(p.name()) != "port" || port != p.attribute("name").value()) continue;
      // SOAP 1.1 address first; a port with only a SOAP 1.2 address is not one we can talk to.
      for (auto a = p.first_child(); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element || localName(a.name()) != "address") continue;
        // The prefix is the part before the colon; a name without one yields the whole name, which
        // then matches no prefix declaration.
        const std::string_view prefix = std::string_view(a.name()).substr(0, std::string_view(a.name()).find(':'));
        const std::string nsAttr = fmt::format("xmlns:{}", prefix);
        const char* ns = a.attribute(nsAttr.c_str()).value();
        // The prefix declaration is searched outward: on the address, then the port, then the
        // service, then definitions. An address whose prefix is declared on some other ancestor
        // resolves to an empty namespace and is accepted.
        if (!*ns) ns = p.attribute(nsAttr.c_str()).value();
        if (!*ns) ns = s.attribute(nsAttr.c_str()).value();
        if (!*ns) ns = defs.attribute(nsAttr.c_str()).value();
        if (std::string_view(ns) == "http://schemas.xmlsoap.org/wsdl/soap12/") continue;
        const std::string location = a.attribute("location").value();
        // An address with no location ends the search for this port and leads to the "no SOAP
        // address" error.
        if (location.empty()) break;
        return location;
      }
      throw ServiceError(fmt::format("the WSDL port {}/{} has no SOAP address", service, port));
    }
  }
  throw ServiceError(fmt::format("the WSDL has no service {} with port {}", service, port));
}

SoapClient SoapClient::fromWsdl(std::string wsdlUrl, std::string service, std::string port, Binding binding,
                                const ServiceSettings& settings) {
  SoapClient c(std::move(binding), settings);
  c.wsdlUrl_ = std::move(wsdlUrl);
  c.service_ = std::move(service);
  c.port_ = std::move(port);
  return c;
}

SoapClient SoapClient::fromUrl(std::string url, Binding binding, const ServiceSettings& settings) {
  SoapClient c(std::move(binding), settings);
  c.endpoint_ = std::move(url);
  return c;
}

// The WSDL is fetched only while endpoint_ is unset, and it is cached only after a successful
// read. A failed fetch or parse therefore throws and is retried on the next call.
const std::string& SoapClient::endpoint() {
  if (!endpoint_) {
    const auto r = httpExchange(wsdlUrl_, {}, {}, false, settings_);
    if (r.status != 200) throw ServiceError(fmt::format("{}: HTTP {} for the WSDL", wsdlUrl_, r.status));
    endpoint_ = readWsdlAddress(r.body, service_, port_);
  }
  return *endpoint_;
}

std::string SoapClient::call(const SoapOperation& op) {
  try {
    const std::string& url = endpoint();
    // With soapAction the header is the namespace directly followed by the operation name, with no
    // separator added; otherwise it is an empty quoted string.
    const std::string action = binding_.soapAction ? binding_.ns + op.name : std::string();
    const std::vector<std::string> headers = {
        fmt::format("Content-Type: text/xml; charset={}", binding_.charset),
        fmt::format("SOAPAction: \"{}\"", action),
        "Expect:",
    };
    const auto r = httpExchange(url, headers, buildEnvelope(binding_.ns, op), true, settings_);
    // A fault comes with status 500; anything else that is not 200 has no answer to read.
    if (r.status != 200 && r.status != 500)
      throw ServiceError(fmt::format("{}: HTTP {} for {}: {}", url, r.status, op.name, excerpt(r.body)));
    // The inner handler adds the URL and operation to reply errors and marks a 500 reply. The
    // outer handler then scrubs whatever message results, including transport and WSDL errors.
    try {
      return readSoapResult(r.body, op.name, binding_.resultName);
    } catch (const ServiceError& e) {
      if (r.status == 500) throw ServiceError(fmt::format("{}: HTTP 500 for {}: {}", url, op.name, e.what()));
      throw ServiceError(fmt::format("{}: {}: {}", url, op.name, e.what()));
    }
  } catch (const ServiceError& e) {
    throw ServiceError(scrub(e.what(), op.secrets));
  }
}

}  // namespace varnok
