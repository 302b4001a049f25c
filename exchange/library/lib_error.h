#pragma once
#include <stdexcept>
#include <string>

namespace varnok::exlib {

// An error that ends an exchange; the message (UTF-8) reaches the host and the log.
class ExchangeError : public std::runtime_error {
 public:
  enum class Kind { General, ImportRefused };
  explicit ExchangeError(const std::string& message, Kind kind = Kind::General)
      : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace varnok::exlib
