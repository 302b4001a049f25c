#pragma once
// Helpers shared by the package tests.
#include <cstdint>
#include <filesystem>
#include <string>

#include "package/zip_format.h"

namespace varnok::test {

// Rewrites the record signatures of an archive by walking its structure (end record, every
// central header and the local header it points to), so bytes inside entry data stay untouched.
std::string swapSignatures(std::string bytes, const ZipSignatures& from, const ZipSignatures& to);

// Runs a shell command; returns its exit status and, when wanted, its output.
int run(const std::string& command, std::string* output = nullptr);

// Bytes that compress well, followed by bytes that do not.
std::string sampleBytes(std::size_t size, std::uint32_t seed);

}  // namespace varnok::test
