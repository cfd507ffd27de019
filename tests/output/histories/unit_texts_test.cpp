// Unit texts of the header records and of the parameter listing: the edge
// cases of both tables, their widths, and a dimensional check of every text
// with a unit against one model unit of its quantity in each unit system.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "ascii_headers.h"
#include "globals.h"
#include "units.h"
#include "units_system.h"

namespace {

// The text functions take only a code and a buffer and find the unit system and temperature scale
// in the global store. Each test therefore calls use() before asking for a text, and a setting
// holds until the next call.
class UnitTexts : public ::testing::Test {
 protected:
  void SetUp() override { set_global_defaults_(); }
  static void use(int32_t system, int32_t temperature_scale = 0) {
    ig(kModelUnitSystem) = system;
    ig(kTemperatureScale) = temperature_scale;
  }
  // The buffer starts full of "#", so any place the function leaves unwritten shows up in the
  // comparison. The whole blank-padded field is returned, not a trimmed text.
  static std::string header(int32_t code) {
    std::array<char, kUnitTextWidth> text;
    text.fill('#');
    get_unit_string_(code, text);
    return std::string(text.data(), text.size());
  }
  // Same method as for the header text, with the narrower field of the listing.
  static std::string listing(int32_t code) {
    std::array<char, kQuantityTextWidth> text;
    text.fill('#');
    get_quantity_string_(code, text);
    return std::string(text.data(), text.size());
  }
};

// Brings an expected text to the full field width. A text longer than n would be cut.
std::string padded(std::string_view text, size_t n) {
  std::string s(text);
  s.resize(n, ' ');
  return s;
}

// ---- Edge cases ----------------------------------------------------------------------

struct TextCase {
  int32_t system;
  int32_t temperature_scale;
  int32_t code;
  // Written without the padding; the comparison adds it.
  std::string_view text;
};

// Codes without a quantity give a blank field. Without a unit system just the name remains, except
// for code 100, which is in seconds everywhere, and for dimensionless or radian quantities. The
// temperature scale selects K, C or F for 0, 1 or 2 in SI, while IPS stays with F. Some quantities
// have no unit text in certain systems, such as code 31 in CMGUS and IPS.
TEST_F(UnitTexts, HeaderEdgeCases) {
  const TextCase cases[] = {
      {kUnitSystemSi, 0, 0, ""},
      {kUnitSystemSi, 0, 11, ""},
      {kUnitSystemSi, 0, 38, ""},
      {kUnitSystemSi, 0, 101, ""},
      {kUnitSystemSi, 0, -1, ""},
      {kUnitSystemNone, 0, 11, ""},
      {kUnitSystemCmGUs, 0, 100, "{Time [s]}"},
      {kUnitSystemNone, 0, 100, "{Time [s]}"},
      {kUnitSystemCmGUs, 0, 3, "{Time [us]}"},
      {kUnitSystemNone, 0, 3, "{Time}"},
      {kUnitSystemIps, 1, 8, "{Temperature [F]}"},
      {kUnitSystemIps, 0, 8, "{Temperature [F]}"},
      {kUnitSystemSi, 1, 8, "{Temperature [C]}"},
      {kUnitSystemSi, 2, 8, "{Temperature [F]}"},
      {kUnitSystemSi, 0, 8, "{Temperature [K]}"},
      {kUnitSystemNone, 1, 8, "{Temperature}"},
      {kUnitSystemCmGUs, 0, 31, "{Energy per unit area}"},
      {kUnitSystemIps, 0, 31, "{Energy per unit area}"},
      {kUnitSystemIps, 0, 32, "{Heat flux}"},
      {kUnitSystemIps, 0, 34, "{Power density}"},
      {kUnitSystemCmGUs, 0, 32, "{Heat flux [PW/m^2]}"},
      {kUnitSystemSi, 0, 25, "{Effective plastic strain [-]}"},
      {kUnitSystemNone, 0, 25, "{Effective plastic strain [-]}"},
      {kUnitSystemNone, 0, 13, "{Rotation [rad]}"},
      {kUnitSystemMmTonS, 0, 2, "{Displacement [mm]}"},
      {kUnitSystemMmTonS, 0, 31, "{Energy per unit area [mJ/mm^2]}"},
      {kUnitSystemSi, 0, 15, "{Moment [Nm]}"},
      {kUnitSystemIps, 0, 16, "{Momentum [lbf*s]}"},
      {kUnitSystemMmKgMs, 0, 5, "{Stress [GPa]}"},
  };
  for (const TextCase& c : cases) {
    use(c.system, c.temperature_scale);
    EXPECT_EQ(header(c.code), padded(c.text, kUnitTextWidth))
        << "system " << c.system << ", code " << c.code;
  }
}

// Unlike the header text, the listing never leaves the field blank: a code without a unit shows
// "-". The chosen temperature scale reaches codes 8 and 17 only in these cases; 18 and 19 keep K
// whatever the scale. Both "Ns" and "N*s" occur, depending on the system, and the parser below has
// to read either.
TEST_F(UnitTexts, ListingEdgeCases) {
  const TextCase cases[] = {
      {kUnitSystemSi, 0, 0, "-"},
      {kUnitSystemNone, 0, 0, "-"},
      {kUnitSystemMmGMs, 0, 20, "-"},
      {kUnitSystemCmGS, 0, 48, "-"},
      {kUnitSystemSi, 0, -1, "-"},
      {kUnitSystemNone, 0, 1, "-unknown-"},
      {kUnitSystemNone, 0, 5, "-unknown-"},
      {kUnitSystemNone, 0, 3, "-"},
      {kUnitSystemNone, 0, 4, "-"},
      {kUnitSystemNone, 0, 36, "deg"},
      {kUnitSystemNone, 0, 37, "rad"},
      {kUnitSystemCmGUs, 0, 36, "deg"},
      {kUnitSystemIps, 1, 8, "F"},
      {kUnitSystemIps, 0, 17, "1/F"},
      {kUnitSystemMmTonS, 1, 8, "C"},
      {kUnitSystemMmTonS, 1, 17, "1/C"},
      {kUnitSystemMmTonS, 1, 18, "mJ/(tonne*K)"},
      {kUnitSystemSi, 2, 8, "F"},
      {kUnitSystemSi, 2, 19, "W/(m*K)"},
      {kUnitSystemSi, 0, 8, "K"},
      {kUnitSystemIps, 0, 18, "in*lbf/(slinch*F)"},
      {kUnitSystemMmKgMs, 0, 42, "Ns"},
      {kUnitSystemMmTonS, 0, 42, "N*s"},
      {kUnitSystemMmMgMs, 0, 44, "g/s"},
      {kUnitSystemSi, 0, 30, "N*m"},
      {kUnitSystemMmTonS, 0, 5, "MPa"},
  };
  for (const TextCase& c : cases) {
    use(c.system, c.temperature_scale);
    EXPECT_EQ(listing(c.code), padded(c.text, kQuantityTextWidth))
        << "system " << c.system << ", code " << c.code;
  }
}

// IPS code 18 fills the 17-character field of the listing exactly.
TEST_F(UnitTexts, LongestListingTextFillsTheField) {
  use(kUnitSystemIps);
  // Counted on the unpadded text: "in*lbf/(slinch*F)" has 17 characters, so a longer unit would
  // not fit.
  EXPECT_EQ(parameter_unit_text(18).size(), 17u);
}

// Every text fits the part its caller shows: 40 characters of a header text,
// 17 of a listing text; codes beyond both tables included.
TEST_F(UnitTexts, EveryTextFitsItsField) {
  // System 0 lies below the eight numbered systems and is included, as are codes below zero and
  // above the last header code, so the fallback texts are measured too.
  for (int32_t system = 0; system <= kUnitSystemCount; ++system) {
    for (int32_t scale = 0; scale <= 2; ++scale) {
      use(system, scale);
      for (int32_t code = -2; code <= 110; ++code) {
        const std::string h = header(code);
        // The header field is 80 wide, so the second half must be all blanks.
        EXPECT_EQ(h.substr(40), std::string(40, ' '))
            << "header code " << code << " system " << system;
        const std::string l = listing(code);
        // A leading blank would mean an empty text, which the listing must not show.
        EXPECT_NE(l[0], ' ') << "listing code " << code << " system " << system;
        EXPECT_EQ(l.substr(17), std::string(3, ' ')) << "listing code " << code;
      }
    }
  }
}

// ---- Dimensional check ----------------------------------------------------------------

// A magnitude in SI units with the exponents of mass, length, time and
// temperature.
struct Quantity {
  double value = 1.0;
  // The order is mass, length, time, temperature. The exponents are real numbers because a unit
  // such as Pa*m^(1/2) has a length exponent of -0.5.
  std::array<double, 4> dim{0, 0, 0, 0};

