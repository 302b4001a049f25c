/*
 * Derives the traditional ZIP cipher's starting keys from a password, and converts between Unix
 * seconds and the packed local DOS date and time used in ZIP headers.
 */
#include "package/zip_format.h"

#include <ctime>

namespace varnok {

ZipCrypto::ZipCrypto(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  // Password bytes are mixed in order, through the same key update the cipher applies to each
  // plaintext byte.
  for (char c : password) mix(keys_[0], keys_[1], keys_[2], static_cast<std::uint8_t>(c));
}

std::uint32_t toDosTime(std::int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // Times before 1980, or ones localtime_r cannot convert, fall back to the earliest DOS date.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
  // The year field has 7 bits, so the latest year it holds is 2107 (tm_year 207).
  if (tm.tm_year > 207) tm.tm_year = 207;
  const auto date = static_cast<std::uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // For example, 2000-03-15 10:30:45 packs the date as (20<<9)|(3<<5)|15 and the time as
  // (10<<11)|(30<<5)|22, which reads back as 10:30:44.
  const auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

std::int64_t fromDosTime(std::uint32_t dos) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(((dos >> 25) & 0x7Fu) + 80);
  tm.tm_mon = static_cast<int>(((dos >> 21) & 0x0Fu)) - 1;
  tm.tm_mday = static_cast<int>((dos >> 16) & 0x1Fu);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1Fu);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3Fu);
  tm.tm_sec = static_cast<int>((dos & 0x1Fu) * 2);
  // Lets mktime decide daylight saving itself.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace varnok
