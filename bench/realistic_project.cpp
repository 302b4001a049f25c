/*
 * Builds a seeded, synthetic bill of quantities for a water project and writes it out for
 * benchmarks, either as rows in a TVnDataBase through fill or as one interface XML string through
 * interfaceXml. The RealisticProject constructor runs a local Builder that first fills the
 * project's rate classes and resource catalogue. It then generates four works tables, each made of
 * sections, bills and norms, and every amount comes from draws on a single Random stream. Money is
 * kept in Fen and summed at that level, so each total equals the sum of its rounded parts. Both
 * outputs read the same works_, catalogue_ and rates_, so the XML, the database rows and the
 * counts agree for one project.
 */
#include "bench/realistic_project.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "data/records.h"
#include "data/vn_database.h"
#include "shell/numbers.h"
#include "tests/checks/sample_project.h"

namespace varnok::bench {

// Each call adds a fixed odd step to state_ and mixes the result with two xor-shift-multiply
// rounds and a final xor-shift. Because state_ advances on every call, the whole sequence is fixed
// by the starting state.
std::uint64_t Random::next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Random::between(int low, int high) {
  // The range includes both ends and needs low <= high. For example, between(4, 60) gives a span
  // of 57, so low + next() % 57 falls in 4..60.
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<int>(next() % span);
}

// Keeps the top 53 bits and divides by 2^53, so the result lies in [0, 1) and never reaches 1.
double Random::unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

namespace {

// ---- vocabulary ----------------------------------------------------------------------------

struct ResourceBase {
  // One entry per base resource. makeCatalogue turns each string in models into its own catalogue
  // resource, so a one-element list gives exactly one resource.
  const char* name;
  const char* unit;
  ResourceKind kind;
  // The order of the models fixes the serials, and so the codes, of the resources made from them.
  std::vector<const char*> models;
  // makeCatalogue draws each model's price independently and log-uniformly between low and high.
  double low, high;  // yuan per unit over the models (规格型号)
};

// Built once on first call. Its order fixes catalogue indices and codes, and norm() looks up the
// labour names through byName_.at, which throws if a name is absent here.
const std::vector<ResourceBase>& resourceBases() {
  using K = ResourceKind;
  static const std::vector<ResourceBase> v = {
      {"工长", "工时", K::Labour, {""}, 11.2, 12.4},
      {"高级工", "工时", K::Labour, {""}, 10.3, 11.1},
      {"中级工", "工时", K::Labour, {""}, 8.6, 9.4},
      {"初级工", "工时", K::Labour, {""}, 5.9, 6.6},
      {"水泥", "t", K::Material, {"P.O42.5", "P.O52.5", "P.S.A32.5", "中热P.MH42.5"}, 395, 520},
      {"中粗砂", "m3", K::Material, {"天然砂", "人工砂"}, 78, 132},
      {"碎石", "m3", K::Material, {"5～20mm", "20～40mm", "40～80mm", "80～150mm"}, 68, 118},
      {"块石", "m3", K::Material, {""}, 58, 86},
      {"卵石", "m3", K::Material, {"20～40mm", "40～80mm"}, 55, 80},
      {"钢筋", "t", K::Material, {"HPB300 Φ6～10", "HRB400 Φ10以内", "HRB400 Φ12～25", "HRB400 Φ28～32"}, 3980, 4620},
      {"型钢", "t", K::Material, {"工字钢 I20", "槽钢 [16", "角钢 ∠63×6"}, 4350, 4900},
      {"钢板", "t", K::Material, {"δ=8mm", "δ=12mm", "δ=20mm", "δ=30mm"}, 4480, 5250},
      {"钢管", "t", K::Material, {"Φ48×3.5", "Φ108×5"}, 4900, 5600},
      {"柴油", "kg", K::Material, {"0#", "-10#"}, 7.02, 8.15},
      {"汽油", "kg", K::Material, {"92#"}, 8.4, 9.6},
      {"电", "kW·h", K::Material, {""}, 0.72, 0.98},
      {"水", "m3", K::Material, {""}, 0.6, 1.45},
      {"风", "m3", K::Material, {""}, 0.12, 0.21},
      {"炸药", "kg", K::Material, {"2#岩石乳化炸药", "铵梯炸药"}, 10.8, 14.6},
      {"雷管", "个", K::Material, {"电雷管", "非电毫秒雷管"}, 2.1, 4.3},
      {"导爆管", "m", K::Material, {""}, 0.62, 1.1},
      {"合金钻头", "个", K::Material, {"Φ42", "Φ50", "Φ76", "Φ91"}, 45, 112},
      {"钻杆", "kg", K::Material, {"六角空心钢"}, 7.6, 9.8},
      {"板枋材", "m3", K::Material, {""}, 1850, 2350},
      {"组合钢模板", "kg", K::Material, {""}, 6.1, 7.4},
      {"铁件", "kg", K::Material, {""}, 5.6, 6.9},
      {"预埋铁件", "kg", K::Material, {""}, 6.5, 7.8},
      {"电焊条", "kg", K::Material, {"E43", "E50"}, 7.4, 9.2},
      {"铁丝", "kg", K::Material, {"8#", "22#"}, 6.2, 7.5},
      {"黏土", "m3", K::Material, {""}, 12, 26},
      {"土工膜", "m2", K::Material, {"两布一膜 400g/0.5mm", "一布一膜 300g/0.5mm", "HDPE 1.5mm"}, 16, 38},
      {"土工布", "m2", K::Material, {"300g/m2", "400g/m2", "500g/m2"}, 4.8, 9.5},
      {"橡胶止水带", "m", K::Material, {"651型", "中埋式 300×8"}, 38, 66},
      {"紫铜止水片", "kg", K::Material, {"δ=1.2mm", "δ=1.0mm"}, 64, 82},
      {"沥青", "t", K::Material, {"10#", "60#"}, 4500, 5300},
      {"膨润土", "t", K::Material, {"钠基"}, 980, 1380},
      {"水泥砂浆", "m3", K::Material, {"M7.5", "M10", "M15"}, 255, 330},
      {"混凝土", "m3", K::Material, {"C15二级配", "C20二级配", "C25二级配", "C30二级配", "C25三级配", "C30W6F100"}, 298, 436},
      {"水玻璃", "kg", K::Material, {""}, 1.6, 2.4},
      {"速凝剂", "kg", K::Material, {""}, 3.8, 5.6},
      {"减水剂", "kg", K::Material, {"高效"}, 5.2, 8.8},
      {"单斗挖掘机", "台时", K::Machine, {"液压 0.6m3", "液压 1m3", "液压 2m3"}, 156, 342},
      {"推土机", "台时", K::Machine, {"59kW", "74kW", "88kW", "132kW"}, 108, 268},
      {"自卸汽车", "台时", K::Machine, {"5t", "8t", "10t", "15t", "20t"}, 76, 198},
      {"装载机", "台时", K::Machine, {"轮胎式 1m3", "轮胎式 2m3", "轮胎式 3m3"}, 102, 246},
      {"振动碾", "台时", K::Machine, {"拖式 13～14t", "自行式 18t"}, 118, 206},
      {"蛙式打夯机", "台时", K::Machine, {"2.8kW"}, 13.5, 17.2},
      {"拖拉机", "台时", K::Machine, {"履带式 74kW"}, 98, 124},
      {"风钻", "台时", K::Machine, {"手持式", "气腿式"}, 26, 36},
      {"潜孔钻", "台时", K::Machine, {"100型", "150型"}, 162, 214},
      {"空压机", "台时", K::Machine, {"电动移动式 6m3/min", "电动移动式 9m3/min", "电动移动式 20m3/min"}, 46, 138},
      {"混凝土搅拌机", "台时", K::Machine, {"0.4m3", "0.8m3"}, 27, 52},
      {"混凝土泵", "台时", K::Machine, {"30m3/h", "60m3/h"}, 112, 204},
      {"振捣器", "台时", K::Machine, {"插入式 1.1kW", "插入式 2.2kW", "平板式 2.2kW"}, 2.2, 4.1},
      {"胶轮车", "台时", K::Machine, {""}, 0.9, 1.3},
      {"机动翻斗车", "台时", K::Machine, {"1t"}, 19, 25},
      {"载重汽车", "台时", K::Machine, {"5t", "8t"}, 64, 104},
      {"汽车起重机", "台时", K::Machine, {"8t", "16t", "25t"}, 104, 268},
      {"塔式起重机", "台时", K::Machine, {"10t", "25t"}, 188, 312},
      {"钢筋弯曲机", "台时", K::Machine, {"Φ6～40"}, 15, 21},
      {"钢筋切断机", "台时", K::Machine, {"20kW"}, 23, 29},
      {"电焊机", "台时", K::Machine, {"交流 25kVA"}, 12, 16},
      {"灌浆泵", "台时", K::Machine, {"中压泥浆", "高压"}, 36, 64},
      {"地质钻机", "台时", K::Machine, {"150型", "300型"}, 52, 94},
      {"灰浆搅拌机", "台时", K::Machine, {""}, 15, 21},
      {"卷扬机", "台时", K::Machine, {"单筒慢速 5t"}, 19, 26},
      {"离心水泵", "台时", K::Machine, {"单级 22kW"}, 26, 35},
  };
  // Returned by reference, so the pointers to string literals held in the entries stay valid for
  // the whole program.
  return v;
}

// A feature line: its label and the values it takes; "#" in a value is replaced by a number.
struct Feature {
  const char* label;
  // features() picks one of these per chosen line and passes it through fillIn.
  std::vector<const char*> values;
};

// A norm's name template and unit. The unit's leading number is the scale factor read by
// leadingFactor, and the rest is matched against the bill's unit in norm().
struct NormTemplate {
  const char* name;  // "#" replaced by a number, "@" by a part of the works
  const char* unit;
};

// A kind of bill. billCode extends its code to twelve digits, and its unit becomes the bill's
// unit, which selects the quantity range in billQuantities.
struct Kind {
  const char* code;  // nine digits
  const char* name;
  const char* unit;
};

// The vocabulary of one group of bills: the kinds drawn for a bill, its feature lines, its norm
// templates, and the resource names its norms draw from.
struct Family {
  std::vector<Kind> kinds;
  std::vector<Feature> features;
  std::vector<NormTemplate> norms;
  // These are base names from resourceBases. byName_.at throws for a name that is not there.
  std::vector<const char*> materials, machines;
  // Serves as the leading digits of norm codes. Capped at rates_.size(), it is also the 1-based
  // index into rates_ for the norm's fee rates.
  int rateClass;
};

// Substituted for "@" by fillIn and used as a prefix or suffix by billName.
const std::vector<const char*> kParts = {
    "闸室底板", "闸墩", "胸墙", "工作桥", "交通桥", "消力池底板", "消力池边墙", "护坦", "海漫", "挡土墙",
    "渠道衬砌", "泵房底板", "泵房墩墙", "进水池", "出水池", "涵洞洞身", "溢流堰", "防浪墙", "导流墙", "铺盖",
    "启闭机排架", "上游翼墙", "下游翼墙", "隧洞衬砌", "压力前池", "沉砂池", "检修闸", "穿堤涵闸"};

// Prefix of section names and of some bill names.
const std::vector<const char*> kPlaces = {
    "左岸", "右岸", "上游", "下游", "闸室段", "进口段", "出口段", "引水渠", "泄洪洞", "溢洪道", "副坝", "主坝",
    "泵站", "节制闸", "分水闸", "排涝站", "1#支渠", "2#支渠", "干渠桩号0+000～1+250段", "干渠桩号1+250～3+800段",
    "管理区", "取水口", "沉砂池", "导流洞"};

// Vocabulary of the building works only. The constructor passes it for TableId::JZGC.
const std::vector<Family>& families() {
  // Each family lists its kinds, features, norms, materials, machines and rate class, in that
  // brace order.
  static const std::vector<Family> v = {
      {{{"500101001", "场地平整", "m2"}, {"500101002", "一般土方开挖", "m3"}, {"500101003", "渠道土方开挖", "m3"},
        {"500101004", "沟、槽土方开挖", "m3"}, {"500101005", "坑土方开挖", "m3"}, {"500101006", "砂砾石开挖", "m3"},
        {"500101007", "平洞土方开挖", "m3"}},
       {{"土类级别", {"Ⅰ类土", "Ⅱ类土", "Ⅲ类土", "Ⅳ类土"}},
        {"开挖深度", {"#m以内", "#m"}},
        {"运距", {"#km", "#km以内", "场内调运#km"}},
        {"弃土地点", {"指定弃渣场", "一号弃渣场", "二号弃渣场", "左岸弃渣场", "监理人指定地点"}},
        {"开挖方式", {"机械开挖", "人工配合机械开挖", "人工开挖"}},
        {"施工排水", {"明排", "井点降水", "管井降水"}},
        {"其他", {"满足设计图纸及技术条款要求", "含边坡修整", "含临时堆放及二次倒运"}}},
       {{"1m3挖掘机挖土 自卸汽车运输 运距#km", "100m3"}, {"推土机推土 推土距离#m", "100m3"},
        {"人工挖一般土方 Ⅲ类土", "100m3"}, {"人工挖沟槽土方 上口宽#m以内", "100m3"},
        {"2m3装载机挖装土 自卸汽车运输 运距#km", "100m3"}, {"人工修整边坡", "100m2"}},
       {"水"},
       {"单斗挖掘机", "推土机", "自卸汽车", "装载机", "拖拉机"},
       1},
      {{{"500102001", "一般石方开挖", "m3"}, {"500102002", "坡面石方开挖", "m3"}, {"500102003", "渠道石方开挖", "m3"},
        {"500102004", "沟、槽石方开挖", "m3"}, {"500102005", "坑石方开挖", "m3"}, {"500102006", "保护层石方开挖", "m3"},
        {"500102007", "平洞石方开挖", "m3"}, {"500102011", "预裂爆破", "m2"}},
       {{"岩石级别", {"Ⅸ级", "Ⅹ级", "Ⅺ级", "Ⅻ级", "ⅩⅣ级"}},
        {"开挖方式", {"钻孔爆破", "光面爆破", "预裂爆破", "控制爆破"}},
        {"运距", {"#km", "#km以内"}},
        {"弃渣地点", {"指定弃渣场", "一号弃渣场", "监理人指定地点"}},
        {"开挖深度", {"#m以内"}},
        {"断面尺寸", {"#×#m", "城门洞型 #×#m"}}},
       {{"一般石方开挖 风钻钻孔 Ⅹ级岩石", "100m3"}, {"石渣运输 2m3挖掘机装 自卸汽车运 运距#km", "100m3"},
        {"保护层石方开挖 风钻钻孔", "100m3"}, {"预裂爆破 潜孔钻钻孔 孔深#m", "100m"},
        {"平洞石方开挖 断面#m2", "100m3"}},
       {"炸药", "雷管", "导爆管", "合金钻头", "钻杆", "水"},
       {"风钻", "潜孔钻", "空压机", "单斗挖掘机", "自卸汽车", "推土机"},
       2},
      {{{"500103001", "一般土方填筑", "m3"}, {"500103002", "黏土料填筑", "m3"}, {"500103004", "砂砾料填筑", "m3"},
        {"500103006", "反滤料填筑", "m3"}, {"500103007", "过渡层料填筑", "m3"}, {"500103009", "堆石料填筑", "m3"},
        {"500103012", "土工膜铺设", "m2"}, {"500103013", "土工布铺设", "m2"}},
       {{"填筑部位", {"坝体", "堤身", "围堰", "基坑回填", "挡墙墙后", "渠堤"}},
        {"压实度", {"≥0.93", "≥0.95", "≥0.96", "≥0.98"}},
        {"相对密度", {"≥0.70", "≥0.75", "≥0.80"}},
        {"料源", {"料场开采", "利用开挖料", "外购"}},
        {"运距", {"#km"}},
        {"分层厚度", {"#cm"}},
        {"材料规格", {"两布一膜 400g/0.5mm", "300g/m2", "HDPE 1.5mm"}}},
       {{"土料压实 振动碾 压实度0.96", "100m3"}, {"自卸汽车运土 运距#km", "100m3"}, {"蛙式打夯机夯实", "100m3"},
        {"土工膜铺设 斜铺", "100m2"}, {"土工布铺设 平铺", "100m2"}, {"反滤料铺筑", "100m3"}},
       {"黏土", "中粗砂", "碎石", "土工膜", "土工布", "水"},
       {"振动碾", "推土机", "蛙式打夯机", "自卸汽车", "拖拉机", "装载机"},
       1},
      {{{"500105001", "干砌块石", "m3"}, {"500105003", "浆砌块石", "m3"}, {"500105004", "浆砌卵石", "m3"},
        {"500105006", "浆砌混凝土预制块", "m3"}, {"500105008", "砌体拆除", "m3"}},
       {{"部位", {"护坡", "护底", "挡土墙", "排水沟", "格埂", "基础"}},
        {"砂浆强度等级", {"M5", "M7.5", "M10"}},
        {"石料", {"块石", "卵石", "条石"}},
        {"勾缝", {"平缝", "凸缝", "凹缝"}},
        {"厚度", {"#cm"}}},
       {{"浆砌块石 护坡", "100m3"}, {"浆砌块石 挡土墙", "100m3"}, {"干砌块石 护底", "100m3"},
        {"砂浆拌制 0.2m3搅拌机", "100m3"}, {"砌体勾缝 平缝", "100m2"}},
       {"块石", "卵石", "水泥砂浆", "水泥", "中粗砂", "水"},
       {"灰浆搅拌机", "胶轮车", "载重汽车"},
       9},
      {{{"500106001", "注浆黏结锚杆", "根"}, {"500106006", "预应力锚索", "束"}, {"500106010", "喷射混凝土", "m3"},
        {"500106012", "钢支撑加工及安装", "t"}, {"500106008", "钢筋网制作及安装", "t"}},
       {{"锚杆规格", {"Φ22 L=3m", "Φ25 L=4.5m", "Φ28 L=6m", "Φ32 L=9m"}},
        {"入岩深度", {"#m"}},
        {"喷射厚度", {"#cm"}},
        {"强度等级", {"C20", "C25", "C30"}},
        {"部位", {"洞室顶拱", "边墙", "边坡", "洞口"}},
        {"注浆材料", {"M20水泥砂浆", "M25水泥砂浆"}}},
       {{"砂浆锚杆 风钻钻孔 锚杆长度#m", "100根"}, {"喷混凝土 有钢筋 厚度#cm", "100m3"},
        {"喷混凝土 无钢筋 厚度#cm", "100m3"}, {"钢支撑制作安装", "1t"}, {"钢筋网制作安装", "1t"}},
       {"钢筋", "水泥", "中粗砂", "碎石", "速凝剂", "合金钻头", "钻杆", "型钢", "电焊条"},
       {"风钻", "空压机", "混凝土泵", "电焊机", "载重汽车"},
       7},
      {{{"500107001", "砂砾石层帷幕灌浆（含钻孔）", "m"}, {"500107004", "岩石层帷幕灌浆", "m"},
        {"500107005", "岩石层固结灌浆", "m"}, {"500107006", "回填灌浆", "m2"}, {"500107012", "排水孔", "m"},
        {"500107008", "接缝灌浆", "m2"}},
       {{"孔深", {"#m", "#m以内"}},
        {"孔径", {"Φ56mm", "Φ76mm", "Φ91mm", "Φ110mm"}},
        {"灌浆压力", {"0.3MPa", "0.5MPa", "1.0MPa", "2.0MPa", "3.0MPa"}},
        {"水灰比", {"5:1～0.5:1", "3:1～0.8:1", "2:1～0.5:1"}},
        {"岩石级别", {"Ⅸ级", "Ⅹ级", "Ⅻ级"}},
        {"灌浆方式", {"自上而下分段", "自下而上分段", "孔口封闭"}}},
       {{"地质钻机钻灌浆孔 Ⅹ级岩石 孔深#m以内", "100m"}, {"帷幕灌浆 一排 透水率#Lu", "100m"},
        {"固结灌浆 孔深#m以内", "100m"}, {"回填灌浆 顶拱", "100m2"}, {"钻排水孔 孔深#m以内", "100m"}},
       {"水泥", "水", "膨润土", "合金钻头", "钻杆", "水玻璃"},
       {"地质钻机", "灌浆泵", "灰浆搅拌机", "空压机"},
       7},
      {{{"500108001", "混凝土地下连续墙", "m2"}, {"500108003", "高压喷射注浆连续防渗墙", "m2"},
        {"500108009", "振冲桩加固地基", "m"}, {"500108012", "混凝土灌注桩", "m3"}},
       {{"墙厚", {"0.6m", "0.8m", "1.0m"}},
        {"成墙深度", {"#m"}},
        {"强度等级", {"C20", "C25", "C30"}},
        {"抗渗等级", {"W6", "W8"}},
        {"桩径", {"0.8m", "1.0m", "1.2m"}},
        {"地层", {"砂砾石层", "粉细砂层", "黏土层"}}},
       {{"冲击钻机造孔 砂砾石层 孔深#m", "100m2"}, {"混凝土浇筑 导管法", "100m3"}, {"高压旋喷 三管法", "100m"},
        {"振冲桩 孔深#m以内", "100m"}},
       {"混凝土", "水泥", "膨润土", "钢筋", "水"},
       {"地质钻机", "灌浆泵", "汽车起重机", "混凝土泵"},
       7},
      {{{"500109001", "普通混凝土", "m3"}, {"500109002", "碾压混凝土", "m3"}, {"500109003", "水下浇筑混凝土", "m3"},
        {"500109008", "沥青混凝土", "m3"}, {"500109010", "止水工程", "m"}, {"500109011", "伸缩缝", "m2"},
        {"500109013", "混凝土凿除", "m3"}},
       {{"部位", {"@"}},
        {"强度等级", {"C15", "C20", "C25", "C30", "C35", "C40"}},
        {"级配", {"一级配", "二级配", "三级配", "四级配"}},
        {"抗渗等级", {"W4", "W6", "W8", "W10"}},
        {"抗冻等级", {"F50", "F100", "F150", "F200"}},
        {"坍落度", {"#mm"}},
        {"水泥品种", {"P.O42.5", "中热硅酸盐水泥42.5"}},
        {"外加剂", {"引气剂", "高效减水剂", "无"}},
        {"浇筑方式", {"泵送入仓", "吊罐入仓", "溜槽入仓"}},
        {"止水材料", {"紫铜片", "651型橡胶止水带", "中埋式橡胶止水带"}}},
       {{"@混凝土浇筑", "100m3"}, {"混凝土拌制 0.8m3搅拌机", "100m3"}, {"混凝土运输 机动翻斗车 运距#m", "100m3"},
        {"混凝土泵送 30m3/h", "100m3"}, {"止水 紫铜片", "100m"}, {"伸缩缝 沥青杉板", "100m2"},
        {"混凝土凿除 人工", "100m3"}},
       {"混凝土", "水泥", "中粗砂", "碎石", "水", "减水剂", "橡胶止水带", "紫铜止水片", "沥青", "板枋材", "铁件"},
       {"混凝土搅拌机", "振捣器", "机动翻斗车", "混凝土泵", "胶轮车", "塔式起重机", "汽车起重机"},
       5},
      {{{"500110001", "普通模板", "m2"}, {"500110002", "滑动模板", "m2"}, {"500110003", "移置模板", "m2"}},
       {{"部位", {"@"}},
        {"模板类型", {"平面钢模板", "曲面模板", "木模板", "异形模板"}},
        {"支撑方式", {"钢管脚手架", "对拉螺栓"}}},
       {{"平面模板 @", "100m2"}, {"曲面模板 @", "100m2"}, {"滑模 @", "100m2"}},
       {"组合钢模板", "板枋材", "铁件", "预埋铁件", "电焊条", "铁丝", "钢管"},
       {"汽车起重机", "电焊机", "载重汽车"},
       4},
      {{{"500111001", "钢筋加工及安装", "t"}, {"500111002", "钢构件加工及安装", "t"}},
       {{"钢筋规格", {"HRB400 Φ10以内", "HRB400 Φ12～25", "HRB400 Φ28～32", "HPB300 Φ6～10"}},
        {"部位", {"@"}},
        {"连接方式", {"绑扎", "焊接", "直螺纹机械连接"}}},
       {{"钢筋制作与安装 @", "1t"}, {"钢构件制作安装", "1t"}},
       {"钢筋", "铁丝", "电焊条", "型钢", "钢板"},
       {"钢筋弯曲机", "钢筋切断机", "电焊机", "载重汽车", "汽车起重机"},
       6},
      {{{"500112001", "预制混凝土构件", "m3"}, {"500112002", "预制混凝土模板", "m2"}},
       {{"构件名称", {"盖板", "六角护坡块", "U型渠槽", "栏杆", "预制梁"}},
        {"强度等级", {"C20", "C25", "C30"}},
        {"运距", {"#km"}},
        {"安装方式", {"人工安装", "汽车起重机吊装"}}},
       {{"预制混凝土 @", "100m3"}, {"预制构件运输 运距#km", "100m3"}, {"预制构件安装", "100m3"}},
       {"混凝土", "水泥", "中粗砂", "碎石", "组合钢模板", "铁件"},
       {"混凝土搅拌机", "振捣器", "汽车起重机", "载重汽车"},
       5},
  };
  // Each family here names at least one machine, which norm() relies on when it adds one to four
  // machine lines.
  return v;
}

// A single family used for the JDGC works, so every bill there draws from it.
const std::vector<Family>& electromechanical() {
  static const std::vector<Family> v = {
      {{{"500201001", "水轮机设备安装", "台"}, {"500201003", "发电机设备安装", "台"},
        {"500201007", "主阀设备安装", "台"}, {"500201010", "水泵设备安装", "台"},
        {"500202001", "电动机设备安装", "台"}, {"500202005", "主变压器设备安装", "台"},
        {"500202009", "高压开关设备安装", "套"}, {"500202013", "电缆安装及敷设", "m"},
        {"500202015", "接地装置安装", "t"}, {"500202020", "照明设施安装", "项"}},
       {{"型号", {"HLA551-LJ-#", "ZD760-LH-#", "S11-#/35", "KYN28A-12", "YJV22-8.7/15kV 3×#"}},
        {"容量", {"#kW", "#kVA"}},
        {"单机重量", {"#t"}},
        {"安装高程", {"▽#m"}},
        {"其他", {"含单机调试", "含联合试运转配合", "设备由发包人提供"}}},
       {{"水轮机安装 单机重量#t以内", "台"}, {"水泵机组安装 单机重量#t以内", "台"},
        {"电力变压器安装 容量#kVA以内", "台"}, {"电缆敷设 截面#mm2以内", "100m"}, {"接地装置安装", "1t"}},
       {"钢板", "型钢", "电焊条", "柴油", "汽油", "电"},
       {"汽车起重机", "电焊机", "载重汽车", "卷扬机"},
       9},
  };
  // Returned by reference, like the other vocabularies, so the Part entries in the constructor can
  // hold it.
  return v;
}

// A single family used for the JSGC works.
const std::vector<Family>& metalworks() {
  static const std::vector<Family> v = {
      {{{"500301001", "门式启闭机设备安装", "台"}, {"500301002", "卷扬式启闭机设备安装", "台"},
        {"500301004", "液压启闭机设备安装", "台"}, {"500302001", "平板闸门设备安装", "t"},
        {"500302002", "弧形闸门设备安装", "t"}, {"500302004", "拦污栅设备安装", "t"},
        {"500303001", "压力钢管制作及安装", "t"}},
       {{"孔口尺寸", {"#×#m"}},
        {"设计水头", {"#m"}},
        {"启闭力", {"2×#kN", "#kN"}},
        {"单扇重量", {"#t"}},
        {"防腐", {"喷锌", "环氧富锌底漆", "热浸锌"}},
        {"其他", {"含埋件安装", "含试验", "含现场防腐"}}},
       {{"平板钢闸门安装 单扇重量#t以内", "1t"}, {"弧形闸门安装", "1t"}, {"启闭机安装 重量#t以内", "台"},
        {"压力钢管安装 管径#m", "1t"}, {"闸门埋件安装", "1t"}},
       {"钢板", "型钢", "电焊条", "柴油", "汽油", "电", "钢管"},
       {"汽车起重机", "电焊机", "载重汽车", "卷扬机"},
       9},
  };
  // Returned by reference for the constructor's Part table.
  return v;
}

// A single family used for the CSXM works. Its kinds are mostly lump items measured in "项".
const std::vector<Family>& measures() {
  static const std::vector<Family> v = {
      {{{"500401001", "施工导流工程", "项"}, {"500401002", "施工围堰", "m3"}, {"500401003", "施工期排水", "项"},
        {"500401004", "施工临时道路", "m"}, {"500401005", "施工供电", "项"}, {"500401006", "施工供水", "项"},
        {"500401007", "临时房屋建筑", "m2"}, {"500401008", "环境保护措施", "项"}, {"500401009", "水土保持措施", "项"},
        {"500401010", "安全文明施工措施", "项"}},
       {{"内容", {"含修建、维护及拆除", "含运行管理", "按施工组织设计"}},
        {"标准", {"#年一遇洪水", "路面宽#m"}},
        {"其他", {"总价承包", "满足环保及水保要求"}}},
       {{"土石围堰填筑", "100m3"}, {"围堰拆除", "100m3"}, {"泥结碎石路面 厚度#cm", "100m2"}, {"临时排水 离心水泵", "100m3"}},
       {"黏土", "碎石", "块石", "电", "柴油"},
       {"推土机", "自卸汽车", "单斗挖掘机", "离心水泵"},
       1},
  };
  // Returned by reference for the constructor's Part table.
  return v;
}

// About one bill in ten gets one of these remarks, in bill().
const char* kRemarks[] = {"暂估", "详见设计图纸", "按实计量", "含拆除", "含试验检测", "甲供材料", "变更新增", "含二次倒运"};

// A positive number spread over orders of magnitude, with `decimals` digits after the point.
double spread(Random& r, double low, double high, int decimals) {
  // Log-uniform: it picks a point uniformly between log(low) and log(high), so each decade is
  // equally likely. For example, spread(r, 0.5, 30, 1) with unit() = 0.5 gives sqrt(15) ≈ 3.873,
  // which rounds to 3.9. It needs low > 0.
  const double v = std::exp(std::log(low) + r.unit() * (std::log(high) - std::log(low)));
  const double scale = std::pow(10.0, decimals);
  // The floor of one step (0.1 for one decimal, 1 for none) keeps the result from rounding to
  // zero.
  return std::max(1.0 / scale, std::round(v * scale) / scale);
}

// Mostly the small numbers of depths, distances and thicknesses, now and then a larger one.
std::string number(Random& r) {
  // The ten cases give 40 % whole numbers 1..20, 30 % one-decimal values 0.5..30, 20 % numbers
  // 10..120 and 10 % numbers 100..1500.
  switch (r.between(0, 9)) {
    case 0: case 1: case 2: case 3: return std::to_string(r.between(1, 20));
    case 4: case 5: case 6: return fmt::format("{:.1f}", spread(r, 0.5, 30, 1));
    case 7: case 8: return std::to_string(r.between(10, 120));
    default: return std::to_string(r.between(100, 1500));
  }
}

// Fills "#" with numbers and "@" with a part of the works.
std::string fillIn(Random& r, std::string_view text) {
  // Each "#" gets its own fresh number, so "#×#m" becomes two independent numbers.
  std::string out;
  // The scan is byte by byte. Only the single bytes '#' and '@' are replaced, and every other byte
  // is copied unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#') out += number(r);
    else if (text[i] == '@') out += r.pick(kParts);
    else out += text[i];
  }
  // Returns the template with every "#" and "@" filled.
  return out;
}

// Rounds to the nearest fen with halves away from zero. For example, 3.876 yuan becomes 387.6,
// then 388.
Fen fen(double yuanAmount) { return static_cast<Fen>(std::llround(yuanAmount * 100)); }
// The percent is applied to a fen amount and rounded once. For example, 10000 fen at 7.25 % gives
// 725.
Fen percentOf(Fen base, double percent) { return static_cast<Fen>(std::llround(static_cast<double>(base) * percent / 100)); }

// The factor of a unit's leading whole number ("100m3" → 100), as the rules read it.
double leadingFactor(const std::string& unit) {
  // Counts only leading ASCII digits, so a unit with no digits, such as "台" or "m3", gives 1.
  std::size_t n = 0;
  while (n < unit.size() && unit[n] >= '0' && unit[n] <= '9') ++n;
  // With no leading digits the factor is 1, so a norm in "台" or "t" is not scaled down.
  return n ? std::stod(unit.substr(0, n)) : 1;
}

// A unit without its leading number ("100m3" → "m3").
std::string unitName(const std::string& unit) {
  // "1t" gives "t", and a unit without digits comes back unchanged.
  std::size_t n = 0;
  while (n < unit.size() && unit[n] >= '0' && unit[n] <= '9') ++n;
  // The result is compared with a bill's unit when norm() looks for fitting templates.
  return unit.substr(n);
}

// Arguments for spread when drawing a bill quantity: the range and the number of decimals.
struct Quantities {
  double low, high;
  int decimals;
};

// Picks the range by bill unit. Units not listed, such as "根" or "束", fall back to 20..6000 whole
// numbers.
Quantities billQuantities(const std::string& unit) {
  if (unit == "m3") return {40, 180000, 2};
  if (unit == "m2") return {20, 60000, 2};
  if (unit == "t") return {0.4, 900, 3};
  if (unit == "m") return {12, 24000, 2};
  if (unit == "台" || unit == "套") return {1, 8, 0};
  // With low == high the log range is zero, so spread returns exactly 1 for lump items.
  if (unit == "项") return {1, 1, 0};
  return {20, 6000, 0};
}

// Generates the project into the caller's catalogue and rate vectors. Its counters for sections,
// bills and norms run across every works() call on the same Builder, which keeps section names,
// bill numbers and DEIDs unique over the whole project.
class Builder {
 public:
  Builder(std::uint64_t seed, std::vector<Resource>& catalogue, std::vector<RateClass>& rates)
      : r_(seed), catalogue_(catalogue), rates_(rates) {
    // Rates are drawn before the catalogue. Swapping the two calls changes every generated value
    // for a given seed.
    makeRates();
    makeCatalogue();
  }

