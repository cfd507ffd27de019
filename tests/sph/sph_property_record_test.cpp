// The property record of SPH fill rows: the material-specific fields of the
// sixteen material types and their replacements, the damage values and
// blocks, the EOS copy with the Gruneisen rewrite, EOS codes and pressure
// cut-offs, the emitter fields, and the common fields.
#include "sph/build/sph_property_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_run.h"

namespace {

using sph::SphRecord;
using sph::SphRecordRow;

constexpr float kUnset = -7.0f;

// Parameters p(i) = i + 0.5, with the damage type p(80) = 0.
std::vector<double> parameters() {
  std::vector<double> p(200);
  for (int i = 1; i <= 200; ++i) p[static_cast<size_t>(i - 1)] = i + 0.5;
  p[79] = 0.0;
  return p;
}

struct Row {
  SphRecordRow row;
  std::vector<double> p = parameters();
  std::vector<float> values = std::vector<float>(61, kUnset);
  explicit Row(int32_t type, int32_t formulation = 1) {
    row.material_type = type;
    row.formulation = formulation;
    row.material.e = 11.0;
    row.material.nu = 0.21;
    row.material.shear = 13.0;
    row.material.bulk = 14.0;
    row.material.rho0 = 16.0;
    row.material.hist4 = 15.0f;
    row.spacing.shift = 0.25;
    row.p = p;
  }
  SphRecord record() { return SphRecord{values}; }
  float operator()(int f) const { return values[static_cast<size_t>(f - 1)]; }
};

// The fields of each type as the record layout lists them: "a-b pN" fills
// fields a..b from p(N) on, "E", "nu", "G", "K" the elastic constants, "dt"
// the row's damage type, "tN" p(N) truncated, "rN" rho0 times p(N) (a heat
// capacity per mass made one per volume), "h4" the start value of
// history variable 4, "s" the shifting value.
struct Layout {
  int32_t type;
  const char* fields;
};
const Layout kLayouts[] = {
    {1, "32 E,33 nu,34 G,35 K,36-39 p7,58 s"},
    {2, "32 E,33 nu,34 G,35-40 p7,41 p13,42 p14,43 p15,44 p16,46 p19,47 dt,48 t81,58 s"},
    {3,
     "32 E,33 nu,34 G,35-38 p7,39 p11,40 p12,41 p13,42 p14,43 p15,44 p16,46 p18,47 dt,"
     "48 p81,58 s,60 p72,61 p74"},
    {8, ""},
    {11,
     "32 E,33 nu,34 G,35-40 p7,41 p13,42 p14,43 p15,44 p19,45 p20,46 p21,48 p22,49 p23,"
     "50 p24,51 p25,52 p31,53 p32,54 p33,55 p34,56 p39,57 p47,58 s,60 p48,61 p49"},
    {12,
     "32 E,33 nu,34 G,35-46 p7,47 p19,48 p20,49 p21,50 p22,51 p23,52 p24,53 p25,54 p26,"
     "55 p27"},
    {20, "32 E,33 nu,34 G,35-46 p7,47-50 p19,58 s"},
    {21, "32 E,33 nu,34 G,35-46 p7,47-52 p19,58 s"},
    {22, "32 E,33 nu,34 G,35 K,36-38 p7,47 p80,48 p81,58 s,60 p18,61 p74"},
    {27, "32 E,33 nu,34 G,35-42 p7,58 s"},
    {32, "32 E,33 nu,34 G,35-44 p7,45 h4,46 p18,47 p80,48 p81,58 s,60 p72,61 p74"},
    {34, "32 E,33 nu,34 G,35-46 p7,47-50 p19,51 p31,52 p32,53 p24,58 s"},
    {41,
     "32 E,33 nu,34 G,35 p7,36 p8,37 p9,38-41 p10,42 p19,43-46 p15,47 dt,48 t81,58 s,"
     "60 p72,61 p74"},
    {46, "11-16 p15,32 G,33-40 p7,41 p21,42 r39,43-57 p23,58 s,60 r40,61 p41"},
    {57,
     "32 E,33 nu,34 G,35-41 p7,42 p14,43 p15,44 p16,45 p75,47 p80,48 p81,58 s,60 p72,"
     "61 p74"},
    {200, ""},
};

// Expected value of every field 11..61 (kUnset where the type writes nothing).
std::vector<float> expected(const Row& r, const char* fields) {
  std::vector<float> want(62, kUnset);
  want[31] = static_cast<float>(r.row.material_type);
  std::stringstream list(fields);
  std::string item;
  while (std::getline(list, item, ',')) {
    std::stringstream s(item);
    std::string range, what;
    s >> range >> what;
    const size_t dash = range.find('-');
    const int a = std::stoi(range.substr(0, dash));
    const int b = dash == std::string::npos ? a : std::stoi(range.substr(dash + 1));
    for (int f = a; f <= b; ++f) {
      float v = kUnset;
      const auto& m = r.row.material;
      if (what == "E") v = static_cast<float>(m.e);
      if (what == "nu") v = static_cast<float>(m.nu);
      if (what == "G") v = static_cast<float>(m.shear);
      if (what == "K") v = static_cast<float>(m.bulk);
      if (what == "dt") v = static_cast<float>(m.damage_type);
      if (what == "h4") v = m.hist4;
      if (what == "s") v = static_cast<float>(r.row.spacing.shift);
      if (what[0] == 'p')
        v = static_cast<float>(r.p[static_cast<size_t>(std::stoi(what.substr(1)) + f - a - 1)]);
      if (what[0] == 'r')
        v = static_cast<float>(m.rho0 *
                               r.p[static_cast<size_t>(std::stoi(what.substr(1)) + f - a - 1)]);
      if (what[0] == 't')
        v = static_cast<float>(std::trunc(r.p[static_cast<size_t>(std::stoi(what.substr(1)) - 1)]));
      want[static_cast<size_t>(f)] = v;
    }
  }
  return want;
}

}  // namespace

