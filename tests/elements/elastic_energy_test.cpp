// Elastic energy of one hexl element by material type (known answers per
// point state), divisors that are zero, and the chemical energy of the
// reactive-explosive types.
#include <cmath>
#include <functional>

#include "energy_fixture.h"
#include "mesh_access.h"

namespace energy_test {
namespace {

constexpr double kH = 0.1;
// Each of the 8 integration points takes an equal share of the cube: 1e-3 / 8 = 1.25e-4.
constexpr double kPointVolume = kH * kH * kH / 8.0;
// Rounded to float before it is widened, so about 3.6e-9 above 0.34; a plain double could miss the
// 1e-12 tolerance.
constexpr double kCubic = static_cast<double>(0.34f);

// Material parameter j and the point states of element 1 of class hexl.
double& p(int j) {
  return db_at(slot::ip_mat_parm, j);
}
double* stress(int k) {
  // Points count from 1 with six components each: point 2 starts at entry 7.
  return &db_at(class_arrays(kHexl).stress, 6LL * (k - 1) + 1);
}
double* strain(int k) {
  return &db_at(class_arrays(kHexl).strain, 6LL * (k - 1) + 1);
}
float& eint(int k) {
  return db_at(class_arrays(kHexl).eint, k);
}
double& eos_energy(int k) {
  return db_at(class_arrays(kHexl).eosdata, 8 + k);
}
// The stride between points depends on the material type, so the element must exist before this is
// called.
double& h(int k, int j) {
  const int nsv = number_of_state_variables_[element_mat_type_(1, kHexl) - 1];
  return db_at(class_arrays(kHexl).history, int64_t{nsv} * (k - 1) + j);
}
double energy() {
  const int32_t e = 1, c = kHexl;
  return elastic_energy_(&e, &c);
}
// Positive pressure is compression. Only the three normal components are written; shears keep
// their values.
void hydrostatic(double pressure) {
  for (int k = 1; k <= 8; ++k)
    for (int i = 0; i < 3; ++i) stress(k)[i] = -pressure;
}

// One hexl element whose material card and point states a case writes.
class OneElement : public EnergyModel {
 protected:
  // Goes before any accessor above, since those index the arrays of the built model.
  void make(int32_t type) {
    cards_ = {Card{type}};
    hexl_block(1, 1, 1, kH);
    build_model();
  }
};

// Both members are functions because the table is built before any model exists.
struct Case {
  const char* name;
  int32_t type;
  std::function<void()> prepare;
  std::function<double()> expected;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ElasticEnergyCases : public OneElement, public ::testing::WithParamInterface<Case> {};

// The quadratic term ignores the sign of the pressure, but the cubic one follows it: compression
// stores more than tension.
double generic_volumetric(double pressure, double bulk) {
  return pressure * pressure / (2.0 * bulk) * (1.0 + kCubic * pressure / bulk) * 8 * kPointVolume;
}

const Case kCases[] = {
    {"rigid_stores_nothing", 4, [] { hydrostatic(1e8); }, [] { return 0.0; }},
    {"powder_burn_stores_nothing", 39, [] { hydrostatic(1e8); }, [] { return 0.0; }},
    {"elastic_sums_its_point_energies", 1,
     [] {
       // Sums to 0.125 * 36 = 4.5; the pressure set next must not change that.
       for (int k = 1; k <= 8; ++k) eint(k) = 0.125f * k;
       hydrostatic(1e8);
     },
     [] { return 4.5; }},
    {"generic_compression", 2, [] { hydrostatic(2e8); },
     [] { return generic_volumetric(2e8, Card{}.bulk()); }},
    {"generic_tension", 2, [] { hydrostatic(-2e8); },
     [] { return generic_volumetric(-2e8, Card{}.bulk()); }},
    {"generic_shear", 2,
     [] {
       for (int k = 1; k <= 8; ++k) stress(k)[3] = 5e7;
     },
     [] { return 2.0 * 5e7 * 5e7 / (4.0 * Card{}.shear()) * 8 * kPointVolume; }},
    {"generic_with_equation_of_state", 2,
     [] {
       db_at(slot::ip_part_eosid, 1) = 1;
       hydrostatic(2e8);
       // Sums to 0.5 * 36 = 18. The pressure would add a volumetric term if the generic formula
       // were still used.
       for (int k = 1; k <= 8; ++k) eos_energy(k) = 0.5 * k;
     },
     [] { return 18.0; }},
    {"orthotropic_points_with_a_flag_are_skipped", 9,
     [] {
       for (int k = 1; k <= 8; ++k) eint(k) = 1.0f;
       // Points 1 to 4 each set a different flag, entries 7 to 10, so each entry is shown to
       // exclude its point.
       for (int k = 1; k <= 4; ++k) h(k, 6 + k) = 1.0;
       // A flag below 1 does not exclude: points 5 to 8 still give 1.0 each.
       h(5, 7) = 0.5;
     },
     [] { return 4.0; }},
    {"orthotropic_uniaxial_strain_in_material_axes", 9,
     [] {
       p(7) = 1.0;
       p(24) = 3e9, p(25) = 5e9, p(26) = 1e9;
       // Material axes turned 90 degrees about z: global x is material y.
       for (int k = 1; k <= 8; ++k) {
         // The strain along global x meets the material y modulus, 5e9, giving 2.5; using 3e9
         // would give 1.5.
         strain(k)[0] = 1e-3;
         const double axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
         for (int j = 0; j < 9; ++j) h(k, 11 + j) = axes[j];
       }
     },
     [] { return 0.5 * 5e9 * 1e-6 * 8 * kPointVolume; }},
    {"lee_tarver_burnt_keeps_the_products", 46,
     [] {
       p(39) = 2.0;
       p(43) = 0.0;  // no shear stiffness left to divide by
       for (int k = 1; k <= 8; ++k) {
         h(k, 2) = 1.0;
         h(k, 5) = 1e9;
         h(k, 6) = 3e6;
         h(k, 9) = 0.0;
         h(k, 10) = 2.0;
         h(k, 11) = 0.25;
         stress(k)[3] = 1e8;
       }
     },
     [] { return 1.5e6 * 8 * kPointVolume - 8 * 0.5; }},
    {"trip_without_curves_is_isotropic", 48, [] { hydrostatic(3e8); },
     [] {
       const Card c;
       return 3e8 * 3e8 / (2.0 * c.bulk()) * 8 * kPointVolume;
     }},
    {"shear_free_generic_keeps_the_volumetric_part", 2,
     [] {
       p(43) = 0.0;
       // The mean of the normal stresses is -2e8, so the pressure is 2e8; the deviatoric and shear
       // parts would divide by the zero modulus.
       for (int k = 1; k <= 8; ++k) stress(k)[0] = -6e8, stress(k)[3] = 1e8;
     },
     [] { return generic_volumetric(2e8, Card{}.bulk()); }},
};

TEST_P(ElasticEnergyCases, MatchesTheKnownAnswer) {
  const Case& c = GetParam();
  make(c.type);
  c.prepare();
  const double expected = c.expected();
  // The tiny absolute term leaves the cases that expect 0 with a positive tolerance.
  EXPECT_NEAR(energy(), expected, 1e-12 * std::fabs(expected) + 1e-300);
}

INSTANTIATE_TEST_SUITE_P(Types, ElasticEnergyCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OneElement, CompressionAndTensionDifferUnderTheGenericFormula) {
  make(2);
  hydrostatic(2e8);
  const double compression = energy();
  hydrostatic(-2e8);
  const double tension = energy();
  EXPECT_GT(compression, tension);
  // The common factor p * p / (2 * bulk) and the volume cancel, leaving only the cubic terms.
  EXPECT_NEAR(compression / tension,
              (1.0 + kCubic * 2e8 / Card{}.bulk()) / (1.0 - kCubic * 2e8 / Card{}.bulk()), 1e-12);
}

// Zero moduli and history divisors give a finite energy: the terms they
// divide contribute nothing.
class ZeroDivisors : public OneElement, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ZeroDivisors, GiveAFiniteEnergy) {
  make(GetParam());
  // Done after the build, so that the zeros replace the card's values.
  for (int j = 1; j <= 200; ++j) p(j) = 0.0;
  for (int k = 1; k <= 8; ++k) {
    // Unequal components give nonzero pressure, deviator and shear, so an unguarded division would
    // show as infinity or NaN.
    for (int i = 0; i < 6; ++i) stress(k)[i] = 1e8 * (i + 1), strain(k)[i] = 1e-3 * (i + 1);
  }
  const double e = energy();
  EXPECT_TRUE(std::isfinite(e)) << e;
}

INSTANTIATE_TEST_SUITE_P(Types, ZeroDivisors, ::testing::Values(2, 8, 20, 21, 31, 34, 46, 48, 53));

TEST_F(OneElement, ChemicalEnergyOfLeeTarverPoints) {
  make(46);
  p(20) = 4.0;
  p(39) = 2.0;
  for (int k = 1; k <= 8; ++k) h(k, 2) = 0.25, h(k, 11) = 0.5, h(k, 12) = 3.0;
  // Stale values show that the call overwrites the words instead of adding to them.
  word(1, 45) = word(1, 47) = 99.0;
  compute_chemical_energy_by_part_(&db_at(slot::ip_mat_parm, 1), &db_at(slot::ip_part_rdata, 1));
  // The unburnt share 1 - 0.25 gives 8 * 0.75 * 4 * 0.5 = 12; no volume enters. The inputs are
  // exact in binary, so equality holds.
  EXPECT_EQ(word(1, 45), 8 * 0.75 * 4.0 * 0.5);
  EXPECT_EQ(word(1, 47), 8 * (3.0 - 0.5 * 2.0));
}

TEST_F(OneElement, ChemicalEnergyOfAnInitiatingExplosiveCountsFailedElements) {
  make(68);
  // The element is marked failed, yet its full 12 is still expected.
  db_at(class_arrays(kHexl).fail, 1) = 1;
  for (int k = 1; k <= 8; ++k) h(k, 8) = 2.0, h(k, 10) = 0.25;
  compute_chemical_energy_by_part_(&db_at(slot::ip_mat_parm, 1), &db_at(slot::ip_part_rdata, 1));
  EXPECT_EQ(word(1, 45), 8 * 0.75 * 2.0);
  EXPECT_EQ(word(1, 47), 0.0);
}

TEST_F(OneElement, NoChemicalEnergyWithoutReactiveMaterials) {
  make(1);
  // Even with nothing to sum, both words must be reset to zero.
  word(1, 45) = word(1, 47) = 7.0;
  compute_chemical_energy_by_part_(&db_at(slot::ip_mat_parm, 1), &db_at(slot::ip_part_rdata, 1));
  EXPECT_EQ(word(1, 45), 0.0);
  EXPECT_EQ(word(1, 47), 0.0);
}

}  // namespace
}  // namespace energy_test
