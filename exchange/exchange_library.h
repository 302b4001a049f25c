#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "exchange/exchange_interfaces.h"
#include "shell/errors.h"

namespace varnok {

// An import refused because the file belongs elsewhere (wrong region): shown as a prompt, not as
// a program failure.
class EImportException : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

// The VARNOK exchange library, loaded by file name from an installation folder for the length of
// one import or export and unloaded when this object goes away.
class ExchangeLibrary {
 public:
  static constexpr const char* kFileName = "VARNOK.so";

  // Loads installationFolder/VARNOK.so and looks both entry points up. Before loading, the
  // environment variable VARNOK_HOME is set to the folder so that the library's program folder
  // (staging file, settings, log) is the host's. Never throws for a missing library or entry
  // point: the caller checks loaded() and the entry points and decides (the commands stay silent).
  explicit ExchangeLibrary(const std::filesystem::path& installationFolder);
  ~ExchangeLibrary();
  ExchangeLibrary(const ExchangeLibrary&) = delete;
  ExchangeLibrary& operator=(const ExchangeLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  bool hasExterior() const { return exterior_ != nullptr; }
  bool hasExportL() const { return exportL_ != nullptr; }
  // Why loading or a look-up failed (empty when all is well).
  const std::string& problem() const { return problem_; }

  // Stages xmlPath (its path in the file system's encoding) and returns the exterior with one
  // reference the caller releases. Raises EImportException for a refused file and VarnokError
  // for every other failure (messages in UTF-8), and VarnokError when Exterior is missing.
  exchange::I_Exterior* exterior(exchange::IDataPush* holder, const std::filesystem::path& xmlPath,
                                 const std::string& basisGbk, const std::string& projectGuid,
                                 bool tenderMode) const;
  // Writes the interface file; the library logs its own failures. VarnokError when ExportL is missing.
  void exportL(exchange::IDataPush* holder, const std::filesystem::path& outputPath) const;

 private:
  void* handle_ = nullptr;
  ExteriorFunc exterior_ = nullptr;
  ExportLFunc exportL_ = nullptr;
  std::string problem_;
};

// Releases an interface when it goes out of scope.
template <class T>
struct ReleaseInterface {
  void operator()(T* p) const {
    if (p) p->Release();
  }
};
template <class T>
using InterfacePtr = std::unique_ptr<T, ReleaseInterface<T>>;

}  // namespace varnok