  Quantity operator*(const Quantity& o) const {
    // Starts from this operand's exponents and adds the other's, as multiplying powers of the same
    // base does.
    Quantity q{value * o.value, dim};
    for (int i = 0; i < 4; ++i) q.dim[i] += o.dim[i];
    return q;
  }
  Quantity operator/(const Quantity& o) const {
    Quantity q{value / o.value, dim};
    for (int i = 0; i < 4; ++i) q.dim[i] -= o.dim[i];
    return q;
  }
  // The exponent applies to the scale too: cm^2 is 0.01 squared, that is 1e-4 square metres, with
  // length exponent 2.
  Quantity power(double p) const {
    Quantity q{std::pow(value, p), dim};
    for (double& d : q.dim) d *= p;
    return q;
  }
};

Quantity dimension(double value, double m, double l, double t, double k = 0.0) {
  return Quantity{value, {m, l, t, k}};
}

// The IPS system's own base units: 175.1268 kg per slinch, 0.0254 m per inch.
constexpr double kSlinch = 175.1268;
constexpr double kInch = 0.0254;
constexpr double kDegree = std::numbers::pi / 180.0;

// Built once on first use. The transparent comparator lets the parser look up a string_view
// without making a string.
const std::map<std::string, Quantity, std::less<>>& symbols() {
  static const std::map<std::string, Quantity, std::less<>> table = [] {
    std::map<std::string, Quantity, std::less<>> t;
    const Quantity newton = dimension(1, 1, 1, -2);
    // Derived from the same two constants as the IPS base units: 175.1268 * 0.0254 = 4.44822072 N.
    // A separately rounded value such as 4.4482216 would differ by about 2e-7 and fail the
    // relative tolerance of 1e-9.
    const Quantity lbf = dimension(kSlinch * kInch, 1, 1, -2);
    t["kg"] = dimension(1, 1, 0, 0);
    t["g"] = dimension(1e-3, 1, 0, 0);
    t["tonne"] = dimension(1e3, 1, 0, 0);
    t["slinch"] = dimension(kSlinch, 1, 0, 0);
    t["m"] = dimension(1, 0, 1, 0);
    t["in"] = dimension(kInch, 0, 1, 0);
    t["s"] = dimension(1, 0, 0, 1);
    t["N"] = newton;
    t["lbf"] = lbf;
    t["J"] = dimension(1, 1, 2, -2);
    t["W"] = dimension(1, 1, 2, -3);
    t["Pa"] = dimension(1, 1, -1, -2);
    // Force over square inches gives about 6894.76 Pa, consistent with the IPS base units.
    t["psi"] = lbf / dimension(kInch * kInch, 0, 2, 0);
    t["bar"] = dimension(1e5, 1, -1, -2);
    t["K"] = dimension(1, 0, 0, 0, 1);
    t["C"] = dimension(1, 0, 0, 0, 1);
    // Only the size of a degree counts, not the zero point of the scale, so C equals K here and F
    // is 1/1.8 of it.
    t["F"] = dimension(1.0 / 1.8, 0, 0, 0, 1);
    // Angles have no dimension. A radian has the value 1, so dividing by it changes nothing, while
    // a degree has the value pi/180 and cannot pass for a radian.
    t["rad"] = dimension(1, 0, 0, 0);
    t["deg"] = dimension(kDegree, 0, 0, 0);
    // Joined forms of the tables: a force unit directly followed by another unit.
    t["Nm"] = newton * t["m"];
    // The parser takes an unbroken run of letters as one symbol, and N is not a prefix. Without
    // its own entry a joined form like this could not be read.
    t["Nmm"] = newton * dimension(1e-3, 0, 1, 0);
    t["Ns"] = newton * t["s"];
    t["mNs"] = dimension(1e-3, 0, 0, 0) * newton * t["s"];
    t["uNs"] = dimension(1e-6, 0, 0, 0) * newton * t["s"];
    t["uNm"] = dimension(1e-6, 0, 0, 0) * newton * t["m"];
    return t;
  }();
  return table;
}

constexpr std::pair<char, double> kPrefixes[] = {{'P', 1e15}, {'T', 1e12}, {'G', 1e9},
                                                 {'M', 1e6},  {'k', 1e3},  {'d', 1e-1},
                                                 {'c', 1e-2}, {'m', 1e-3}, {'u', 1e-6}};

// The full name is tried before any prefix, so "Pa" is the pascal and "m" the metre. Otherwise one
// prefix letter is split off: "mm" becomes 1e-3 times "m", and "GPa" becomes 1e9 times "Pa". An
// unknown name gives nullopt, which fails the whole text.
std::optional<Quantity> symbol(std::string_view name) {
  const auto& t = symbols();
  if (auto it = t.find(name); it != t.end()) return it->second;
  // A single letter that is not in the table leaves no symbol behind a prefix.
  if (name.size() < 2) return std::nullopt;
  for (const auto& [prefix, factor] : kPrefixes) {
    if (name[0] != prefix) continue;
    if (auto it = t.find(name.substr(1)); it != t.end())
      return dimension(factor, 0, 0, 0) * it->second;
  }
  return std::nullopt;
}

// Evaluates a unit text: products and quotients of symbols, numbers and
// parenthesised groups, each with an optional exponent "^n" or "^(p/q)".
class UnitParser {
 public:
  // The parser keeps a view, so the text has to outlive it.
  explicit UnitParser(std::string_view text) : text_(text) {}
  std::optional<Quantity> parse() {
    auto q = term();
    // The whole text must be used up; a valid beginning followed by a stray character counts as
    // unreadable.
    if (!q || pos_ != text_.size()) return std::nullopt;
    return q;
  }