  // Works in one of two modes. With rowTarget > 0 it makes sections until rowsSoFar reaches the
  // target; otherwise it makes exactly `bills` bills. rowsSoFar is shared with the caller and
  // counts rows the same way as Works::itemRows: one for the root, one per section, and one plus
  // the norm count per bill.
  Works works(TableId table, const char* name, const std::vector<Family>& fams, int bills, int rowTarget,
              int& rowsSoFar) {
    Works w{table, name, {}, 0};
    int made = 0;
    // The root row counts even when no section follows. With no bills and no target, the works
    // comes back with an empty section list.
    ++rowsSoFar;  // the root
    // Checked again before every bill after the first, so a section can stop part-way. For
    // example, with a target of 100 and rowsSoFar at 98, the section row makes 99 and the forced
    // first bill with 3 norms makes 103, after which generation stops.
    auto wanted = [&] { return rowTarget > 0 ? rowsSoFar < rowTarget : made < bills; };
    while (wanted()) {
      Section s;
      s.name = sectionName(table);
      ++rowsSoFar;
      // Caps a section at 60 bills. The row target or bill count can end it earlier.
      const int size = r_.between(4, 60);
      for (int k = 0; k < size && (k == 0 || wanted()); ++k) {  // no section without a bill
        s.bills.push_back(bill(r_.pick(fams)));
        rowsSoFar += 1 + static_cast<int>(s.bills.back().norms.size());
        ++made;
      }
      // Summing each bill's total in fen keeps the section total equal to the sum of the rounded
      // bill totals.
      Fen sum = 0;
      for (const auto& b : s.bills) sum += fen(b.total);
      s.total = yuan(sum);
      w.sections.push_back(std::move(s));
    }
    // The works total is built the same way from the section totals.
    Fen sum = 0;
    for (const auto& s : w.sections) sum += fen(s.total);
    w.total = yuan(sum);
    return w;
  }

