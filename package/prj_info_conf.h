#pragma once
// PrjInfoConf.xml: which basic-information rows a tender document and a bid document publish in
// their BusConf.xml, and under which token.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varnok {

inline constexpr const char* kPrjInfoConfName = "PrjInfoConf.xml";

// One published row: the basic-information variable (引用号) and the token it is published under.
struct PublishedInfo {
  const char* source;
  const char* token;
};

// What the installation publishes: the tender's identity and terms, the bidder's offer.
const std::vector<PublishedInfo>& tenderPublishedInfo();
const std::vector<PublishedInfo>& bidPublishedInfo();

// The installation file as written from the two lists above.
std::string defaultPrjInfoConf();

// source → token for "zbinfo" and "tbinfo".
struct PrjInfoMaps {
  std::map<std::string, std::string> tender, bid;
};

// Reads the file; raises VarnokError saying what is wrong when it is missing or not readable.
PrjInfoMaps readPrjInfoConf(const std::filesystem::path& file);

}  // namespace varnok
