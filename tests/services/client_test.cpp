// The three clients against the SOAP peer: what goes over the wire, and every way a call fails.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>

#include "peer.h"
#include "services/register_answer.h"
#include "services/register_clients.h"
#include "services/service_settings.h"
#include "shell/ini_file.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::Peer;

// The journal's last request whose body holds this text.
std::string requestWith(const std::string& needle) {
  // The journal holds one JSON request per line. Searching from the end finds the latest request
  // containing the needle, and the cut runs between the surrounding newlines.
  const auto journal = Peer::get().journal();
  const auto at = journal.rfind(needle);
  // No match returns "", so every later find on the result fails and prints the empty request.
  if (at == std::string::npos) return {};
  const auto begin = journal.rfind('\n', at);
  const auto end = journal.find('\n', at);
  // With no newline before the match, the line starts at 0. With none after it, end - begin is
  // huge and substr stops at the end of the journal.
  return journal.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Port 0 lets the kernel pick a free loopback port. Its number is read back, and then the socket
// is closed, so nothing listens there and a connection to it is refused.
int closedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// Returns the ServiceError's message, or "(no error)" if the call succeeds. Other exception types
// propagate.
std::string failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const ServiceError& e) {
    return e.what();
  }
  return "(no error)";
}

// An empty home gives the built-in defaults. Afterwards, each host from Setting.ini replaces the
// default host while keeping the default port, unless the host names its own port, as
// c.example:8080 does. A relative certificate path resolves against home.
TEST(ServiceSettings, DefaultsAndInstallationValues) {
  test::TempDir home;
  auto s = readServiceSettings(home.path());
  EXPECT_EQ(s.signInWsdl(), "http://localhost:8009/webservice/authorization.asmx?WSDL");
  EXPECT_EQ(s.enterpriseWsdl(), "http://localhost:8002/Webservice/EnterpriseInfoService.asmx?WSDL");
  EXPECT_EQ(s.dataExchangeEndpoint(), "http://localhost/JxWebService/services/dataExchange");
  EXPECT_EQ(s.callerId, "3c9a7e21d05b6f48a2e9c71d40b8e35a");
  EXPECT_GT(s.connectTimeoutMs, 0);
  EXPECT_GT(s.timeoutMs, 0);

  IniFile ini(home / "Setting.ini");
  ini.writeString("WebService", "SignInServer", "a.example");
  ini.writeString("WebService", "EnterpriseServer", "b.example");
  ini.writeString("WebService", "PlatformServer", "c.example:8080");
  ini.writeString("WebService", "CallerId", "0123");
  ini.writeString("WebService", "Timeout", "0");  // not a time-out: keeps the default
  ini.writeString("WebService", "ConnectTimeout", "1500");
  ini.writeString("WebService", "TrustedCertificates", "certs/ca.pem");
  ini.save();
  s = readServiceSettings(home.path());
  EXPECT_EQ(s.signInWsdl(), "http://a.example:8009/webservice/authorization.asmx?WSDL");
  EXPECT_EQ(s.enterpriseWsdl(), "http://b.example:8002/Webservice/EnterpriseInfoService.asmx?WSDL");
  EXPECT_EQ(s.dataExchangeEndpoint(), "http://c.example:8080/JxWebService/services/dataExchange");
  EXPECT_EQ(s.callerId, "0123");
  // A default-constructed ServiceSettings supplies the default time-out to compare against.
  EXPECT_EQ(s.timeoutMs, ServiceSettings{}.timeoutMs);
  EXPECT_EQ(s.connectTimeoutMs, 1500);
  EXPECT_EQ(s.trustedCertificates, home / "certs/ca.pem");
}

// With true, the address is read as a WSDL and the endpoint is taken from it. With false, as in
// the platform call below, the address is the endpoint itself.
TEST(Clients, LoginThroughTheWsdlWithActionAndCharset) {
  REQUIRE_PEER();
  const auto s = Peer::get().settings();
  auto auth = GetAuthorizationSoap(true, s.address1, s);
  const auto a = parseRegisterAnswer(auth.Login(test::kPeerUser, test::kPeerPassword));
  EXPECT_TRUE(a.signInAccepted());
  EXPECT_EQ(a.message, "登录成功");
  // The endpoint is the SOAP 1.1 address of the named port, not the SOAP 1.2 one before it.
  EXPECT_EQ(auth.client().endpoint(), Peer::get().base() + "/webservice/authorization.asmx");
  // Journal lines are JSON, so quotes inside the recorded headers and body appear
  // backslash-escaped. The SOAPAction value carries its own quotes.
  const auto sent = requestWith("<username>alice</username>");
  EXPECT_NE(sent.find("\"soapAction\":\"\\\"http://tempuri.org/Login\\\"\""), std::string::npos) << sent;
  EXPECT_NE(sent.find("\"contentType\":\"text/xml; charset=utf-8\""), std::string::npos) << sent;
  EXPECT_NE(sent.find("<Login xmlns=\\\"http://tempuri.org/\\\">"), std::string::npos) << sent;

  // The refusal message comes back with its escaped characters decoded.
  const auto refused = parseRegisterAnswer(auth.Login(test::kPeerUser, "wrong"));
  EXPECT_FALSE(refused.signInAccepted());
  EXPECT_EQ(refused.message, "用户名或密码错误，请联系<管理员> & 重试！");
}