 private:
  // The rate classes of the default installation's rate settings: overhead by class, profit 7 %,
  // taxes 9 %; the other direct costs vary by project.
  void makeRates() {
    // Ten classes with ids 1 to 10. A norm's rateClass is capped at this count and used as index
    // id - 1.
    const char* names[] = {"土方工程", "石方工程", "砂石备料工程", "模板工程", "混凝土浇筑工程",
                           "钢筋制安工程", "钻孔灌浆及锚固工程", "疏浚工程", "其他工程", "设备安装工程"};
    const double overhead[] = {8.5, 12.5, 5, 9.5, 9.5, 10.5, 7.25, 4, 10.5, 75};
    // The other-direct rate is 1.5 plus 0..20 tenths, so it ranges from 1.5 to 3.5 in steps of
    // 0.1. This is the only rate that varies with the seed.
    for (int i = 0; i < 10; ++i) rates_.push_back({i + 1, names[i], 1.5 + r_.between(0, 20) / 10.0, overhead[i], 7, 9});
  }

  void makeCatalogue() {
    // One serial counter per ResourceKind, indexed by the enum's value. The serial counts every
    // model, so serials within a kind are consecutive.
    int codes[4] = {0, 0, 0, 0};
    for (const auto& base : resourceBases()) {
      for (const char* model : base.models) {
        Resource res;
        const int kind = static_cast<int>(base.kind);
        const int serial = ++codes[kind];
        // Labour gets RG plus a three-digit serial. Material gets CL, a random 01..60, then the
        // serial, which keeps it unique through the serial alone. A machine's number is 1000 + 7 ×
        // serial plus 0..6, so serial 1 lands in 1007..1013 and serial 2 in 1014..1020, and
        // machine codes never collide.
        res.code = base.kind == ResourceKind::Labour     ? fmt::format("RG{:03d}", serial)
                   : base.kind == ResourceKind::Material ? fmt::format("CL{:02d}{:03d}", r_.between(1, 60), serial)
                                                          : fmt::format("JX{:04d}", 1000 + serial * 7 + r_.between(0, 6));
        res.name = base.name;
        res.model = model;
        res.unit = base.unit;
        res.kind = base.kind;
        // The price is drawn to two decimals in yuan, then stored in fen.
        res.price = fen(spread(r_, base.low, base.high, 2));
        // With a 60 % chance the limit price is 0..12 % below the price; otherwise it is 0. For
        // example, a 5 % cut on a 4000-yuan price takes 200 yuan off.
        res.limited = r_.chance(0.6) ? res.price - fen(yuan(res.price) * r_.between(0, 12) / 100.0) : 0;
        // The index is taken before push_back, so it equals the resource's position in catalogue_.
        // Every model of a base name is listed under that name.
        byName_[base.name].push_back(static_cast<int>(catalogue_.size()));
        catalogue_.push_back(std::move(res));
      }
    }
  }