// Every type writes exactly its listed fields from its listed parameters.
TEST(SphPropertyRecord, MaterialFieldsOfEveryType) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.type);
    Row r(l.type);
    sph::sph_record_material_(r.row, r.record());
    const std::vector<float> want = expected(r, l.fields);
    for (int f = 11; f <= 61; ++f) {
      if (f <= 30 && !(l.type == 46 && f <= 16)) {
        EXPECT_EQ(r(f), kUnset) << "field " << f;
        continue;
      }
      EXPECT_EQ(r(f), want[static_cast<size_t>(f)]) << "field " << f;
    }
  }
}

// FLUID writes its shifting value only with formulation 1006.
TEST(SphPropertyRecord, FluidShiftingValueOnlyWithFormulation1006) {
  for (int32_t formulation : {1, 1000, 1006}) {
    Row r(8, formulation);
    sph::sph_record_material_(r.row, r.record());
    EXPECT_EQ(r(58), formulation == 1006 ? 0.25f : kUnset) << formulation;
  }
}

// The bracketed replacements: a given 0 (or a value not above 0) becomes the
// stated value.
TEST(SphPropertyRecord, Replacements) {
  struct Case {
    int32_t type;
    int param;
    double given;
    int field;
    float value;
  };
  const Case cases[] = {
      {2, 13, 0.0, 41, 1e15f},
      {2, 14, 0.0, 42, 1.0f},
      {2, 16, 0.0, 44, 0.9f},
      {3, 11, 0.0, 39, 1.0f},
      {3, 14, 0.0, 42, 1e15f},
      {3, 15, 0.0, 43, 1.0f},
      {11, 13, 0.0, 41, 1e15f},
      {11, 14, -2.0, 42, 1.0f},
      {11, 22, 0.0, 48, 1e7f},
      {12, 21, -1.0, 49, 1.0f},
      {12, 25, -3.0, 53, 0.0f},
      {12, 27, 0.0, 55, 1.0f},
      {22, 74, 0.0, 61, 0.9f},
      {32, 18, 0.0, 46, 1e15f},
      {32, 74, 0.0, 61, 0.9f},
      {41, 9, -1.0, 37, 1.0f},
      {41, 19, 0.0, 42, 1.0f},
      {46, 21, 0.0, 41, 1.0f},
      {57, 14, 0.0, 42, 1e15f},
      {57, 74, 0.0, 61, 0.9f},
      // Only the stated condition replaces: a negative p(14) of JC stays.
      {2, 14, -2.0, 42, -2.0f},
      {3, 11, -4.0, 39, -4.0f},
  };
  for (const Case& c : cases) {
    Row r(c.type);
    r.p[static_cast<size_t>(c.param - 1)] = c.given;
    sph::sph_record_material_(r.row, r.record());
    EXPECT_EQ(r(c.field), c.value) << c.type << " p(" << c.param << ")";
  }
}

