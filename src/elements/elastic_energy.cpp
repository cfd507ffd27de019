// Elastic (recoverable) energy of a solid element by material type, and the
// chemical energy of the reactive-explosive points of every part.
//
// Material parameters and history variables are read by position: P(j) is
// entry j of the material record, h(j) history variable j of the point.
#include <cmath>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "energy_balance.h"
#include "energy_internal.h"
#include "globals.h"
#include "material_layout.h"
#include "numerics.h"

namespace {

// Material records lie end to end, 200 values each, so P(1) of material m is at offset 200 (m -
// 1); part records follow the same scheme with 1000. A different record length in the database
// must be matched here.
constexpr int kMaterialWords = 200;
constexpr int kPartWords = 1000;
// The single-precision constant of the cubic pressure term.
constexpr double kPressureCubic = static_cast<double>(0.34f);

// A quotient whose divisor is zero contributes nothing: a material without
// shear or bulk stiffness stores no energy in that mode, and a 0/0 must not
// reach the part sums.
double share(double numerator, double divisor) {
  return divisor != 0.0 ? numerator / divisor : 0.0;
}

// Values read by position from 1: p[j] is P(j) of a material record, h[j]
// history variable j of a point.
struct ByPosition {
  // Points at entry 1, not at a shifted base: p[1] reads first[0]. No index is checked, so 0 or a
  // position past the record reads foreign memory.
  const double* first;
  double operator[](int j) const { return first[j - 1]; }
};

// The quantities of one integration point.
struct Point {
  const double* s;  // stress, 6
  const double* e;  // strain, 6 (engineering shears)
  const double* h;  // history variables 1, 2, ... of the point
  double volume;
  // Already an energy, not a density, as is eos_energy; neither may be multiplied by volume again.
  double eint;
  double eos_energy;
  double mean() const { return (s[0] + s[1] + s[2]) / 3.0; }
  double hv(int j) const { return h[j - 1]; }
};

// Deviatoric square D = s1^2 + s2^2 + s3^2 + 2 (s4^2 + s5^2 + s6^2) of a stress.
double deviatoric_square(const double* s) {
  // Removing the mean makes D blind to pressure. Uniaxial stress 3 gives m = 1 and D = 4 + 1 + 1 =
  // 6; equal normal stresses without shear give 0.
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (s[i] - m) * (s[i] - m);
  for (int i = 3; i < 6; ++i) d += 2.0 * s[i] * s[i];
  return d;
}

// Volumetric plus shear energy of an isotropic point: (m^2/(2K) + D/(4G)) V.
double isotropic(double m, double d, double bulk, double shear, double volume) {
  return (share(m * m * 0.5, bulk) + share(0.25 * d, shear)) * volume;
}

// Works from total strain, not stress. The volumetric factor exp(-t) + t - 1 vanishes at t = 0 and
// is close to t^2/2 for small t, so it joins the linear law smoothly. The shear part is the
// integral over ebar of 3 P(43) ebar (1 + P(7) ebar + P(8) ebar^2).
double elastic_nonlinear(const Point& q, ByPosition p) {
  const double* e = q.e;
  const double t = e[0] + e[1] + e[2];
  double dev = 0.0;
  for (int i = 0; i < 3; ++i) dev += (e[i] - t / 3.0) * (e[i] - t / 3.0);
  // Engineering shears are twice the tensor shears, so 2 (g/2)^2 leaves the factor 0.5 on their
  // squares.
  const double ebar =
      std::sqrt((2.0 / 3.0) * (dev + 0.5 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
  return ((std::exp(-t) + t - 1.0) * p[44] +
          3.0 * p[43] * ebar * ebar * (p[7] * ebar / 3.0 + 0.5 + 0.25 * p[8] * ebar * ebar)) *
         q.volume;
}

double orthotropic(const Point& q, ByPosition p) {
  // One flag among history variables 7 to 10 that equals exactly 1 removes the whole point's
  // energy, not just one direction.
  for (int j = 7; j <= 10; ++j)
    if (q.hv(j) == 1.0) return 0.0;
  if (p[7] == 0.0) return q.eint;
  // The rotation needs tensor components, hence the halved shears. The axes come from history
  // variables 11 to 19.
  const double eps[6] = {q.e[0], q.e[1], q.e[2], 0.5 * q.e[3], 0.5 * q.e[4], 0.5 * q.e[5]};
  double axes[9];
  for (int k = 0; k < 9; ++k) axes[k] = q.hv(11 + k);
  double r[6];
  transform_tensor2_(eps, axes, r, 1);
  // Axis 1 has its own stiffness P(24), while axes 2 and 3 share P(25); P(26) couples 1 with
  // either, P(27) couples 2 with 3. The matrix is symmetric, which the energy expression relies
  // on.
  const double s1 = p[24] * r[0] + p[26] * r[1] + p[26] * r[2];
  const double s2 = p[26] * r[0] + p[25] * r[1] + p[27] * r[2];
  const double s3 = p[26] * r[0] + p[27] * r[1] + p[25] * r[2];
  const double s4 = p[28] * r[3], s5 = p[29] * r[4], s6 = p[28] * r[5];
  // Each tensor shear occurs twice in the stress-strain product, which cancels the factor one
  // half; only the normal terms keep it.
  return (0.5 * (s1 * r[0] + s2 * r[1] + s3 * r[2]) + s4 * r[3] + s5 * r[4] + s6 * r[5]) * q.volume;
}

// The polynomial is the integral over mu of P(20) mu + P(21) mu^2 + P(22) mu^3, giving the
// divisors 2, 3 and 4.
double ceramic_jh(const Point& q, ByPosition p) {
  const double mu = q.e[0] + q.e[1] + q.e[2];
  return (0.5 * p[20] * mu * mu + p[21] * mu * mu * mu / 3.0 + 0.25 * p[22] * mu * mu * mu * mu +
          share(0.25 * deviatoric_square(q.s), p[43])) *
         q.volume;
}

double ceramic(const Point& q, ByPosition p) {
  const double mu = q.e[0] + q.e[1] + q.e[2];
  // The linear term is offset by history variable 2 and turns negative when mu lies between 0 and
  // that offset: mu = 0.01 with offset 0.03 gives -0.0001 P(15). The clamp below keeps such a
  // point from lowering the sum.
  const double u = 0.5 * p[15] * (mu - q.hv(2)) * mu + p[16] * mu * mu * mu / 3.0 +
                   0.25 * p[17] * mu * mu * mu * mu + share(0.25 * deviatoric_square(q.s), p[43]);
  return std::max(0.0, u * q.volume);
}

double concrete_2017(const Point& q, ByPosition p) {
  // Blends the bulk modulus linearly from P(7) at x = 0 to P(8) at x = 1. A zero P(11) gives x = 0
  // and so P(7).
  const double x = share(q.hv(2), p[11]);
  const double bulk = (1.0 - x) * p[7] + x * p[8];
  double s[6];
  // History variables 13 to 18 are taken off the stress first, so both the mean and the deviator
  // below use the reduced stress.
  for (int i = 0; i < 6; ++i) s[i] = q.s[i] - q.hv(13 + i);
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  return isotropic(m, deviatoric_square(s), bulk, p[43], q.volume);
}

double lee_tarver(const Point& q, ByPosition p) {
  double u;
  // Below 1, history variable 2 scales the shear stiffness by its remainder: 0.25 leaves 0.75
  // P(43). From 1 on, that stiffness would be zero or negative, so only the last quotient remains.
  if (q.hv(2) < 1.0)
    u = share(0.25 * deviatoric_square(q.s), (1.0 - q.hv(2)) * p[43]) + share(q.hv(5), q.hv(9)) +
        share(q.hv(6), q.hv(10));
  else
    u = share(q.hv(6), q.hv(10));
  // The P(39) term is subtracted after the volume is applied; compute_chemical_energy_by_part_
  // subtracts the same product in its second sum.
  return u * q.volume - p[39] * q.hv(11);
}

double trip(const Point& q, ByPosition p) {
  double young = p[2], poisson = p[3];
  // Curve numbers are stored as doubles, so they are rounded, not truncated. Zero means no curve
  // and keeps the constant from P(2) or P(3).
  const int32_t cy = static_cast<int32_t>(std::lround(p[33]));
  const int32_t cn = static_cast<int32_t>(std::lround(p[34]));
  if (cy != 0) load_curve_(cy, q.hv(5), young);
  if (cn != 0) load_curve_(cn, q.hv(5), poisson);
  // Formed after the curve lookups so that both moduli follow the current values. With a ratio of
  // 0.3, shear is young / 2.6 and bulk is young / 1.2.
  const double shear = 0.5 * young / (1.0 + poisson);
  const double bulk = young / (3.0 * (1.0 - 2.0 * poisson));
  return std::max(0.0, isotropic(q.mean(), deviatoric_square(q.s), bulk, shear, q.volume));
}

// Shear term and, without an equation of state, the volumetric term with the
// cubic pressure correction of the generic formula.
double generic(const Point& q, ByPosition p, bool eos) {
  const double shear = share(0.25 * deviatoric_square(q.s), p[43]) * q.volume;
  // The equation of state's energy replaces the whole volumetric term; adding both would count
  // compression twice.
  if (eos) return shear + q.eos_energy;
  // Positive in compression, so the odd correction raises the energy there and lowers it in
  // tension: pressure / bulk = 0.1 gives the factor 1.034, -0.1 gives 0.966.
  const double pressure = -q.mean();
  const double bulk = p[44];
  return shear + share(pressure * pressure * 0.5, bulk) * q.volume *
                     (1.0 + kPressureCubic * share(pressure, bulk));
}

// The term of one point; p is the material record shifted so that p[j] is P(j).
double point_term(int32_t type, const Point& q, ByPosition p, bool eos) {
  // Every case must return an energy for the point. History values multiplied by volume are used
  // as densities, while those returned or subtracted directly are used as energies; keep that
  // distinction when adding a type.
  switch (type) {
    case 4:
    case 39:
      return 0.0;
    case 1:
      return p[9] != 0.0 ? elastic_nonlinear(q, p) : q.eint;
    case 8:
      return share(q.mean() * q.mean() * 0.5 * q.volume, p[44]);
    case 9:
      return orthotropic(q, p);
    case 20:
      return ceramic_jh(q, p);
    case 21:
      return isotropic(q.mean(), deviatoric_square(q.s), p[22], p[43], q.volume);
    case 23: {
      double w = 0.0;
      // No factor 2 on the shears, because the strains are engineering shears.
      for (int i = 0; i < 6; ++i) w += q.s[i] * q.e[i];
      return 0.5 * w * q.volume;
    }
    case 26:
      return q.hv(11) * q.volume;
    case 28:
      return q.eint - q.volume * q.hv(61);
    case 30:
    case 35:
      return q.eint;
    case 31:
      return ceramic(q, p);
    case 32:
      return q.hv(20) * q.volume;
    case 34:
      return concrete_2017(q, p);
    case 40:
    case 63:
      return q.hv(6);
    case 43:
      return q.eint - q.hv(10);
    case 44:
      return q.eint - q.hv(2);
    case 45:
      return q.eint - q.hv(7);
    case 46:
      return lee_tarver(q, p);
    case 48:
      return trip(q, p);
    case 53:
      return std::max(0.0, isotropic(q.mean(), deviatoric_square(q.s), p[15], p[43], q.volume));
    case 62:
      return q.hv(6) * q.volume;
    case 65:  // W / J of the point's last update
      return q.hv(1) * q.volume;
    case 67:
      return q.eint - q.hv(1);
    case 68:
      // The product added here is the share of variable 8 that the chemical sum drops through (1 -
      // h10) h8: at h10 = 0.25, a quarter counts here and three quarters there.
      return q.eint + q.hv(8) * q.hv(10) - q.volume * q.hv(11);
    default:
      return generic(q, p, eos);
  }
}

template <class T>
const T* data_of(DbView<T> v) {
  // Turns an empty array into null, which later code tests to tell an absent optional array from a
  // present one.
  return v.size() > 0 ? v.data() : nullptr;
}

}  // namespace

EnergyMaterials energy_materials() {
  EnergyMaterials m;
  m.part_matid = data_of(db_view(slot::ip_part_matid));
  m.part_eosid = data_of(db_view(slot::ip_part_eosid));
  m.mat_type = data_of(db_view(slot::ip_mat_type));
  m.mat_parm = data_of(db_view(slot::ip_mat_parm));
  return m;
}

EnergyClass energy_class(int32_t cls) {
  const ClassArrays& s = class_arrays(cls);
  EnergyClass a;
  a.cls = cls;
  a.nip = kClassPoints[cls];
  a.count = solid_element_count(cls);
  // An empty class returns before its arrays are looked up, so callers must check count or loop up
  // to it before using a pointer.
  if (a.count == 0) return a;
  a.pid = data_of(db_view(s.pid));
  a.fail = data_of(db_view(s.fail));
  a.lochis = data_of(db_view(s.lochis));
  a.stress = data_of(db_view(s.stress));
  a.strain = data_of(db_view(s.strain));
  a.volume = data_of(db_view(s.volume));
  a.history = data_of(db_view(s.history));
  a.eosdata = data_of(db_view(s.eosdata));
  a.eint = data_of(db_view(s.eint));
  return a;
}

double element_elastic_energy(const EnergyClass& a, const EnergyMaterials& m, int32_t e) {
  const int32_t part = a.pid[e - 1];
  if (part < 1) return 0.0;
  const int32_t mat = m.part_matid[part - 1];
  if (mat < 1) return 0.0;
  const int32_t type = m.mat_type[mat - 1];
  const ByPosition p{m.mat_parm + static_cast<int64_t>(kMaterialWords) * (mat - 1)};
  const bool eos = m.part_eosid != nullptr && m.part_eosid[part - 1] != 0;
  const int32_t nsv = material_type_entry(number_of_state_variables_, type);
  const int64_t first = static_cast<int64_t>(a.nip) * (e - 1);
  // Skips the first nip * count entries of eosdata; the energy is read from the block after them.
  // With 8 points and 100 elements, point 2 of element 3 has q = 17 and reads entry 817.
  const int64_t half = static_cast<int64_t>(a.nip) * a.count;
  // Variable j of point k is history position lochis + (k - 1) nsv + j - 1.
  const double* h0 =
      a.history != nullptr && a.lochis != nullptr ? a.history + (a.lochis[e - 1] - 1) : nullptr;
  // Stands in for missing history so that reads give zero. Its length must exceed the highest
  // position point_term reads, at present 61.
  static const double kNoHistory[100] = {};
  double energy = 0.0;
  for (int32_t k = 1; k <= a.nip; ++k) {
    const int64_t q = first + k - 1;
    Point point{a.stress + 6 * q,
                a.strain + 6 * q,
                h0 != nullptr && nsv > 0 ? h0 + static_cast<int64_t>(k - 1) * nsv : kNoHistory,
                a.volume[q],
                a.eint != nullptr ? static_cast<double>(a.eint[q]) : 0.0,
                eos && a.eosdata != nullptr ? a.eosdata[half + q] : 0.0};
    energy += point_term(type, point, p, eos);
  }
  return energy;
}

// Mirrors the test in trip, the one formula here that evaluates load curves, including its
// rounding; change the two together.
bool elastic_energy_uses_curves(const EnergyMaterials& m) {
  for (int32_t mat = 1; mat <= ig(kMaterialCount); ++mat) {
    if (m.mat_type == nullptr || m.mat_type[mat - 1] != 48) continue;
    const ByPosition p{m.mat_parm + static_cast<int64_t>(kMaterialWords) * (mat - 1)};
    if (std::lround(p[33]) != 0 || std::lround(p[34]) != 0) return true;
  }
  return false;
}

double elastic_energy_(const int32_t* e, const int32_t* c) {
  // The class is checked first because it then selects the count that bounds the element number.
  if (!is_solid_class(*c) || *e < 1 || *e > solid_element_count(*c)) return 0.0;
  return element_elastic_energy(energy_class(*c), energy_materials(), *e);
}

void compute_chemical_energy_by_part_(const double* mat_parm, double* part_rdata) {
  const int32_t parts = ig(kPartCount);
  // The sums below accumulate, so each part is cleared first, including parts that have no
  // reactive material.
  for (int32_t p = 0; p < parts; ++p) {
    part_rdata[kPartWords * p + part_word::kChemical - 1] = 0.0;
    part_rdata[kPartWords * p + part_word::kChemical2 - 1] = 0.0;
  }
  const EnergyMaterials m = energy_materials();
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const EnergyClass a = energy_class(c);
    for (int32_t e = 1; e <= a.count; ++e) {
      const int32_t part = a.pid[e - 1];
      const int32_t mat = part > 0 ? m.part_matid[part - 1] : 0;
      if (mat < 1) continue;
      const int32_t type = m.mat_type[mat - 1];
      if (type != 46 && type != 68) continue;
      const ByPosition p{mat_parm + static_cast<int64_t>(kMaterialWords) * (mat - 1)};
      const int32_t nsv = material_type_entry(number_of_state_variables_, type);
      // Elements of one part, even from different classes, add to the same two words, so running
      // this loop in parallel would need a reduction.
      double* w = part_rdata + static_cast<int64_t>(kPartWords) * (part - 1);
      double& chemical = w[part_word::kChemical - 1];
      double& chemical2 = w[part_word::kChemical2 - 1];
      for (int32_t k = 1; k <= a.nip; ++k) {
        const ByPosition h{a.history + (a.lochis[e - 1] - 1) + static_cast<int64_t>(k - 1) * nsv};
        if (type == 46) {
          chemical += (1.0 - h[2]) * p[20] * h[11];
          chemical2 += h[12] - h[11] * p[39];
        } else {
          // Touches only the first sum; the second stays zero for a part of this type.
          chemical += (1.0 - h[10]) * h[8];
        }
      }
    }
  }
}
