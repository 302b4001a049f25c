/*
 * Loads the exchange library with dlopen from the installation folder and resolves its Exterior
 * and ExportL entry points. A failed load or look-up is recorded in problem_ instead of throwing,
 * so the handle and both function pointers may each be null. exterior() and exportL() raise the
 * recorded problem only when their own entry point is missing. exterior() turns the library's
 * result code and GBK error text into EImportException or VarnokError. The destructor unloads the
 * library, so the pointers it handed out are valid only while this object lives.
 */
#include "exchange/exchange_library.h"

#include <dlfcn.h>

#include <cstdlib>

#include "shell/encoding.h"

namespace varnok {

ExchangeLibrary::ExchangeLibrary(const std::filesystem::path& installationFolder) {
  const auto file = installationFolder / kFileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    problem_ = "exchange library not found: " + file.string();
    return;
  }
  // If the folder cannot be made absolute, it is used as given; the variable is set before dlopen
  // and overwrites any value already there.
  const auto home = std::filesystem::absolute(installationFolder, ec);
  ::setenv("VARNOK_HOME", (ec ? installationFolder : home).c_str(), 1);
  // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
  // than at a later call.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror can return null, in which case the message names the file instead.
    const char* why = ::dlerror();
    problem_ = std::string("exchange library cannot be loaded: ") + (why ? why : file.string());
    return;
  }
  exterior_ = reinterpret_cast<ExteriorFunc>(::dlsym(handle_, "Exterior"));
  exportL_ = reinterpret_cast<ExportLFunc>(::dlsym(handle_, "ExportL"));
  // Only the first missing entry point is recorded, but the other pointer keeps whatever dlsym
  // found.
  if (!exterior_) problem_ = "entry point Exterior missing in " + file.string();
  else if (!exportL_) problem_ = "entry point ExportL missing in " + file.string();
}

ExchangeLibrary::~ExchangeLibrary() {
  if (handle_) ::dlclose(handle_);
}

exchange::I_Exterior* ExchangeLibrary::exterior(exchange::IDataPush* holder,
                                                const std::filesystem::path& xmlPath,
                                                const std::string& basisGbk,
                                                const std::string& projectGuid,
                                                bool tenderMode) const {
  if (!exterior_) throw VarnokError(problem_.empty() ? "entry point Exterior missing" : problem_);
  // The buffer is zeroed, so it is an empty NUL-terminated text even when the library writes
  // nothing into it.
  char errorText[2048] = {};
  exchange::I_Exterior* result = nullptr;
  const auto rc = exterior_(&result, holder, xmlPath.c_str(), basisGbk.c_str(), projectGuid.c_str(),
                            tenderMode, errorText, static_cast<std::int32_t>(sizeof errorText));
  // Success needs both code 0 and an exterior; one handed back with a failure code is released
  // here, so its reference is not kept.
  if (rc == exchange::kExchangeOk && result) return result;
  if (result) result->Release();
  const std::string message = gbkToUtf8(errorText);
  // Code 2 becomes EImportException; every other code, including 0 with a null exterior, becomes
  // VarnokError.
  if (rc == exchange::kExchangeImportRefused) throw EImportException(message);
  throw VarnokError(message.empty() ? "the exchange library failed without a message" : message);
}

void ExchangeLibrary::exportL(exchange::IDataPush* holder,
                              const std::filesystem::path& outputPath) const {
  if (!exportL_) throw VarnokError(problem_.empty() ? "entry point ExportL missing" : problem_);
  exportL_(holder, outputPath.c_str());
}

}  // namespace varnok
