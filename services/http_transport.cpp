/*
 * Performs one HTTP request with libcurl and returns its status, content type and body.
 * httpExchange builds a fresh easy handle for each call and limits it to http and https without
 * redirects. It applies the time-outs and the certificate file from ServiceSettings, and streams
 * the body through collect into a Sink capped at kMaxResponseBytes. The handle and the header list
 * sit in unique_ptrs with the libcurl cleanup calls, so every throw frees them. A failed transfer
 * or an oversized answer raises ServiceError naming the URL, while an HTTP error status is
 * returned rather than raised.
 */
#include "services/http_transport.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "services/soap_client.h"

namespace varnok {
namespace {

// Answers of the registers are small lists; anything far beyond that is not one.
constexpr std::size_t kMaxResponseBytes = 32u << 20;

struct Sink {
  std::string body;
  bool overflow = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Returning 0 instead of n makes libcurl abort the transfer with a write error; the cap is 32 <<
  // 20 = 33554432 bytes.
  if (sink->body.size() + n > kMaxResponseBytes) {
    sink->overflow = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpResponse httpExchange(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                          bool post, const ServiceSettings& settings) {
  globalInit();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw ServiceError("the HTTP library could not start");
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  Sink sink;
  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& h : headers) {
    // The first append returns a new head and later ones return the same head, so the list is
    // released before reset, or reset would free the very list it is handed; on a failed append
    // the old list stays owned and is freed.
    curl_slist* next = curl_slist_append(list.get(), h.c_str());
    if (!next) throw ServiceError("out of memory for the request headers");
    (void)list.release();
    list.reset(next);
  }
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string caFile = settings.trustedCertificates.string();
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  if (post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the data, so body must outlive perform, which it does as the
    // caller's reference; the explicit size lets zero bytes through.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  // Checked before rc because an abort from collect also makes rc fail, and this way the size
  // limit is reported rather than a generic write error.
  if (sink.overflow) throw ServiceError(fmt::format("{}: the answer exceeds {} bytes", url, kMaxResponseBytes));
  if (rc != CURLE_OK)
    throw ServiceError(fmt::format("{}: {} ({})", url, curl_easy_strerror(rc), error[0] ? error : "no detail"));
  HttpResponse r;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
  r.body = std::move(sink.body);
  return r;
}

}  // namespace varnok
