#pragma once
// One HTTP exchange through libcurl, bounded in time and size.
#include <string>
#include <utility>
#include <vector>

#include "services/service_settings.h"

namespace varnok {

struct HttpResponse {
  long status = 0;
  std::string contentType;
  std::string body;
};

// GET when body is empty and no headers are given, POST otherwise. Only http and https, no
// redirects, certificates verified. Raises ServiceError when no response arrives.
HttpResponse httpExchange(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                          bool post, const ServiceSettings& settings);

}  // namespace varnok