 private:
  // Works from left to right with equal rank for "*" and "/", so a/b*c means (a/b)*c. A product in
  // the denominator therefore needs parentheses, as in "W/(m*K)".
  std::optional<Quantity> term() {
    auto q = factor();
    while (q && pos_ < text_.size() && (text_[pos_] == '*' || text_[pos_] == '/')) {
      const char op = text_[pos_++];
      auto r = factor();
      if (!r) return std::nullopt;
      q = op == '*' ? *q * *r : *q / *r;
    }
    return q;
  }
  // An exponent binds to the single atom before it, prefix included, and therefore more tightly
  // than "*" and "/". After a group it raises the whole group.
  std::optional<Quantity> factor() {
    auto q = atom();
    if (!q || pos_ >= text_.size() || text_[pos_] != '^') return q;
    ++pos_;
    auto p = exponent();
    if (!p) return std::nullopt;
    return q->power(*p);
  }
  // Accepts plain digits or a fraction in parentheses: "^2" gives 2 and "^(1/2)" gives 0.5. Signs
  // are not read; the notation writes negative powers as quotients.
  std::optional<double> exponent() {
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      auto n = number();
      // The length is checked before the character is read, and the position moves on even when
      // the character is wrong. That has no effect, since nullopt ends the parse.
      if (!n || pos_ >= text_.size() || text_[pos_++] != '/') return std::nullopt;
      auto d = number();
      if (!d || pos_ >= text_.size() || text_[pos_++] != ')') return std::nullopt;
      return *n / *d;
    }
    return number();
  }
  std::optional<double> number() {
    // Remembers where the digits begin; an empty run is a failure, so the conversion below never
    // gets an empty string.
    const size_t start = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) return std::nullopt;
    return std::stod(std::string(text_.substr(start, pos_ - start)));
  }
  std::optional<Quantity> atom() {
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '(') {
      ++pos_;
      // A group is a full term again, so parentheses can be nested.
      auto q = term();
      if (!q || pos_ >= text_.size() || text_[pos_++] != ')') return std::nullopt;
      return q;
    }
    if (std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      auto n = number();
      if (!n) return std::nullopt;
      // A bare number is dimensionless, as the 1 in "1/ms".
      return dimension(*n, 0, 0, 0);
    }
    const size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // Any other character leaves an empty run here, and looking up an empty name fails. The
    // position does not move in that case, but the failure ends the parse.
    return symbol(text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Base units of the eight systems in SI: kg, m, s and K per model unit.
struct BaseUnits {
  double mass, length, time, temperature;
};
// The rows must stand in the order of the system numbers, because the row is found as system - 1.
constexpr BaseUnits kBase[kUnitSystemCount] = {
    {1.0, 1.0, 1.0, 1.0},              // SI
    {1e3, 1e-3, 1.0, 1.0},             // MMTONS
    {1e-3, 1e-2, 1e-6, 1.0},           // CMGUS
    {kSlinch, kInch, 1.0, 1.0 / 1.8},  // IPS
    {1.0, 1e-3, 1e-3, 1.0},            // MMKGMS
    {1e-3, 1e-2, 1.0, 1.0},            // CMGS
    {1e-3, 1e-3, 1e-3, 1.0},           // MMGMS
    {1e-6, 1e-3, 1e-3, 1.0},           // MMMGMS
};

// One model unit of a quantity with constant k and the exponents.
struct Dimension {
  // The constant scales the unit beyond its base units; it is 1 except for quantities in degrees,
  // where it is pi/180.
  double k;
  double m, l, t, theta;
  // For such a quantity k is already in SI units and the base units of the system are not applied.
  bool fixed = false;  // the same absolute unit in every system
};

// Multiplies the base units raised to their exponents. Stress in MMKGMS: 1 kg * (1e-3)^-1 *
// (1e-3)^-2 = 1e9 Pa, which is the GPa of the header text. The system must be from 1 to 8 unless
// the dimension is fixed, since it indexes the table of base units.
Quantity model_unit(const Dimension& d, int32_t system) {
  if (d.fixed) return dimension(d.k, d.m, d.l, d.t, d.theta);
  const BaseUnits& b = kBase[system - 1];
  return Quantity{d.k * std::pow(b.mass, d.m) * std::pow(b.length, d.l) * std::pow(b.time, d.t) *
                      std::pow(b.temperature, d.theta),
                  {d.m, d.l, d.t, d.theta}};
}

// The numbers are the constant, then the exponents of mass, length, time and temperature.
// Different quantities can share a dimension: force per length also serves for energy per area,
// and energy for moments.
constexpr Dimension kMass{1, 1, 0, 0, 0}, kLength{1, 0, 1, 0, 0}, kTime{1, 0, 0, 1, 0},
    kDensity{1, 1, -3, 0, 0}, kStress{1, 1, -1, -2, 0}, kEnergy{1, 1, 2, -2, 0},
    kVelocity{1, 0, 1, -1, 0}, kTemperature{1, 0, 0, 0, 1}, kAcceleration{1, 0, 1, -2, 0},
    kForce{1, 1, 1, -2, 0}, kRate{1, 0, 0, -1, 0}, kNone{1, 0, 0, 0, 0}, kMomentum{1, 1, 1, -1, 0},
    kStressTime{1, 1, -1, -1, 0}, kVolume{1, 0, 3, 0, 0}, kArea{1, 0, 2, 0, 0},
    kMassFlow{1, 1, 0, -1, 0}, kForcePerLength{1, 1, 0, -2, 0}, kPowerPerArea{1, 1, 0, -3, 0},
    kPowerPerVolume{1, 1, -1, -3, 0}, kDegrees{kDegree, 0, 0, 0, 0},
    kDegreesPerTime{kDegree, 0, 0, -1, 0}, kPower{1, 1, 2, -3, 0};

// Header codes: the dimension their name gives.
const std::map<int32_t, Dimension>& header_dimensions() {
  // Code 11 is absent because its header text is blank. The 37 entries enter the count of the
  // header test, so a new code changes that number too.
  static const std::map<int32_t, Dimension> m = {
      {1, kMass},
      {2, kLength},
      {3, kTime},
      {4, kDensity},
      {5, kStress},
      {6, kEnergy},
      {7, kVelocity},
      {8, kTemperature},
      {9, kAcceleration},
      {10, kForce},
      {12, kRate},
      {13, kNone},
      {14, kRate},
      {15, kEnergy},
      {16, kMomentum},
      {17, kStressTime},
      {18, kVolume},
      {19, kArea},
      {20, kTime},
      {21, kLength},
      {22, kLength},
      {23, kLength},
      {24, kNone},
      {25, kNone},
      {26, kMomentum},
      {27, kStress},
      {28, kNone},
      {29, kMassFlow},
      {30, kEnergy},
      {31, kForcePerLength},
      {32, kPowerPerArea},
      {33, kLength},
      {34, kPowerPerVolume},
      {35, kLength},
      {36, kDegrees},
      {37, kNone},
      {100, Dimension{1, 0, 0, 1, 0, true}},
  };
  return m;
}

// Parameter quantity codes: the dimension of the deck's quantity table (26
// and 29 as in the header codes).
const std::map<int32_t, Dimension>& quantity_dimensions() {
  // The numbering is not that of the header codes: 11 is stress times time here and blank there,
  // and 13 is force per length here and a rotation there. The 34 entries enter the count of the
  // listing test. Codes whose text is "-" for lack of a quantity, such as 20 and 48, are left out.
  static const std::map<int32_t, Dimension> m = {
      {1, kMass},
      {2, kLength},
      {3, kTime},
      {4, kDensity},
      {5, kStress},
      {6, kEnergy},
      {7, kVelocity},
      {8, kTemperature},
      {9, kAcceleration},
      {10, kForce},
      {11, kStressTime},
      {12, kRate},
      {13, kForcePerLength},
      {14, Dimension{1, 1, -0.5, -2, 0}},
      {15, Dimension{1, 1, -2, -2, 0}},
      {16, kVolume},
      {17, Dimension{1, 0, 0, 0, -1}},
      {18, Dimension{1, 0, 2, -2, -1}},
      {19, Dimension{1, 1, 1, -3, -1}},
      {26, kMomentum},
      {29, kMassFlow},
      {30, kEnergy},
      {36, kDegrees},
      {37, kNone},
      {38, Dimension{1, 1, -2, -2, 0}},
      {39, kForcePerLength},
      {40, kRate},
      {41, kDegreesPerTime},
      {42, kMomentum},
      {43, kStressTime},
      {44, kMassFlow},
      {45, kEnergy},
      {46, kArea},
      {47, kPower},
  };
  return m;
}

// "" when the text names the model unit of the quantity, else what is wrong.
std::string check_unit(std::string_view unit, const Dimension& d, int32_t system) {
  // The parser cannot read "-", so it is taken as the dimensionless unit 1 here. It still fails
  // for a quantity that has a dimension.
  const std::optional<Quantity> q = unit == "-" ? dimension(1, 0, 0, 0) : UnitParser(unit).parse();
  if (!q) return "cannot read \"" + std::string(unit) + "\"";
  const Quantity expected = model_unit(d, system);
  // Dimensions are compared before the size, since a ratio of sizes means nothing between
  // different quantities.
  for (int i = 0; i < 4; ++i)
    if (std::abs(q->dim[i] - expected.dim[i]) > 1e-12)
      return "\"" + std::string(unit) + "\" has another dimension";
  // The relative tolerance absorbs rounding in the powers and products. A wrong prefix is far
  // outside it: TW/m^2 for power per area in CMGUS is 1e12 against a model unit of 1e15, and is
  // reported as 0.001000 model units.
  if (std::abs(q->value / expected.value - 1.0) > 1e-9)
    return "\"" + std::string(unit) + "\" is " + std::to_string(q->value / expected.value) +
           " model units";
  return {};
}

// The unit part of a header text: "{Name [unit]}" gives unit, "{Name}" none.
std::optional<std::string> header_unit(const std::string& text) {
  const size_t open = text.find(" [");
  if (open == std::string::npos) return std::nullopt;
  // For "{Time [us]}" the blank before the bracket is at 5 and "]}" at 9, so two characters from
  // position 7 give "us".
  return text.substr(open + 2, text.rfind("]}") - open - 2);
}

TEST_F(UnitTexts, EveryHeaderUnitIsTheModelUnitOfItsQuantity) {
  int checked = 0;
  for (int32_t system = 1; system <= kUnitSystemCount; ++system) {
    use(system);
    for (const auto& [code, d] : header_dimensions()) {
      const std::optional<std::string> unit = header_unit(header_unit_text(code));
      // A text without a unit has nothing to check. The count at the end keeps a unit that has
      // gone missing from passing unnoticed.
      if (!unit) continue;
      EXPECT_EQ(check_unit(*unit, d, system), "")
          << "header code " << code << ", system " << unit_system_name(system);
      ++checked;
    }
  }
  // 8 * 37 - 4 = 292 texts.
  EXPECT_EQ(checked, 8 * 37 - 4);  // every code but 31 (two systems), 32 and 34 (IPS)
}

TEST_F(UnitTexts, EveryListingUnitIsTheModelUnitOfItsQuantity) {
  int checked = 0;
  for (int32_t system = 1; system <= kUnitSystemCount; ++system) {
    use(system);
    for (const auto& [code, d] : quantity_dimensions()) {
      EXPECT_EQ(check_unit(parameter_unit_text(code), d, system), "")
          << "quantity code " << code << ", system " << unit_system_name(system);
      ++checked;
    }
  }
  // No text is skipped here, so all 8 * 34 = 272 combinations are checked.
  EXPECT_EQ(checked, 8 * 34);
}

// The check finds the texts that name another unit than the values are in.
TEST_F(UnitTexts, CheckRejectsTextsNamingAnotherUnit) {
  struct Wrong {
    int32_t system;
    // Points to dimensions that outlive the array, both the constants of this file and the two
    // locals below.
    const Dimension* d;
    std::string_view unit;
  };
  const Dimension heat_capacity{1, 0, 2, -2, -1}, conductivity{1, 1, 1, -3, -1};
  // Some texts have the right dimension and the wrong size: in MMKGMS a force per length is 1
  // kg/(1e-3 s)^2 = 1e6 N/m, so GJ/m^2 is 1000 times too large. Others have another dimension,
  // such as "m*J", which is metre times joule and not millijoule.
  const Wrong wrong[] = {
      {kUnitSystemMmKgMs, &kForcePerLength, "GJ/m^2"},
      {kUnitSystemCmGS, &kForcePerLength, "dJ/m^2"},
      {kUnitSystemMmGMs, &kForcePerLength, "MJ/m^2"},
      {kUnitSystemMmMgMs, &kForcePerLength, "kJ/m^2"},
      {kUnitSystemCmGUs, &kPowerPerArea, "TW/m^2"},
      {kUnitSystemCmGS, &kPowerPerArea, "dW/m^2"},
      {kUnitSystemCmGUs, &kPowerPerVolume, "TW/m^3"},
      {kUnitSystemMmKgMs, &kPowerPerVolume, "GW/m^3"},
      {kUnitSystemMmGMs, &kPowerPerVolume, "MW/m^3"},
      {kUnitSystemMmMgMs, &kPowerPerVolume, "kW/m^3"},
      {kUnitSystemIps, &kMomentum, "lbf*in/s"},
      {kUnitSystemIps, &kForcePerLength, "lbf/in^2"},
      {kUnitSystemMmTonS, &heat_capacity, "m*J/(tonne*K)"},
      {kUnitSystemSi, &conductivity, "W/(m^2*K)"},
      {kUnitSystemMmTonS, &conductivity, "W/(m^2*K)"},
      {kUnitSystemCmGS, &kForcePerLength, "dN/cm"},
      {kUnitSystemMmKgMs, &kStressTime, "GPa*s"},
      {kUnitSystemCmGUs, &kEnergy, "mN*cm/rad"},
      {kUnitSystemIps, &kPower, "in*lbf"},
  };
  // An unreadable text is rejected as well, so a new entry must use symbols the table knows, or it
  // passes without testing the unit.
  for (const Wrong& w : wrong) EXPECT_NE(check_unit(w.unit, *w.d, w.system), "") << w.unit;
}

TEST_F(UnitTexts, ParserReadsTheNotation) {
  EXPECT_EQ(check_unit("Pa*m^(1/2)", Dimension{1, 1, -0.5, -2, 0}, kUnitSystemSi), "");
  // The value is 1e-3 * 1e-4 / 1e-12 = 1e5 J, the energy unit of CMGUS; the radian changes
  // nothing.
  EXPECT_EQ(check_unit("g*cm^2/(us^2*rad)", kEnergy, kUnitSystemCmGUs), "");
  EXPECT_EQ(check_unit("1/ms", kRate, kUnitSystemMmKgMs), "");
  EXPECT_EQ(check_unit("psi", kStress, kUnitSystemIps), "");
  // Neither the whole name nor a prefix beginning with "f" is known, so the text is reported as
  // unreadable.
  EXPECT_NE(check_unit("furlong", kLength, kUnitSystemSi), "");
}

}  // namespace
