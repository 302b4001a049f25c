#pragma once
#include <filesystem>
#include <string>

#include "exchange/exchange_interfaces.h"

namespace varnok::exlib {

// The writer: builds the interface file of one sub-project from the host's rows.
class TEXML {
 public:
  TEXML(exchange::IDataProvider* provider, std::filesystem::path programFolder);
  // The whole document: GB2312 declaration, no byte-order mark, GBK text.
  std::string build();
  // Builds and saves; the file appears complete or not at all.
  void write(const std::filesystem::path& outputPath);

 private:
  exchange::IDataProvider* provider_;
  std::filesystem::path programFolder_;
};

}  // namespace varnok::exlib