  // A random place and title followed by the project-wide counter in brackets. The counter alone
  // is what keeps names unique when place and title repeat.
  std::string sectionName(TableId table) {
    // Names are unique over the four works, as the rules require.
    static const char* kBuilding[] = {"土方开挖工程", "石方开挖工程", "土石方填筑工程", "砌筑工程", "混凝土工程",
                                      "钢筋制作安装", "基础处理工程", "锚喷支护工程", "模板工程", "其他工程"};
    static const char* kOthers[] = {"机组设备及安装", "电气设备及安装", "闸门设备及安装", "启闭设备及安装",
                                    "施工临时工程", "安全监测设施"};
    // Only the building works draws from kBuilding. The other three works share kOthers.
    const bool building = table == TableId::JZGC;
    return fmt::format("{}{}（{}）", r_.pick(kPlaces), building ? r_.pick(kBuilding) : r_.pick(kOthers), ++sections_);
  }

  std::string features(const Family& f) {
    // Between one and seven lines, each label once, in the family's order.
    const int count = static_cast<int>(f.features.size());
    // Never more lines than the family has features. A family of five features that draws 7 gets
    // all five.
    const int lines = std::min(count, r_.between(1, 7));
    std::vector<char> taken(f.features.size(), 0);
    // Rejection sampling: draws repeat until `lines` distinct labels are marked. This ends because
    // lines never exceeds count.
    for (int i = 0; i < lines;) {
      char& t = taken[static_cast<std::size_t>(r_.between(0, count - 1))];
      if (!t) {
        t = 1;
        ++i;
      }
    }
    std::string out;
    int line = 0;
    // Writing in index order rather than draw order keeps the family's label order, numbered from
    // 1.
    for (std::size_t i = 0; i < f.features.size(); ++i) {
      if (!taken[i]) continue;
      const Feature& feature = f.features[i];
      if (!out.empty()) out += '\n';
      out += fmt::format("{}.{}：{}", ++line, feature.label, fillIn(r_, r_.pick(feature.values)));
    }
    // In 15 % of bills an extra line follows, numbered after the last chosen one.
    if (r_.chance(0.15)) out += fmt::format("\n{}.其他：详见设计图纸及技术条款第{}章", lines + 1, r_.between(2, 19));
    return out;
  }