// Damage values of JC, METAL and ZA (the row's damage type) and the damage
// block of FOAM, VISCO_PLASTIC and STEINBERG_GUINAN (damage type p(80)).
TEST(SphPropertyRecord, DamageValuesAndBlocks) {
  struct Case {
    int32_t type, row_damage;
    double p80;
    std::vector<std::pair<int, double>> given;
    std::vector<std::pair<int, float>> want;  // fields 49..57 not listed hold p(field + 33)
  };
  const Case cases[] = {
      // Row damage type 1: p(87) = 0 becomes 1; p(90) not above 0 becomes 0.
      {2, 1, 0, {{87, 0.0}, {90, -1.0}}, {{54, 1.0f}, {57, 0.0f}}},
      // Type 2: p(88), p(89) become 0 when negative; type 5 too.
      {41, 2, 0, {{88, -3.0}, {89, 4.0}}, {{55, 0.0f}, {56, 4.0f}}},
      {3, 5, 0, {{88, -3.0}, {89, -4.0}}, {{55, 0.0f}, {56, 0.0f}}},
      // Type 12: a negative p(87) stays.
      {2, 12, 0, {{87, -2.0}}, {{54, -2.0f}}},
      // Block, type 1: p(87) <= 0 becomes 1.
      {22, 0, 1, {{87, -2.0}, {90, 0.0}}, {{54, 1.0f}, {57, 0.0f}}},
      // Block, type 2: fields 55 and 56 become 0 when negative.
      {32, 0, 2, {{88, -1.0}, {89, -1.0}}, {{55, 0.0f}, {56, 0.0f}}},
      // Block, type 5: negative values stay.
      {57, 0, 5, {{88, -1.0}}, {{55, -1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " damage " << c.row_damage << "/" << c.p80);
    Row r(c.type);
    r.row.material.damage_type = c.row_damage;
    r.p[79] = c.p80;
    for (const auto& [k, v] : c.given) r.p[static_cast<size_t>(k - 1)] = v;
    sph::sph_record_material_(r.row, r.record());
    for (int f = 49; f <= 57; ++f) {
      float want = static_cast<float>(r.p[static_cast<size_t>(f + 33 - 1)]);
      for (const auto& [field, v] : c.want)
        if (field == f) want = v;
      EXPECT_EQ(r(f), want) << "field " << f;
    }
  }
  // Damage type 0 writes no damage values.
  for (int32_t type : {2, 22}) {
    Row r(type);
    sph::sph_record_material_(r.row, r.record());
    for (int f = 49; f <= 57; ++f) EXPECT_EQ(r(f), kUnset) << type << " field " << f;
  }
}

TEST(SphPropertyRecordDeathTest, UnsupportedDamageTypeOfABlockStops) {
  Row r(57);
  r.p[79] = 3.0;
  EXPECT_STOP_SAYING(sph::sph_record_material_(r.row, r.record()),
                     "damage type not supported by SPH");
}

// EOS copy: fields 11-22 take e(1)..e(12); the Gruneisen rewrite clips
// e(8)..e(12) at 0 into fields 13-17 and orders e(5), e(6) into 20, 21.
// A code that the material type sets on a part without EOS gives zeros.
TEST(SphPropertyRecord, EosFieldsAndGruneisenRewrite) {
  std::vector<double> e(50, 0.0);
  for (int k = 1; k <= 12; ++k) e[static_cast<size_t>(k - 1)] = 100.0 + k;
  e[4] = 9.0, e[5] = 3.0;  // e(5) > e(6)
  for (int k = 8; k <= 12; ++k) e[static_cast<size_t>(k - 1)] = -static_cast<double>(k);
  std::vector<float> v(61, kUnset);
  const SphRecord rec{v};
  sph::sph_record_eos_(1, e, rec);
  const float want[] = {101, 102, 0, 0, 0, 0, 0, -8, -9, 3, 9, -12};
  for (int f = 11; f <= 22; ++f) EXPECT_EQ(rec(f), want[f - 11]) << "field " << f;
  // Tait: a plain copy.
  sph::sph_record_eos_(3, e, rec);
  for (int f = 11; f <= 22; ++f)
    EXPECT_EQ(rec(f), static_cast<float>(e[static_cast<size_t>(f - 11)]));
  // 12327 without EOS: zeros, not another part's values.
  sph::sph_record_eos_(sph::kEosCodeSolid, {}, rec);
  for (int f = 11; f <= 22; ++f) EXPECT_EQ(rec(f), 0.0f) << "field " << f;
  // Code 0 leaves the fields as they are.
  std::fill(v.begin(), v.end(), kUnset);
  sph::sph_record_eos_(0, e, rec);
  for (int f = 11; f <= 22; ++f) EXPECT_EQ(rec(f), kUnset);
}

// ELASTIC takes its part's EOS type (0 without EOS) in a row read from a
// state file and in Solid SPH, whose material kernel needs an equation of
// state for its pressure; elsewhere it keeps 12327.
TEST(SphPropertyRecord, ElasticTakesThePartEosInSolidSph) {
  const struct {
    int32_t formulation;
    bool included;
    int32_t eos;
    float code;
  } cases[] = {{1000, false, 0, 0},     {1000, false, 1, 1}, {1000, true, 0, 0},
               {1006, false, 0, 12327}, {1006, true, 1, 1},  {1, false, 1, 12327}};
  std::vector<double> e(50, 0.0);
  for (const auto& c : cases) {
    Row r(1, c.formulation);
    r.row.included = c.included;
    r.row.eos_type = c.eos;
    if (c.eos != 0) r.row.e = e;
    sph::sph_write_property_record_(r.row, r.record());
    EXPECT_EQ(r(10), c.code) << c.formulation << " " << c.included << " " << c.eos;
  }
}

TEST(SphPropertyRecord, EosCodesAndPressureCutoffs) {
  const std::pair<int32_t, int32_t> codes[] = {{1, 12327},  {21, 12327}, {22, 12327}, {34, 12327},
                                               {46, 12327}, {12, 120},   {20, 123},   {27, 123}};
  for (const auto& [type, code] : codes) {
    EXPECT_EQ(sph::sph_row_eos_code_(type, 4), code) << type;
    EXPECT_EQ(sph::sph_row_eos_code_(type, 0), code) << type;
  }
  for (int32_t type : {2, 3, 8, 11, 32, 41, 57, 200}) {
    EXPECT_EQ(sph::sph_row_eos_code_(type, 4), 4) << type;
    EXPECT_EQ(sph::sph_row_eos_code_(type, 0), 0) << type;
  }
  std::vector<double> p(200, 0.0), e(50, 0.0);
  e[3] = -5e8;   // e(4): Gruneisen cut-off
  e[7] = -6e8;   // e(8): code-6 cut-off
  e[11] = -7e8;  // e(12): Tillotson cut-off
  struct Case {
    int32_t type, eos;
    bool with_eos;
    double want;
  };
  const Case cases[] = {
      {2, 1, true, -5e8},
      {3, 5, true, -7e8},
      {41, 6, true, -1e15},
      {11, 6, true, -6e8},
      {57, 1, true, -5e8},
      {2, 4, true, -1e15},
      {1, 1, true, -1e15},
      {32, 1, true, -1e15},
      // Without EOS the cut-off is -1e15, not EOS record 1's value.
      {2, 0, false, -1e15},
      {11, 0, false, -1e15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        sph::sph_row_pressure_cutoff_(
            c.type, p, c.eos, c.with_eos ? std::span<const double>(e) : std::span<const double>()),
        c.want)
        << c.type << "/" << c.eos;
  // A given 0 of the EOS cut-off is none.
  e[3] = 0.0;
  EXPECT_EQ(sph::sph_row_pressure_cutoff_(2, p, 1, e), -1e15);
  // FLUID: p(4), or -1e15 when 0.
  p[3] = -2e5;
  EXPECT_EQ(sph::sph_row_pressure_cutoff_(8, p, 0, {}), -2e5);
  p[3] = 0.0;
  EXPECT_EQ(sph::sph_row_pressure_cutoff_(8, p, 0, {}), -1e15);
}

// Emitter fields of the first SPH_EMITTER: the axis code, the velocity and
// the plane from the box face the code names; other codes leave field 30.
TEST(SphPropertyRecord, EmitterFields) {
  const GeoRecord box{-1, -2, -3, 4, 5, 6};
  struct Case {
    int32_t code;
    float plane;
  };
  const Case cases[] = {{1, 4},   {2, 5},   {3, 6},      {-1, -1},
                        {-2, -2}, {-3, -3}, {5, kUnset}, {0, kUnset}};
  for (const Case& c : cases) {
    std::vector<float> v(61, kUnset);
    sph::sph_record_emitter_({true, 7, c.code, 2.5}, 7, box, SphRecord{v});
    EXPECT_EQ(v[27], static_cast<float>(c.code));
    EXPECT_EQ(v[28], 2.5f);
    EXPECT_EQ(v[29], c.plane) << c.code;
  }
  // Another part's emitter, or none: nothing written.
  for (const sph::SphEmitterCommand& e :
       {sph::SphEmitterCommand{true, 8, 1, 2.5}, sph::SphEmitterCommand{}}) {
    std::vector<float> v(61, kUnset);
    sph::sph_record_emitter_(e, 7, box, SphRecord{v});
    for (int f = 28; f <= 30; ++f) EXPECT_EQ(v[static_cast<size_t>(f - 1)], kUnset);
  }
}

// Formulation 1006: JWL rows and the types 12 and 46 get 0; a negative value
// warns with the geometry ID and gives 0; 0 gives a tenth of the bulk sound
// speed; a positive value stays as the material fields wrote it. Other
// formulations leave the field.
TEST(SphPropertyRecord, ShiftingOfFormulation1006) {
  struct Case {
    int32_t type, formulation, eos_code;
    double shift;
    float want;
    bool warned;
  };
  const float sound = 0.1f * std::sqrt(4.0e9f / 1000.0f);
  const Case cases[] = {
      {1, 1006, 12327, 0.2, 0.2f, false}, {1, 1006, 12327, 0.0, sound, false},
      {1, 1006, 12327, -1.0, 0.0f, true}, {46, 1006, 12327, 0.2, 0.0f, false},
      {12, 1006, 120, 0.2, 0.0f, false},  {8, 1006, 4, 0.2, 0.0f, false},
      {8, 1006, 0, 0.0, sound, false},    {1, 1, 12327, -1.0, 0.2f, false},
  };
  for (const Case& c : cases) {
    Row r(c.type, c.formulation);
    r.row.geometry_id = 17;
    r.row.spacing.shift = c.shift;
    r.values[0] = 1000.0f, r.values[1] = 4.0e9f, r.values[57] = 0.2f;
    testing::internal::CaptureStdout();
    sph::sph_record_shifting_(r.row, c.eos_code, r.record());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r(58), c.want) << c.type << " " << c.shift;
    EXPECT_EQ(out, c.warned ? " Warning : Shifting disabled for geometry 17\n" : "");
  }
}
