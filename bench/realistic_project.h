#pragma once
// Projects for the benchmarks with the variety of priced bills as estimators make them: item names
// and characteristics of varied length from the vocabulary of water-conservancy works, item codes
// of twelve digits, norms with labour, material and machine lines in varied numbers, fee lines,
// prices in fen and many distinct numbers. The same seed and size give the same project.
//
// One model is generated first and written out in each form a benchmark needs: the tables of a
// sub-project (figures that agree, so the default rules find nothing), a bill-item list alone, or
// an interface file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/table_catalog.h"

namespace varnok {
class TVnDataBase;
class TFBFXDataList;
}  // namespace varnok

namespace varnok::bench {

// Small and fully specified, so that a seed gives the same project with every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t next();
  int between(int low, int high);  // both included
  double unit();                   // [0, 1)
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const T (&a)[N]) {
    return a[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
  }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(between(0, static_cast<int>(v.size()) - 1))];
  }

 private:
  std::uint64_t state_;
};

using Fen = std::int64_t;
inline double yuan(Fen f) { return static_cast<double>(f) / 100.0; }

enum class ResourceKind { Labour = 1, Material = 2, Machine = 3 };

struct Resource {
  std::string code, name, model, unit;
  ResourceKind kind;
  Fen price, limited;  // limited never above price
};

struct ResourceLine {
  int resource;     // index into the catalogue
  double quantity;  // per norm unit
};

struct FeeLine {
  std::string name, formula, unit;
  double rate;  // percent
  Fen total;
  int feeId;
};

struct Norm {
  std::string code, name, unit;
  double quantity, ratio;  // per bill unit
  int rateClass;
  Fen labor, material, machine, other, overhead, profit, taxes;
  std::vector<ResourceLine> resources;
  std::vector<FeeLine> fees;
  int deid;
  Fen rate() const { return labor + material + machine + other + overhead + profit + taxes; }
  double total() const { return quantity * yuan(rate()); }
};

struct Bill {
  std::string code, name, features, unit, remark;
  double quantity;
  Fen price, labor, material, machine;
  double total;  // quantity × price, to the fen
  std::vector<Norm> norms;
  std::vector<FeeLine> fees;  // the price broken down
  int number;                 // running number in the project, for variables
};

struct Section {
  std::string name;
  std::vector<Bill> bills;
  double total = 0;
};

struct Works {
  TableId table;
  std::string name;
  std::vector<Section> sections;
  double total = 0;
  int itemRows() const;  // root, sections, bills and norms, as the table holds them
};

struct RateClass {
  int id;
  std::string name;
  double other, overhead, profit, taxes;  // percent
};

struct Size {
  int bills = 0;              // bill items over the four works
  int itemRows = 0;           // or: generate until the four tables hold this many rows
  bool buildingOnly = false;  // the other three works left with their root row alone
};

class RealisticProject {
 public:
  RealisticProject(Size size, std::uint64_t seed);

  // Every table the program and the default rules read; the figures agree throughout.
  // Returns the sub-project's total.
  double fill(TVnDataBase& db) const;
  // One works' rows (root, sections, bills with their norms as rows below them), each bill and
  // norm with its fee lines and each norm with its resource lines.
  void fillItems(TFBFXDataList& list, const Works& works) const;

  struct InterfaceOptions {
    bool bid = false;  // prices, the bidder, the breakdown of every price
    std::string encoding = "UTF-8";
    std::string projectName = "引水枢纽工程";
    std::string tenderer = "水利工程建设管理处";
    std::string bidder = "江河水利水电建设有限公司";
    std::string guid = "{11111111-2222-4333-8444-555555555555}";
    std::string area = "3201";  // must be the importing installation's
  };
  // The interface file of the project, in UTF-8 whatever encoding it declares.
  std::string interfaceXml(const InterfaceOptions& options) const;

  const std::vector<Works>& works() const { return works_; }
  const Works& works(TableId table) const;
  const std::vector<Resource>& catalogue() const { return catalogue_; }
  const std::vector<RateClass>& rateClasses() const { return rates_; }
  int billCount() const;
  int itemRows() const;
  // Resource and fee lines under bills and norms.
  long lineCount() const;

 private:
  std::vector<Resource> catalogue_;
  std::vector<RateClass> rates_;
  std::vector<Works> works_;
  std::uint64_t seed_;
};

}  // namespace varnok::bench