  std::string billName(const Kind& kind) {
    // Cases 0 to 2 add a place or part, and cases 3 to 5 use the plain name, so half the names are
    // plain.
    switch (r_.between(0, 5)) {
      case 0: return fmt::format("{}{}", r_.pick(kPlaces), kind.name);
      case 1: return fmt::format("{}{}", r_.pick(kParts), kind.name);
      case 2: return fmt::format("{}（{}）", kind.name, r_.pick(kParts));
      default: return kind.name;
    }
  }

  // Twelve digits: the kind's nine and a serial. A kind used more than 999 times goes on under a
  // neighbouring kind number of its own, so that codes stay unique.
  std::string billCode(const Kind& kind) {
    // serials_ starts each kind code at 0. For "500101002" the first use gives "500101002001". The
    // 1000th use (serial 999) gives last = 2 + 50 = 52, producing "500101052001".
    const int serial = serials_[kind.code]++;
    const std::string code = kind.code;
    const int last = std::stoi(code.substr(6)) + 50 * (serial / 999);
    return fmt::format("{}{:03d}{:03d}", code.substr(0, 6), last % 1000, serial % 999 + 1);
  }

  // Every fee line is in yuan. The remaining arguments fill the name, formula, rate, total and id
  // in that order.
  FeeLine feeLine(const char* name, std::string formula, double rate, Fen total, int id) {
    return {name, std::move(formula), "元", rate, total, id};
  }

  // A norm of the family, one measured in the bill's unit where the family has one.
  Norm norm(const Family& f, const std::string& billUnit) {
    Norm n;
    // Templates whose unit, without its leading number, equals the bill's unit. For example, a
    // bill in "m3" fits "100m3" but not "100m2". When none fits, any template of the family is
    // used.
    std::vector<const NormTemplate*> fitting;
    for (const auto& t : f.norms)
      if (unitName(t.unit) == billUnit) fitting.push_back(&t);
    const NormTemplate& t = fitting.empty() ? r_.pick(f.norms) : *r_.pick(fitting);
    // The family's rate class followed by four random digits. These codes are not made unique;
    // deid is the unique key.
    n.code = fmt::format("{}{:04d}", f.rateClass, r_.between(1, 9999));
    n.name = fillIn(r_, t.name);
    n.unit = t.unit;
    // What one bill unit takes of the norm's work: mostly one to one, here and there less for a
    // share or more for loosening and losses.
    n.quantity = r_.chance(0.6) ? 1.0 : std::round((0.85 + r_.unit() * 0.4) * 1e4) / 1e4;
    // The ratio is 1 in 85 % of norms; otherwise it is one of five fixed factors.
    n.ratio = r_.chance(0.85) ? 1.0 : r_.pick({0.9, 1.05, 1.1, 1.15, 1.2});
    // The cap keeps the index into rates_ below in range.
    n.rateClass = std::min(f.rateClass, static_cast<int>(rates_.size()));
    // Counts across every works, so DEIDs link the norm rows to their NormTable entries without
    // clashes.
    n.deid = ++norms_;

    double labor = 0, material = 0, machine = 0;
    // Records a resource line and adds its cost, quantity times the resource's price in yuan, to
    // the sum for that resource's kind.
    auto add = [&](int resource, double quantity) {
      n.resources.push_back({resource, quantity});
      const double amount = quantity * yuan(catalogue_[static_cast<std::size_t>(resource)].price);
      switch (catalogue_[static_cast<std::size_t>(resource)].kind) {
        case ResourceKind::Labour: labor += amount; break;
        case ResourceKind::Material: material += amount; break;
        case ResourceKind::Machine: machine += amount; break;
      }
    };
    // Labour: the foreman and two or three grades.
    const char* grades[] = {"工长", "高级工", "中级工", "初级工"};
    // One log-uniform labour size per norm. Each grade's hours are a share of it, rounded to a
    // tenth and at least 0.1.
    const double hours = spread(r_, 2, 900, 1);
    // The lowest grade (g == 3) always appears, and each other grade appears with a 70 % chance.
    for (int g = 0; g < 4; ++g)
      if (g == 3 || r_.chance(0.7))
        add(byName_.at(grades[g]).front(), std::max(0.1, std::round(hours * (g == 0 ? 0.05 : 0.2 + r_.unit()) * 10) / 10));
    // 0 to 5 material lines. Names and models are drawn independently, so the same resource can
    // appear on two lines.
    const int materials = std::min<int>(r_.between(0, 5), static_cast<int>(f.materials.size()));
    for (int m = 0; m < materials; ++m)
      add(r_.pick(byName_.at(r_.pick(f.materials))), spread(r_, 0.01, 120, 3));
    // At least one machine line, up to four, capped at the family's machine count.
    const int machines = std::min<int>(r_.between(1, 4), static_cast<int>(f.machines.size()));
    for (int m = 0; m < machines; ++m)
      add(r_.pick(byName_.at(r_.pick(f.machines))), spread(r_, 0.05, 40, 2));

    // rateClass is in 1..rates_.size() because of the cap above, so index rateClass - 1 is valid.
    const RateClass& rc = rates_[static_cast<std::size_t>(n.rateClass - 1)];
    n.labor = fen(labor);
    n.material = fen(material);
    n.machine = fen(machine);
    // Each part is rounded to fen before the direct cost is added up, so direct equals their sum
    // exactly.
    const Fen direct = n.labor + n.material + n.machine;
    // Each step in the fee chain is rounded to fen on its own base. For example, direct 10000 fen
    // at 2 % gives other 200 and base 10200. Overhead at 8.5 % is 867, profit at 7 % of 11067
    // rounds 774.69 to 775, and taxes at 9 % of 11842 round 1065.78 to 1066.
    n.other = percentOf(direct, rc.other);
    const Fen base = direct + n.other;
    n.overhead = percentOf(base, rc.overhead);
    n.profit = percentOf(base + n.overhead, rc.profit);
    n.taxes = percentOf(base + n.overhead + n.profit, rc.taxes);

    int id = 0;
    // In 60 % of norms the direct cost is also broken down into labour, material and machine
    // lines.
    const bool breakdown = r_.chance(0.6);
    // Fee ids run consecutively from 1 in the order the lines are pushed. The direct line's total
    // is the base, which includes the other direct cost.
    n.fees.push_back(feeLine("直接费", "RGF+CLF+JXF+QTZJF", 100, base, ++id));
    if (breakdown) {
      n.fees.push_back(feeLine("人工费", "RGF", 100, n.labor, ++id));
      n.fees.push_back(feeLine("材料费", "CLF", 100, n.material, ++id));
      n.fees.push_back(feeLine("机械使用费", "JXF", 100, n.machine, ++id));
    }
    // The rate column holds the percentage, and the formula stays symbolic for this line.
    n.fees.push_back(feeLine("其他直接费", "(RGF+CLF+JXF)*费率", rc.other, n.other, ++id));
    // The amounts the rules recompute carry their base as the formula.
    n.fees.push_back(feeLine("管理费", formatFixed(yuan(base), 2), rc.overhead, n.overhead, ++id));
    n.fees.push_back(feeLine("利润", formatFixed(yuan(base + n.overhead), 2), rc.profit, n.profit, ++id));
    // In 30 % of norms a material price difference line is added, always with a zero total.
    if (r_.chance(0.3)) n.fees.push_back(feeLine("材料补差", "CLBC", 100, 0, ++id));
    n.fees.push_back(feeLine("税金", formatFixed(yuan(base + n.overhead + n.profit), 2), rc.taxes, n.taxes, ++id));
    return n;
  }

