/*
 * Loads an optional shared library from the installation folder and wraps four of its exported
 * functions, holding one open handle at a time. The constructor resolves all four symbols; if any
 * is missing, available() is false and every other call returns its failure value. open closes any
 * previous handle first, and the destructor closes before unloading.
 */
#include "package/edf_reader.h"

#include <dlfcn.h>

namespace varnok {
namespace fs = std::filesystem;

EdfReader::EdfReader(const fs::path& exeDir, UiPort& ui) : ui_(ui) {
  const fs::path plugin = exeDir / kEdfPluginName;
  std::error_code ec;
  // Loads only when a regular file is present; RTLD_LOCAL keeps the plug-in's symbols out of the
  // global namespace.
  if (fs::is_regular_file(plugin, ec)) library_ = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_) {
    open_ = reinterpret_cast<OpenFn>(::dlsym(library_, "OpenEDFStream"));
    stream_ = reinterpret_cast<StreamFn>(::dlsym(library_, "GetEDFStream"));
    param_ = reinterpret_cast<ParamFn>(::dlsym(library_, "GetParamByToken"));
    close_ = reinterpret_cast<CloseFn>(::dlsym(library_, "CloseEDFStream"));
  }
  if (!open_ || !stream_ || !param_ || !close_) {
    // Clearing open_ alone is enough, because available() checks only that pointer.
    open_ = nullptr;
    ui_.info("error");
  }
}

EdfReader::~EdfReader() {
  close();
  if (library_) ::dlclose(library_);
}

bool EdfReader::open(const fs::path& file) {
  if (!available()) return false;
  close();
  handle_ = open_(file.c_str());
  // A handle of 0 is the plug-in's failure value and also means "nothing open" to the other
  // methods.
  if (handle_ == 0) ui_.info("打开EDF文件出错！");
  return handle_ != 0;
}

std::string EdfReader::stream(const std::string& name, const fs::path& target) {
  if (!available() || handle_ == 0) return kEdfReadFailed;
  return stream_(handle_, target.c_str(), name.c_str()) ? target.string() : std::string(kEdfReadFailed);
}

std::string EdfReader::param(const std::string& token) {
  if (!available() || handle_ == 0) return {};
  const char* value = param_(handle_, token.c_str());
  return value ? value : "";
}

void EdfReader::close() {
  if (available() && handle_ != 0) close_(handle_);
  // Reset even when nothing was open, so a repeated close, or the destructor after close, does
  // nothing.
  handle_ = 0;
}

}  // namespace varnok
