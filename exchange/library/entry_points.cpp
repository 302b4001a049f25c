// The two exported entry points. Nothing else of this library is visible to the host.
#include <cstring>
#include <filesystem>

#include "exchange/exchange_interfaces.h"
#include "exchange/library/exterior.h"
#include "exchange/library/lib_env.h"
#include "exchange/library/lib_error.h"
#include "exchange/library/staging_db.h"
#include "exchange/library/text_codec.h"
#include "exchange/library/xml_reader.h"
#include "exchange/library/xml_writer.h"

using namespace varnok::exchange;
using namespace varnok::exlib;

namespace {

// Read once when the library is loaded; the host loads it afresh for every exchange.
const bool g_hasBRate = iniBool(programFolder() / "VARNOKDLL.ini", "Set", "HasBRate", false);

void copyError(const std::string& utf8, char* errorText, std::int32_t capacity) {
  if (!errorText || capacity <= 0) return;
  const std::string gbk = utf8ToGbk(utf8);
  // Cut on a character boundary so the host never sees half a double-byte character.
  size_t n = 0;
  while (n < gbk.size()) {
    const size_t step = static_cast<unsigned char>(gbk[n]) >= 0x81 && n + 1 < gbk.size() ? 2 : 1;
    if (n + step + 1 > static_cast<size_t>(capacity)) break;
    n += step;
  }
  std::memcpy(errorText, gbk.data(), n);
  errorText[n] = '\0';
}

struct ProviderRef {
  IDataProvider* p = nullptr;
  ~ProviderRef() {
    if (p) p->Release();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t Exterior(
    I_Exterior** exterior, IDataPush* holder, const char* xmlPath, const char* basis,
    const char* projectGuid, bool tenderMode, char* errorText, std::int32_t errorCapacity) {
  (void)basis;        // kept by the original contract; no rule uses them
  (void)projectGuid;
  if (exterior) *exterior = nullptr;
  copyError("", errorText, errorCapacity);
  const auto folder = programFolder();
  const auto path = folder / "IOTemp.mdb";
  try {
    if (!exterior) throw ExchangeError("no place for the exterior");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // The staged rows live in memory: a scratch store deleted after the import needs no disk.
    TDataBaseFile db(folder);
    db.createSchema();
    {
      ProviderRef provider;
      if (holder) holder->GetProvider(&provider.p);
      TXMLUnionData converter(db, provider.p, ReaderOptions{tenderMode, g_hasBRate, folder});
      converter.loadFile(xmlPath ? std::filesystem::path(xmlPath) : std::filesystem::path());
      converter.convert();
    }
    auto* result = new TXMLExterior(db.release(), path, folder);
    result->AddRef();
    *exterior = result;
    return kExchangeOk;
  } catch (const ExchangeError& e) {
    logLine(folder, std::string("Union: ") + e.what());
    copyError(e.what(), errorText, errorCapacity);
    return e.kind() == ExchangeError::Kind::ImportRefused ? kExchangeImportRefused : kExchangeFailed;
  } catch (const std::exception& e) {
    logLine(folder, std::string("Union: ") + e.what());
    copyError(e.what(), errorText, errorCapacity);
    return kExchangeFailed;
  }
}

extern "C" __attribute__((visibility("default"))) void ExportL(IDataPush* holder, const char* outputPath) {
  const auto folder = programFolder();
  try {
    if (!outputPath || !*outputPath) throw ExchangeError("no output file");
    std::error_code ec;
    std::filesystem::remove(outputPath, ec);
    ProviderRef provider;
    if (holder) holder->GetProvider(&provider.p);
    TEXML writer(provider.p, folder);
    writer.write(outputPath);
  } catch (const std::exception& e) {
    logLine(folder, std::string("Build: ") + e.what());
  }
}