  Bill bill(const Family& f) {
    // Each bill draws one kind from a randomly picked family. Number, code, name, features,
    // quantity and norms follow from it.
    const Kind& kind = r_.pick(f.kinds);
    Bill b;
    // A project-wide bill number, which becomes the QD_ variable linking construction rows,
    // database rows and ListTable entries.
    b.number = ++bills_;
    b.code = billCode(kind);
    b.name = billName(kind);
    b.features = features(f);
    b.unit = kind.unit;
    const Quantities q = billQuantities(b.unit);
    b.quantity = spread(r_, q.low, q.high, q.decimals);
    if (r_.chance(0.1)) b.remark = r_.pick(kRemarks);
    // Chained chances give one norm 35 %, two 0.65 × 0.55 ≈ 36 %, three ≈ 19 % and four ≈ 10 %.
    const int norms = r_.chance(0.35) ? 1 : r_.chance(0.55) ? 2 : r_.chance(0.65) ? 3 : 4;
    double price = 0, labor = 0, material = 0, machine = 0;
    for (int i = 0; i < norms; ++i) {
      // Every norm is drawn for this bill's unit, so norm() can prefer a template in the same
      // unit.
      b.norms.push_back(norm(f, b.unit));
      const Norm& n = b.norms.back();
      // The rules scale a norm's amount by the two units' leading numbers.
      const double k = n.quantity * n.ratio / leadingFactor(n.unit) * leadingFactor(b.unit);
      price += k * yuan(n.rate());
      labor += k * yuan(n.labor);
      material += k * yuan(n.material);
      machine += k * yuan(n.machine);
    }
    // Unit prices are rounded to fen before the total is worked out.
    b.price = fen(price);
    b.labor = fen(labor);
    b.material = fen(material);
    b.machine = fen(machine);
    // The total is the quantity times the already-rounded price, rounded to fen, so it matches the
    // printed quantity and price.
    b.total = yuan(fen(b.quantity * yuan(b.price)));
    int id = 0;
    // Every bill carries the same four fee lines, with ids 1 to 4.
    b.fees.push_back(feeLine("人工费", "RGF", 100, b.labor, ++id));
    b.fees.push_back(feeLine("材料费", "CLF", 100, b.material, ++id));
    b.fees.push_back(feeLine("机械使用费", "JXF", 100, b.machine, ++id));
    b.fees.push_back(feeLine("综合单价", "ZHDJ", 100, b.price, ++id));
    return b;
  }

  // The single random stream. The order of draws across makeRates, makeCatalogue and works() fixes
  // every generated value.
  Random r_;
  // References to the project's own members. Builder fills them and must not outlive them; the
  // constructor keeps it as a local.
  std::vector<Resource>& catalogue_;
  std::vector<RateClass>& rates_;
  // Resource base name mapped to the catalogue indices of all its models.
  std::map<std::string, std::vector<int>> byName_;
  // Bill kind code mapped to the next serial for billCode.
  std::map<std::string, int> serials_;
  // Running counts for section names, bill numbers and norm DEIDs, shared across all four works.
  int sections_ = 0, bills_ = 0, norms_ = 0;
};

TFBFXDataItem& addRow(TFBFXDataList& list, const char* type) {
  // The new row is zeroed through sample::zero before any field is set.
  TFBFXDataItem& item = list.billItem(list.add());
  sample::zero(item);
  // Every row gets Flaglock 6. The type string marks the row's level: "1" root, "2" section, "8"
  // bill, "10" norm.
  item.setInt(fbfx::Flaglock, 6);
  item.setText(fbfx::Type, type);
  return item;
}

void addFees(TFBFXDataItem& item, const std::vector<FeeLine>& fees) {
  // The fee id is written twice, as text in OrdCode and as an integer in FeeID. The total is
  // converted from fen to yuan.
  for (const auto& f : fees) {
    TDataItem& line = sample::row(item.feeLines());
    line.setText(deqf::OrdCode, std::to_string(f.feeId));
    line.setText(deqf::Name, f.name);
    line.setText(deqf::Unit, f.unit);
    line.setText(deqf::Formula, f.formula);
    line.setDouble(deqf::Rate, f.rate);
    line.setDouble(deqf::Total, yuan(f.total));
    line.setInt(deqf::FeeID, f.feeId);
  }
}

const char* resourceType(ResourceKind k) {
  // Labour maps to "1", material to "2", and anything else to "3". The same codes are used in the
  // database rows and the XML.
  return k == ResourceKind::Labour ? "1" : k == ResourceKind::Material ? "2" : "3";
}

// Escapes text for the double-quoted XML attributes written below. A newline becomes "&#10;", so
// multi-line feature text survives inside an attribute.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

// Fen shown as yuan with two decimals, the form the XML uses for money.
std::string money(Fen f) { return formatFixed(yuan(f), 2); }

}  // namespace

// Must count the same way as Builder::works. For example, one section with bills of 1 and 3 norms
// gives 1 + 1 + 2 + 4 = 8 rows.
int Works::itemRows() const {
  int rows = 1;
  for (const auto& s : sections) {
    ++rows;
    for (const auto& b : s.bills) rows += 1 + static_cast<int>(b.norms.size());
  }
  return rows;
}

// The other three works are made first and the building works last, with whatever the size leaves.
// insert at the front then puts building first in works_, which is the order the ListTable and
// NormTable follow.
RealisticProject::RealisticProject(Size size, std::uint64_t seed) : seed_(seed) {
  Builder build(seed, catalogue_, rates_);
  // Building works carry most of a bill, the other three a few sections each; rows are counted
  // over all four, so the building works, made last, end where the size asks.
  auto share = [&size](int n, double part) {
    // With buildingOnly set every share is 0. The other three works then get only their root row,
    // because a 0 bill count or a target already reached stops the works loop at once.
    return size.buildingOnly ? 0 : static_cast<int>(std::lround(std::max(0, n) * part));
  };
  const int bills = std::max(0, size.bills), rows = std::max(0, size.itemRows);
  struct Part {
    TableId table;
    const char* name;
    const std::vector<Family>& vocabulary;
    double portion;
  };
  const Part parts[] = {{TableId::JDGC, "机电设备及安装工程", electromechanical(), 0.06},
                        {TableId::JSGC, "金属结构设备及安装工程", metalworks(), 0.04},
                        {TableId::CSXM, "措施项目", measures(), 0.02}};
  int rowsSoFar = 0, billsSoFar = 0;
  for (const auto& part : parts) {
    // With a row budget the targets are cumulative. For example, with 10000 rows the JDGC target
    // is 600, and each later part aims 400 and then 200 rows past where the previous one ended.
    const int target = rows ? rowsSoFar + share(rows, part.portion) : 0;
    // With a row budget the bill count passed is 0 and only the target counts. Without one, 1000
    // bills give 60, 40 and 20 bills to the three parts.
    works_.push_back(build.works(part.table, part.name, part.vocabulary, rows ? 0 : share(bills, part.portion), target, rowsSoFar));
    billsSoFar = billCount();
  }
  // With a row budget the building works aims at the full row count, since rowsSoFar already
  // includes the other works. Without one it takes the bills left over, for example 1000 - 120 =
  // 880.
  works_.insert(works_.begin(), build.works(TableId::JZGC, "建筑工程", families(), std::max(0, bills - billsSoFar), rows, rowsSoFar));
}

// A linear search. The constructor always adds all four tables, so fill and interfaceXml can ask
// for each one. An unknown table throws std::out_of_range.
const Works& RealisticProject::works(TableId table) const {
  for (const auto& w : works_)
    if (w.table == table) return w;
  throw std::out_of_range("no such works");
}

// Counts bills across every works and section. The constructor calls it to see how many bills the
// earlier parts made.
int RealisticProject::billCount() const {
  int n = 0;
  for (const auto& w : works_)
    for (const auto& s : w.sections) n += static_cast<int>(s.bills.size());
  return n;
}

// Sums the per-works counts, which include each works' root row.
int RealisticProject::itemRows() const {
  int n = 0;
  for (const auto& w : works_) n += w.itemRows();
  return n;
}

// Counts fee and resource lines only: each bill's fee lines, plus each norm's resource lines and
// fee lines. Root and section rows are not included.
long RealisticProject::lineCount() const {
  long n = 0;
  for (const auto& w : works_)
    for (const auto& s : w.sections)
      for (const auto& b : s.bills) {
        n += static_cast<long>(b.fees.size());
        for (const auto& m : b.norms) n += static_cast<long>(m.resources.size() + m.fees.size());
      }
  return n;
}