TEST(Clients, EnterpriseListsAndThePlatformWithoutAction) {
  REQUIRE_PEER();
  const auto s = Peer::get().settings();
  auto ent = GetEnterpriseInfoServiceSoap(true, s.address2, s);
  // The peer lists three aptitudes and three managers for this user, and the second call sends
  // position 0.
  EXPECT_EQ(enterpriseAptitudes(parseRegisterAnswer(ent.GetEnterAptitudeList(test::kPeerUser))).size(), 3u);
  EXPECT_EQ(projectManagers(parseRegisterAnswer(ent.GetProjectManagerListByUsername(test::kPeerUser, 0))).size(), 3u);
  const auto sent = requestWith("<position>0</position>");
  EXPECT_NE(sent.find("http://tempuri.org/GetProjectManagerListByUsername"), std::string::npos) << sent;

  // The platform client takes its endpoint directly. Its SOAPAction is an empty quoted string, its
  // charset is spelled UTF-8, and its namespace comes from the settings.
  auto platform = GetdataExchangePortType(false, s.dataExchangeEndpoint(), s);
  EXPECT_TRUE(hasProjectUnderConstruction(platform.getPersonSignInfo(s.callerId, "110101197503030033")));
  EXPECT_FALSE(hasProjectUnderConstruction(platform.getPersonSignInfo(s.callerId, "110101198001010011")));
  const auto call = requestWith("<in1>110101198001010011</in1>");
  EXPECT_NE(call.find("\"soapAction\":\"\\\"\\\"\""), std::string::npos) << call;
  EXPECT_NE(call.find("charset=UTF-8"), std::string::npos) << call;
  EXPECT_NE(call.find("<getPersonSignInfo xmlns=\\\"http://peer.test/dataExchange\\\">"), std::string::npos) << call;
  // The platform refuses a caller it does not know.
  EXPECT_NE(failure([&] { platform.getPersonSignInfo("not-agreed", "1"); }).find("unknown caller"), std::string::npos);
}

// Each case pairs a failing call with a fragment its message must contain: a SOAP fault, an HTTP
// status, the wrong WSDL, a reply that is not XML, a refused connection, or a URL scheme that is
// not used.
TEST(Clients, EveryFailureIsAServiceErrorWithItsCause) {
  REQUIRE_PEER();
  const auto s = Peer::get().settings();
  const auto base = Peer::get().base();
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* cause;
  } cases[] = {
      {"fault", [&] { GetAuthorizationSoap(true, s.address1, s).Login("fault", "x"); }, "服务内部错误"},
      {"no such path", [&] { GetAuthorizationSoap(false, base + "/missing", s).Login("a", "b"); }, "HTTP 404"},
      {"WSDL not found", [&] { GetAuthorizationSoap(true, base + "/missing?WSDL", s).Login("a", "b"); }, "HTTP 404"},
      {"WSDL of another service", [&] { GetAuthorizationSoap(true, s.address2, s).Login("a", "b"); },
       "no service Authorization"},
      {"reply not XML", [&] { GetAuthorizationSoap(false, base + "/broken", s).Login("a", "b"); }, "not XML"},
      {"refused connection",
       [&] { GetAuthorizationSoap(false, fmt::format("http://127.0.0.1:{}/x", closedPort()), s).Login("a", "b"); },
       "Couldn't connect"},
      {"other scheme", [&] { GetAuthorizationSoap(false, "file:///etc/passwd", s).Login("a", "b"); }, "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cause = failure(c.call);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
  }
  // A malformed answer document inside a sound envelope comes back as text and fails to load.
  EXPECT_THROW(parseRegisterAnswer(GetAuthorizationSoap(true, s.address1, s).Login("malformed", "x")), ServiceError);
}

TEST(Clients, SlowAnswerStopsAtTheTimeOut) {
  REQUIRE_PEER();
  auto s = Peer::get().settings();
  // A 300 ms limit against a peer that delays its answer for this user.
  s.timeoutMs = 300;
  auto ent = GetEnterpriseInfoServiceSoap(true, s.address2, s);
  const auto start = std::chrono::steady_clock::now();
  const auto cause = failure([&] { ent.GetEnterAptitudeList("slow"); });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(cause.find("Timeout was reached"), std::string::npos) << cause;
  // Well before the peer would have answered (10 s).
  EXPECT_LT(took, std::chrono::seconds(5));
}

// The peer echoes the password in its fault, and the client must mask it as *** before it reaches
// the error message.
TEST(Clients, SecretsNeverInTheCause) {
  REQUIRE_PEER();
  const auto s = Peer::get().settings();
  const auto cause = failure([&] { GetAuthorizationSoap(true, s.address1, s).Login("echo", "Top-Secret-42"); });
  EXPECT_NE(cause.find("口令 *** 不对"), std::string::npos) << cause;
  EXPECT_EQ(cause.find("Top-Secret-42"), std::string::npos) << cause;
}

// settings(true) points every address at the peer's HTTPS port. Until the peer's self-signed
// certificate is trusted, the handshake fails with a certificate error. After that, the login
// succeeds and the endpoint taken from the WSDL is https.
TEST(Clients, HttpsNeedsTheCertificateTrusted) {
  REQUIRE_PEER();
  ASSERT_GT(Peer::get().httpsPort(), 0);
  auto s = Peer::get().settings(true);
  const auto cause = failure([&] { GetAuthorizationSoap(true, s.address1, s).Login(test::kPeerUser, "x"); });
  EXPECT_NE(cause.find("certificate"), std::string::npos) << cause;

  s.trustedCertificates = Peer::get().certificate();
  auto auth = GetAuthorizationSoap(true, s.address1, s);
  EXPECT_TRUE(parseRegisterAnswer(auth.Login(test::kPeerUser, test::kPeerPassword)).signInAccepted());
  EXPECT_EQ(auth.client().endpoint().rfind("https://127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace varnok
