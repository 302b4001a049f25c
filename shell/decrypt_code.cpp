#include "shell/decrypt_code.h"

#include <dlfcn.h>

namespace varnok {

std::string decryptCode(const std::filesystem::path& exeDir, std::string_view text) {
  auto plugin = exeDir / "DesHelper.so";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plugin, ec)) return {};
  void* handle = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  std::string result;
  using DecryFn = const char* (*)(const char*);
  if (void* symbol = ::dlsym(handle, "Decry")) {
    // The plug-in sees a zero-terminated 8-bit copy; its answer is copied before it is unloaded.
    std::string argument(text);
    if (const char* answer = reinterpret_cast<DecryFn>(symbol)(argument.c_str())) result = answer;
  }
  ::dlclose(handle);
  return result;
}

}  // namespace varnok
