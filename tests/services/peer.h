#pragma once
// The SOAP peer of the service tests: tests/services/peer/server.js under node, on 127.0.0.1.
#include <filesystem>
#include <string>

#include "services/service_settings.h"

namespace varnok::test {

class Peer {
 public:
  // The peer of this test run, started on first use. Fails the calling test (fatally) when node
  // or the peer's packages are missing.
  static Peer& get();
  ~Peer();

  int httpPort() const { return httpPort_; }
  int httpsPort() const { return httpsPort_; }
  std::string base(bool tls = false) const;
  // Settings that reach the three services over http (or https), with this time-out.
  ServiceSettings settings(bool tls = false) const;
  // Every request the peer received so far, one JSON line each.
  std::string journal() const;
  // The certificate the https side presents (self-signed, made for this run).
  const std::filesystem::path& certificate() const { return cert_; }
  std::string startError() const { return error_; }

 private:
  Peer();
  std::filesystem::path dir_, cert_, key_, journal_;
  int pid_ = -1;
  int stdinFd_ = -1;
  int httpPort_ = 0, httpsPort_ = 0;
  std::string error_;
};

// Writes the Setting.ini [WebService] of these settings into an installation folder.
void writeServiceSettings(const std::filesystem::path& exeDir, const ServiceSettings& s);

inline constexpr const char* kPeerUser = "alice";
inline constexpr const char* kPeerPassword = "s3cret-Pw!";
inline constexpr const char* kPeerExchangeNamespace = "http://peer.test/dataExchange";

}  // namespace varnok::test

// Fails the test, not only skips it, when the peer could not start.
#define REQUIRE_PEER()                                                        \
  do {                                                                        \
    if (!::varnok::test::Peer::get().startError().empty())                    \
      FAIL() << "SOAP peer: " << ::varnok::test::Peer::get().startError();    \
  } while (0)
