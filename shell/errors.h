#pragma once
#include <stdexcept>
#include <string>

namespace varnok {

// An operation that cannot go on; the message (UTF-8) is what the user is shown.
class VarnokError : public std::runtime_error {
 public:
  explicit VarnokError(const std::string& message) : std::runtime_error(message) {}
};

// A text that is not a number (the report functions and every numeric input raise it).
class ConvertError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

}  // namespace varnok