// Rows are written in document order: the root, then each section, each bill directly followed by
// its norms, and each norm with its resource rows and fee lines. Section OrdCodes restart at 1 in
// each works, while bill OrdCodes run on across its sections.
void RealisticProject::fillItems(TFBFXDataList& list, const Works& works) const {
  TFBFXDataItem& root = addRow(list, "1");
  root.setText(fbfx::Name, works.name);
  root.setDouble(fbfx::Total, works.total);
  int section = 0, billOrder = 0;
  for (const auto& s : works.sections) {
    TFBFXDataItem& head = addRow(list, "2");
    head.setText(fbfx::OrdCode, std::to_string(++section));
    head.setText(fbfx::Name, s.name);
    head.setDouble(fbfx::Total, s.total);
    for (const auto& b : s.bills) {
      TFBFXDataItem& bill = addRow(list, "8");
      bill.setText(fbfx::OrdCode, std::to_string(++billOrder));
      bill.setText(fbfx::Code, b.code);
      bill.setText(fbfx::Name, b.name);
      bill.setText(fbfx::Attr, b.features);
      bill.setText(fbfx::Unit, b.unit);
      // The quantity also goes in as its formula text, in general format.
      bill.setText(fbfx::Fomulas, formatGeneral(b.quantity));
      bill.setText(fbfx::Remark, b.remark);
      // Uses the project-wide bill number, the same one the XML's ListItem Variant refers to.
      bill.setText(fbfx::Variable, fmt::format("QD_{}", b.number));
      bill.setDouble(fbfx::Ratio, 1);
      bill.setDouble(fbfx::Quantity, b.quantity);
      bill.setDouble(fbfx::Rate, yuan(b.price));
      bill.setDouble(fbfx::Total, b.total);
      bill.setDouble(fbfx::Labor, yuan(b.labor));
      bill.setDouble(fbfx::Material, yuan(b.material));
      bill.setDouble(fbfx::Machine, yuan(b.machine));
      addFees(bill, b.fees);
      for (const auto& n : b.norms) {
        TFBFXDataItem& norm = addRow(list, "10");
        norm.setText(fbfx::Code, n.code);
        norm.setText(fbfx::Name, n.name);
        norm.setText(fbfx::Unit, n.unit);
        norm.setInt(fbfx::RateClass, n.rateClass);
        norm.setInt(fbfx::DEID, n.deid);
        norm.setDouble(fbfx::Quantity, n.quantity);
        norm.setDouble(fbfx::Ratio, n.ratio);
        norm.setDouble(fbfx::Labor, yuan(n.labor));
        norm.setDouble(fbfx::Material, yuan(n.material));
        norm.setDouble(fbfx::Machine, yuan(n.machine));
        norm.setDouble(fbfx::Other, yuan(n.other));
        norm.setDouble(fbfx::Overhead, yuan(n.overhead));
        norm.setDouble(fbfx::Profit, yuan(n.profit));
        norm.setDouble(fbfx::Taxes, yuan(n.taxes));
        norm.setDouble(fbfx::Rate, yuan(n.rate()));
        norm.setDouble(fbfx::Total, n.total());
        int order = 0;
        for (const auto& line : n.resources) {
          const Resource& res = catalogue_[static_cast<std::size_t>(line.resource)];
          TDataItem& d = sample::row(norm.normContents());
          d.setInt(dehl::Flaglock, 6);
          d.setText(dehl::OrdCode, std::to_string(++order));
          d.setText(dehl::Code, res.code);
          d.setText(dehl::Name, res.name);
          d.setText(dehl::Spe, res.model);
          d.setText(dehl::Unit, res.unit);
          d.setText(dehl::ResourceType, resourceType(res.kind));
          d.setDouble(dehl::Quantity, line.quantity);
          d.setDouble(dehl::Price, yuan(res.price));
          // A zero limit price, meaning none was drawn, is written as -1.
          d.setDouble(dehl::LimitedPrice, res.limited ? yuan(res.limited) : -1);
        }
        addFees(norm, n.fees);
      }
    }
  }
}

// Writes rate classes, item rows and totals, then everything derived from the norms' resources:
// the resource summary, main materials, machine shift costs, mix ratios and the basic info line.
// It returns the grand total from sample::fillTotals.
double RealisticProject::fill(TVnDataBase& db) const {
  for (const auto& rc : rates_) {
    TDataItem& rate = sample::row(db.list(TableId::FLSZ));
    rate.setInt(flsz::RateId, rc.id);
    rate.setText(flsz::Code, fmt::format("FL{:02d}", rc.id));
    rate.setText(flsz::Name, rc.name);
    rate.setDouble(flsz::TaxesFee, rc.taxes);
    rate.setDouble(flsz::ProfitFee, rc.profit);
    // The class's overhead rate goes into MeasuresFee. The three fields with no value here get -1.
    rate.setDouble(flsz::MeasuresFee, rc.overhead);
    rate.setDouble(flsz::IndirectFee, -1);
    rate.setDouble(flsz::MeasuresUpper, -1);
    rate.setDouble(flsz::MeasuresLower, -1);
  }
  for (const auto& w : works_) fillItems(db.billItems(w.table), w);
  // The four works totals are passed in a fixed order, and the grand total returned also ends up
  // in the basic info below.
  const double total = sample::fillTotals(db, works(TableId::JZGC).total, works(TableId::JDGC).total,
                                          works(TableId::JSGC).total, works(TableId::CSXM).total);

  // What the norms use, summed: the resource summary, the main materials among it, and the
  // machines' shift costs.
  std::vector<double> used(catalogue_.size(), 0.0);
  for (const auto& w : works_)
    for (const auto& s : w.sections)
      for (const auto& b : s.bills)
        for (const auto& n : b.norms)
          for (const auto& line : n.resources)
            used[static_cast<std::size_t>(line.resource)] +=
                line.quantity * b.quantity * n.ratio / leadingFactor(n.unit) * leadingFactor(b.unit);
  // A separate stream seeded from seed_ + 1. Every call to fill therefore draws the same values,
  // and none of this changes the builder's output.
  Random r(seed_ + 1);
  int order = 0;
  for (std::size_t i = 0; i < catalogue_.size(); ++i) {
    // Resources no norm uses are left out of every summary list.
    if (used[i] <= 0) continue;
    const Resource& res = catalogue_[i];
    auto put = [&](TDataList& list) {
      TDataItem& it = sample::row(list);
      it.setText(rcj::OrdCode, std::to_string(++order));
      it.setText(rcj::Code, res.code);
      it.setText(rcj::Name, res.name);
      it.setText(rcj::Spe, res.model);
      it.setText(rcj::Unit, res.unit);
      it.setText(rcj::ResourceType, resourceType(res.kind));
      // Rounded to three decimals, with at least 0.001, so a small positive usage is not written
      // as zero.
      it.setDouble(rcj::Quantity, std::max(0.001, std::round(used[i] * 1000) / 1000));
      it.setDouble(rcj::Price, yuan(res.price));
      it.setDouble(rcj::LimitedPrice, yuan(res.limited));
      // The YSPrice is 0..30 % below the price, drawn per resource.
      it.setDouble(rcj::YSPrice, yuan(res.price - fen(yuan(res.price) * r.between(0, 30) / 100.0)));
      if (r.chance(0.2)) it.setText(rcj::Remark, "市场价");
    };
    put(db.list(TableId::CJHZ));
    // Materials with a limit price always count as main materials, and the others do with a 30 %
    // chance. Short-circuiting means the chance is drawn only when there is no limit price, which
    // affects every later draw from r.
    if (res.kind == ResourceKind::Material && (res.limited > 0 || r.chance(0.3))) put(db.list(TableId::ZYCL));
    if (res.kind == ResourceKind::Machine) {
      TDataItem& m = sample::row(db.list(TableId::JXTB));
      m.setText(jxtb::OrdCode, std::to_string(order));
      m.setText(jxtb::Code, res.code);
      m.setText(jxtb::Name, res.name);
      m.setText(jxtb::Spe, res.model);
      m.setText(jxtb::Unit, res.unit);
      // Integer fen arithmetic: first-kind cost is 30..60 % of the price and labour 20..60 % of
      // the rest, with diesel taking the remainder so the three sum exactly to the price. For
      // example, 20000 fen at 40 % and 50 % gives 8000, 6000 and 6000.
      const Fen first = res.price * r.between(30, 60) / 100;
      const Fen labour = (res.price - first) * r.between(20, 60) / 100;
      const Fen diesel = res.price - first - labour;
      m.setDouble(jxtb::FirstKindCost, yuan(first));
      // 55 % and 35 % of the first-kind cost, with installation taking the remainder so the three
      // add up to it. With 8000 this gives 4400, 2800 and 800.
      m.setDouble(jxtb::Depreciation, yuan(first * 55 / 100));
      m.setDouble(jxtb::Service, yuan(first * 35 / 100));
      m.setDouble(jxtb::Installation, yuan(first - first * 55 / 100 - first * 35 / 100));
      // Labour and diesel are written as the amount divided by the constant shown, rounded to two
      // decimals.
      m.setDouble(jxtb::Labour, std::round(yuan(labour) / 9.15 * 100) / 100);
      m.setDouble(jxtb::Diesel, std::round(yuan(diesel) / 7.6 * 100) / 100);
      m.setDouble(jxtb::SecondKindCost, yuan(res.price - first));
      m.setDouble(jxtb::Total, yuan(res.price));
    }
  }
  // Mix ratios of the concrete and mortar grades used.
  const char* strengths[] = {"C15", "C20", "C25", "C30", "C35", "C40", "M7.5", "M10"};
  const char* gradings[] = {"一级配", "二级配", "三级配", "四级配"};
  int mix = 0;
  for (const char* s : strengths)
    for (const char* g : gradings) {
      // The comparison is of pointers, which works because g always comes from gradings itself.
      // Mortars keep only the first grading, written blank, and get a zero pebble share.
      if (s[0] == 'M' && g != gradings[0]) continue;
      TDataItem& p = sample::row(db.list(TableId::PHB));
      p.setText(phb::OrdCode, std::to_string(++mix));
      p.setText(phb::Code, fmt::format("PHB{:03d}", mix));
      p.setText(phb::ConcreteStrength, s);
      p.setText(phb::CementStrength, r.chance(0.5) ? "42.5" : "52.5");
      p.setText(phb::Grading, s[0] == 'M' ? "" : g);
      p.setText(phb::WaterCementRatio, formatFixed(0.38 + r.between(0, 22) / 100.0, 2));
      p.setDouble(phb::Cement, r.between(180, 420));
      p.setDouble(phb::Sand, std::round((0.35 + r.unit() * 0.2) * 100) / 100);
      p.setDouble(phb::Pebble, s[0] == 'M' ? 0 : std::round((0.7 + r.unit() * 0.3) * 100) / 100);
      p.setDouble(phb::Water, std::round((0.12 + r.unit() * 0.06) * 1000) / 1000);
      p.setDouble(phb::Additive, std::round(r.unit() * 3 * 100) / 100);
      p.setDouble(phb::Price, yuan(fen(spread(r, 210, 420, 2))));
    }

  // The grand total goes in as text under the same variable the XML CostTable uses for the project
  // total.
  TDataItem& info = sample::row(db.basicInfo());
  info.setText(jbxx::Name, "投标总价");
  info.setText(jbxx::Variable, "YSST_GCHZ_HJ");
  info.setText(jbxx::Content, formatGeneral(total));
  return total;
}

