/*
 * Runs one SOAP test peer per test process: a node script as a child process, with an openssl
 * self-signed certificate and a request journal in a per-process temporary folder. Peer::get
 * builds it on first use. The constructor stores a reason in error_ and stops early when node, the
 * soap package, openssl or a pipe is missing, or when the child never reports its ports. base and
 * settings build addresses on the reported ports, and journal reads the requests the child
 * records. The destructor closes the child's input, waits about a second, kills the child if it is
 * still running, and removes the folder.
 */
#include "peer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/ini_file.h"

namespace varnok::test {
namespace fs = std::filesystem;

namespace {
// The peer's own folder: outlives every test's temporary folder.
fs::path makeRunDir() {
  // The process id in the name keeps concurrent test processes apart.
  auto dir = fs::temp_directory_path() / fmt::format("varnok-peer-{}", ::getpid());
  fs::create_directories(dir);
  return dir;
}
}  // namespace

// A function-local static is built on the first call and destroyed at process exit, so one child
// serves every test.
Peer& Peer::get() {
  static Peer peer;
  return peer;
}

Peer::Peer() {
  const fs::path peerDir = VARNOK_PEER_DIR;
  const std::string node = VARNOK_NODE;
  // An empty path, a path containing NOTFOUND, or a path with no file behind it all count as no
  // node.
  if (node.empty() || node.find("NOTFOUND") != std::string::npos || !fs::exists(node)) {
    error_ = "node is not installed: run scripts/install-deps";
    return;
  }
  if (!fs::exists(peerDir / "node_modules" / "soap" / "package.json")) {
    error_ = fmt::format("the npm package soap is missing in {}: run scripts/install-deps (npm ci there)", peerDir.string());
    return;
  }
  dir_ = makeRunDir();
  cert_ = dir_ / "peer-cert.pem";
  key_ = dir_ / "peer-key.pem";
  journal_ = dir_ / "journal.jsonl";
  const auto openssl = fmt::format(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout '{}' -out '{}' >/dev/null 2>&1",
      key_.string(), cert_.string());
  if (std::system(openssl.c_str()) != 0) {
    error_ = "openssl could not make the test certificate";
    return;
  }
  // The in pipe carries the parent's writes to the child's standard input; the out pipe carries
  // the child's standard output back.
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) {
    error_ = "no pipe for the peer";
    return;
  }
  const std::string script = (peerDir / "server.js").string();
  const std::string journal = journal_.string(), cert = cert_.string(), key = key_.string();
  pid_ = ::fork();
  // The child wires the pipe ends to fds 0 and 1. Closing in[1] here matters: the child's input
  // reaches end of file only when no copy of the write end stays open. execl returns only on
  // failure, and _exit(127) then ends the child without running the parent's exit handlers.
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    ::execl(node.c_str(), node.c_str(), script.c_str(), "--journal", journal.c_str(), "--cert", cert.c_str(), "--key",
            key.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Kept open for the peer's lifetime, because closing it is what stops the child.
  stdinFd_ = in[1];
  // The first line says where it listens; node with the package loads in a few seconds at most.
  std::string line;
  // Reads until a newline arrives or 30 s pass. Each poll waits at most 200 ms so the deadline is
  // rechecked. A read of 0 (child gone) or an error stops early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    const auto n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Expects "http=PORT https=PORT". For "http=40123 https=40124\n", both fields parse and HTTP is
  // positive, so error_ stays empty.
  if (std::sscanf(line.c_str(), "http=%d https=%d", &httpPort_, &httpsPort_) != 2 || httpPort_ <= 0) {
    error_ = fmt::format("the peer did not start (it said: \"{}\")", line);
  }
}

Peer::~Peer() {
  if (pid_ > 0) {
    ::close(stdinFd_);  // the peer ends when its input closes
    int status = 0;
    // Up to 50 checks 20 ms apart, about one second, before resorting to SIGKILL.
    for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  // dir_ is empty when the constructor stopped before making it. The error_code overload keeps
  // remove_all from throwing out of the destructor.
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

// tls selects the scheme and the matching port together.
std::string Peer::base(bool tls) const {
  return fmt::format("{}://127.0.0.1:{}", tls ? "https" : "http", tls ? httpsPort_ : httpPort_);
}

// address1 and address2 are WSDL URLs for the two WSDL-driven clients, while the data exchange URL
// is the endpoint itself.
ServiceSettings Peer::settings(bool tls) const {
  ServiceSettings s;
  s.address1 = base(tls) + "/webservice/authorization.asmx?WSDL";
  s.address2 = base(tls) + "/Webservice/EnterpriseInfoService.asmx?WSDL";
  s.dataExchangeUrl = base(tls) + "/JxWebService/services/dataExchange";
  s.dataExchangeNamespace = kPeerExchangeNamespace;
  // Generous for a busy machine; the slow-answer tests set their own short time-out.
  s.connectTimeoutMs = 10000;
  s.timeoutMs = 10000;
  return s;
}

// Rereads the whole file on every call, so it includes every request made up to now. An unopened
// file gives an empty string.
std::string Peer::journal() const {
  std::ifstream in(journal_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stores the addresses, namespace and time-outs in Setting.ini under exeDir. The time-outs are
// narrowed to 32-bit integers, and the certificate entry is written only when a path is set.
void writeServiceSettings(const fs::path& exeDir, const ServiceSettings& s) {
  IniFile ini(exeDir / "Setting.ini");
  const char* section = kWebServiceSection;
  ini.writeString(section, "Address1", s.address1);
  ini.writeString(section, "Address2", s.address2);
  ini.writeString(section, "DataExchange", s.dataExchangeUrl);
  ini.writeString(section, "DataExchangeNamespace", s.dataExchangeNamespace);
  ini.writeInteger(section, "ConnectTimeout", static_cast<std::int32_t>(s.connectTimeoutMs));
  ini.writeInteger(section, "Timeout", static_cast<std::int32_t>(s.timeoutMs));
  if (!s.trustedCertificates.empty()) ini.writeString(section, "TrustedCertificates", s.trustedCertificates.string());
  ini.save();
}

}  // namespace varnok::test
