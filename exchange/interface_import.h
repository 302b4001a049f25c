#pragma once
// The host side of importing an interface file into a sub-project: the user's command around it
// (file choice, decryption, identity check, the copies kept in tender mode) and TImportXML, which
// has the exchange library stage the file and runs the import over the staged rows.
#include <filesystem>
#include <string>
#include <string_view>

#include "data/vn_database.h"
#include "exchange/exchange_report.h"
#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

// The staging file the library builds in the installation folder.
inline constexpr const char* kStagingFileName = "IOTemp.mdb";
// The decrypted copy of the chosen file in the working folder.
inline constexpr const char* kDecryptedFileName = "zbjm.xml";

class TImportXML {
 public:
  TImportXML(AppContext& context, UiPort& ui) : context_(context), ui_(ui) {}

  // Stages xmlPath through the exchange library and imports it into the database. True when the
  // import ran ("导入成功!" shown); false when the library or its entry point is missing (nothing
  // shown) or the file was refused (its message shown). Other failures are raised. The staging
  // file is gone afterwards in every case.
  bool run(TVnDataBase& database, const std::filesystem::path& xmlPath, bool tenderMode, ExchangeReport& report);

 private:
  AppContext& context_;
  UiPort& ui_;
};

// Whether the delivered file's bytes are plain XML (with or without a byte-order mark).
bool isPlainInterfaceText(std::string_view bytes);
// The delivered file's bytes as XML: plain XML (with or without a byte-order mark) as it is,
// anything else through the decryption plug-in of the installation folder; empty when it cannot
// be decrypted.
std::string decryptInterfaceFile(const std::filesystem::path& exeDir, std::string_view bytes);

// The identity of an interface file: the first AttributeTable item's "GUID" (any case of the
// name), trimmed; empty when the file has none or is not XML.
std::string interfaceFileIdentity(const std::filesystem::path& xmlFile);

}  // namespace varnok