// Builds the whole document in one string. Prices and fee totals appear only for a bid. The order
// is attributes, basic info, the four works tables, the bid's cost table, bill fee lines, norm
// contents, and finally the resources the norms use.
std::string RealisticProject::interfaceXml(const InterfaceOptions& o) const {
  std::string x;
  // A size estimate of about 3000 bytes per bill, to avoid repeated growth.
  x.reserve(static_cast<std::size_t>(billCount()) * 3000);
  // The encoding is only declared in the header. The text is appended as stored.
  x += fmt::format("<?xml version=\"1.0\" encoding=\"{}\"?>\n<Project>\n", o.encoding);
  x += fmt::format("<AttributeTable><AttributeItem SerialNumber=\"SN-{}\" Version=\"2.0\" Basis=\"水利工程工程量清单计价规范2017\" "
                   "GUID=\"{}\" Area=\"{}\"/></AttributeTable>\n",
                   billCount(), o.guid, o.area);
  x += "<BasicInforTable>";
  int info = 0;
  // OrdCode counts the lines actually written, so the bidder's line is numbered only for a bid.
  // Content is escaped; names and variables are fixed text.
  auto basic = [&](const char* name, const std::string& content, const char* variable) {
    x += fmt::format("<BasicInforItem OrdCode=\"{}\" Name=\"{}\" Content=\"{}\" Variable=\"{}\"/>", ++info, name,
                     escaped(content), variable);
  };
  basic("工程名称", o.projectName, "JBXX_GCSX_GCMC");
  basic("招标人", o.tenderer, "JBXX_ZB_ZBR");
  if (o.bid) basic("投标人", o.bidder, "JBXX_TB_TBR");
  x += "</BasicInforTable>\n<ConstructionTable>";

  struct Elements {
    TableId table;
    const char *table_, *title, *list, *norm, *variable;
  };
  // Element names and variable prefix for each works, listed in the order the tables are written.
  static const Elements kElements[] = {
      {TableId::JZGC, "ConstrucTable", "ConstrucTitle", "ConstructList", "ConstructNorm", "JZBF"},
      {TableId::JDGC, "ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList", "ElectromechanicalNorm", "JDBF"},
      {TableId::JSGC, "MetalTable", "MetalTitle", "MetalList", "MetalNorm", "JSBF"},
      {TableId::CSXM, "MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectList", "MeasureProjectNorm", "LSBF"},
  };
  // Gives an empty string unless this is a bid, so tender documents carry no prices.
  auto prices = [&](Fen rate, double total, Fen labor, Fen material, Fen machine) {
    if (!o.bid) return std::string();
    return fmt::format(" Rate=\"{}\" Total=\"{}\" Labor=\"{}\" Material=\"{}\" Machine=\"{}\"", money(rate),
                       formatFixed(total, 2), money(labor), money(material), money(machine));
  };
  int section = 0;
  const char* ordinals[] = {"一", "二", "三", "四"};
  int worksIndex = 0;
  for (const auto& e : kElements) {
    const Works& w = works(e.table);
    // The ConstructionTable closes before the measures, so the measures table stands outside it.
    if (e.table == TableId::CSXM) x += "</ConstructionTable>\n";
    // The works title element stays open around its sections, which reuse the same element name,
    // and it closes at the end of the works.
    x += fmt::format("<{}><{} OrdCode=\"{}\" Name=\"{}\" Variable=\"{}\"{}>\n", e.table_, e.title, ordinals[worksIndex++],
                     w.name, e.variable, o.bid ? fmt::format(" Total=\"{}\"", formatFixed(w.total, 2)) : "");
    int order = 0;
    for (const auto& s : w.sections) {
      // OrdCode restarts for each works, but the _T number counts sections across all four works.
      x += fmt::format("<{} OrdCode=\"{}\" Name=\"{}\" Variable=\"{}_T{}\"{}>\n", e.title, ++order, escaped(s.name),
                       e.variable, ++section, o.bid ? fmt::format(" Total=\"{}\"", formatFixed(s.total, 2)) : "");
      int item = 0;
      for (const auto& b : s.bills) {
        // OrdCode is "section.bill". The building works writes features under FullCode and the
        // others under Attr. The quantity is written both as Quantity and as Formulas.
        x += fmt::format("<{} OrdCode=\"{}.{}\" Code=\"{}\" Name=\"{}\" {}=\"{}\" Type=\"8\" Unit=\"{}\" Quantity=\"{}\" "
                         "Formulas=\"{}\"{}{} Variable=\"QD_{}\">",
                         e.list, order, ++item, b.code, escaped(b.name), e.table == TableId::JZGC ? "FullCode" : "Attr",
                         escaped(b.features), b.unit, formatGeneral(b.quantity), formatGeneral(b.quantity),
                         prices(b.price, b.total, b.labor, b.material, b.machine),
                         b.remark.empty() ? std::string() : fmt::format(" Remark=\"{}\"", b.remark), b.number);
        // Each norm is a self-closing child of its bill's element. Its DEID also forms its DE_
        // variable, which the NormTable entries match.
        for (const auto& n : b.norms)
          x += fmt::format("<{} Code=\"{}\" Name=\"{}\" Type=\"10\" Unit=\"{}\" Quantity=\"{}\" Ratio=\"{}\" RateClass=\"{}\"{}{} "
                           "DEID=\"{}\" Variable=\"DE_{}\"/>",
                           e.norm, n.code, escaped(n.name), n.unit, formatGeneral(n.quantity), formatGeneral(n.ratio),
                           n.rateClass, prices(n.rate(), n.total(), n.labor, n.material, n.machine),
                           o.bid ? fmt::format(" Other=\"{}\" Overhead=\"{}\" Profit=\"{}\" Taxes=\"{}\"", money(n.other),
                                               money(n.overhead), money(n.profit), money(n.taxes))
                                 : std::string(),
                           n.deid, n.deid);
        x += fmt::format("</{}>\n", e.list);
      }
      x += fmt::format("</{}>\n", e.title);
    }
    x += fmt::format("</{}></{}>\n", e.title, e.table_);
  }

  // Each works total is formatted to two decimals and read back before summing, so the project
  // total equals the sum of the printed lines. The other-items line is always zero.
  if (o.bid) {
    // The summary of the four works (other items none), its total the sum of the lines as read.
    std::string lines;
    double sum = 0;
    int line = 0;
    for (const auto& [table, variable] : {std::pair{TableId::JZGC, "YSST_JZBF_HJ"}, std::pair{TableId::JDGC, "YSST_JDBF_HJ"},
                                          std::pair{TableId::JSGC, "YSST_JSBF_HJ"}, std::pair{TableId::CSXM, "YSST_LSBF_HJ"}}) {
      const std::string total = formatFixed(works(table).total, 2);
      sum += std::stod(total);
      lines += fmt::format("<CostItem OrdCode=\"{}\" Name=\"{}\" Total=\"{}\" Variable=\"{}\" Level=\"1\"/>", ++line,
                           works(table).name, total, variable);
    }
    lines += fmt::format("<CostItem OrdCode=\"{}\" Name=\"其他项目\" Total=\"0\" Variable=\"YSST_QTXM_HJ\" Level=\"1\"/>", ++line);
    x += fmt::format("<CostTable><CostItem OrdCode=\"\" Name=\"工程总价\" Total=\"{}\" Variable=\"YSST_GCHZ_HJ\" Level=\"0\"/>{}</CostTable>\n",
                     formatGeneral(sum), lines);
  }
  // Fee totals are zeroed for a tender. Names and units are written unescaped; only the formula is
  // escaped.
  auto feeLines = [&](const std::vector<FeeLine>& fees, const char* element) {
    for (const auto& f : fees)
      x += fmt::format("<{} OrdCode=\"{}\" Name=\"{}\" Unit=\"{}\" Rate=\"{}\" Total=\"{}\" Formula=\"{}\" FeeID=\"{}\"/>",
                       element, f.feeId, f.name, f.unit, formatGeneral(f.rate), o.bid ? money(f.total) : "0",
                       escaped(f.formula), f.feeId);
  };
  x += "<ListTable>\n";
  // Bills are listed in works_ order, building first, keyed by the same QD_ number as their
  // construction row.
  for (const auto& w : works_)
    for (const auto& s : w.sections)
      for (const auto& b : s.bills) {
        x += fmt::format("<ListItem Variant=\"QD_{}\">", b.number);
        feeLines(b.fees, "ListRateItem");
        x += "</ListItem>\n";
      }
  x += "</ListTable>\n<NormTable>\n";
  // Marks every resource any norm references, so the summary below lists exactly those, in
  // catalogue order.
  std::vector<bool> used(catalogue_.size(), false);
  for (const auto& w : works_)
    for (const auto& s : w.sections)
      for (const auto& b : s.bills)
        for (const auto& n : b.norms) {
          x += fmt::format("<NormItem DEID=\"{}\">", n.deid);
          for (const auto& line : n.resources) {
            used[static_cast<std::size_t>(line.resource)] = true;
            x += fmt::format("<NormResourceItem Code=\"{}\" Quantity=\"{}\"/>",
                             catalogue_[static_cast<std::size_t>(line.resource)].code, formatGeneral(line.quantity));
          }
          feeLines(n.fees, "NormRateItem");
          x += "</NormItem>\n";
        }
  x += "</NormTable>\n<ResourceTable><ResourceSumTable>\n";
  // OrdCode counts only the resources listed. A resource without a limit price shows LimitedPrice
  // 0.00.
  int order = 0;
  for (std::size_t i = 0; i < catalogue_.size(); ++i) {
    if (!used[i]) continue;
    const Resource& res = catalogue_[i];
    x += fmt::format("<ResourceItem Code=\"{}\" OrdCode=\"{}\" Name=\"{}\" Spe=\"{}\" Unit=\"{}\" Price=\"{}\" LimitedPrice=\"{}\" "
                     "ResourceType=\"{}\"/>\n",
                     res.code, ++order, res.name, escaped(res.model), res.unit, money(res.price), money(res.limited),
                     resourceType(res.kind));
  }
  // Closes the resource tables and the root element.
  x += "</ResourceSumTable></ResourceTable>\n</Project>\n";
  return x;
}

}  // namespace varnok::bench
