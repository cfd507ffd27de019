// Gas and explosive sub-domains of the gas domain: the built-in explosive
// table, the fill of the cells in ascending command ID, the part links, the
// echo and the undetonated energy.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace cfd {
namespace {

// Single-precision values, held in double.
constexpr ExplosiveRow kExplosives[kExplosiveRows] = {
    {"USER", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"TNT", {1630, 3.712e11, 3.23e9, 4.15, 0.95, 0.3, 7e9, 6930}},
    {"C4", {1601, 6.098e11, 1.295e10, 4.5, 1.4, 0.25, 9e9, 8193}},
    {"PETN", {1770, 6.17e11, 1.693e10, 4.4, 1.2, 0.25, 1.01e10, 8300}},
    {"ANFO", {782, 7.52e10, -8.2e8, 4.1, 1.25, 0.44, 2.9e9, 5000}},
    {"M46", {1500, 7.599e11, 1.256e10, 5.1, 1.5, 0.29, 7.05e9, 7680}},
    {"HMX", {1891, 7.783e11, 7.07e9, 4.2, 1, 0.3, 1.05e10, 9110}},
    {"COMPA", {1650, 6.113e11, 1.065e10, 4.4, 1.2, 0.32, 8.9e9, 8300}},
    {"COMPB", {1717, 5.242e11, 7.68e9, 4.2, 1.1, 0.34, 8.5e9, 7980}},
    {"OCTOL", {1821, 7.486e11, 1.338e10, 4.5, 1.2, 0.38, 9.6e9, 8480}},
    {"LX-10-1", {1865, 8.807e11, 1.836e10, 4.62, 1.32, 0.38, 1.04e10, 8820}},
    {"PBXN-9010", {1787, 5.814e11, 6.8e9, 4.1, 1, 0.35, 9e9, 8390}},
    {"TETRYL", {1730, 5.868e11, 1.067e10, 4.4, 1.2, 0.28, 8.2e9, 7910}},
    {"PBXN-110", {1672, 9.504e11, 1.098e10, 5, 1.4, 0.4, 8.7e9, 8330}},
    {"MCX-6100", {1710, 7.598e11, 7e9, 4.88, 1.1, 0.35, 7.6e9, 7486}},
    {"NSP-711", {1500, 7.599e11, 1.256e10, 5.1, 1.5, 0.29, 7.05e9, 7680}},
    {"LX-14-0", {1835, 8.261e11, 1.724e10, 4.55, 1.32, 0.38, 1.02e10, 8800}},
};

constexpr int32_t kw = kKeywordCfdGas;  // CFD_GAS and CFD_HE share the store
constexpr int32_t kKindGas = 1;
constexpr int32_t kNameFirst = 161;  // after the 160-character title
constexpr int32_t kNameWidth = 10;
// Bounds the work at 200 cubed, 8 million tests, per cut cell.
constexpr int32_t kLargestSampling = 200;

// Cuts to ten characters before trimming. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string upper_trimmed(const std::string& s) {
  std::string t(trim_blanks(s.substr(0, std::min<size_t>(s.size(), kNameWidth))));
  for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return t;
}

// One sub-domain command, its parameters in model units.
struct SubDomain {
  // command is the position in the input, which the store offsets need even after sorting; id sets
  // the fill order. A link of 1 asks for the data to be copied to a part.
  int32_t command = 0, id = 0, kind = 0, geometry = 0, link = 0;
  std::string name;
  // Gas: density, omega, e, cv, b. Explosive: density, A, B, R1, R2, omega,
  // e0, D, then ea, ta.
  std::array<float, 10> v{};
  // Kind 1 is gas; every other value is handled as an explosive.
  bool gas() const { return kind == kKindGas; }
  float density() const { return v[0]; }
  // Energy per unit volume, at a different place in v for each kind.
  float e0() const { return gas() ? v[2] : v[6]; }
  float ea() const { return gas() ? 0.0f : v[8]; }
};

// The two kinds share the store with records of their own lengths (two and
// three cards of eight reals): real j of command c.
constexpr int32_t kGasReals = 16, kExplosiveReals = 24;
// Adds up the lengths of the commands before c, so it needs the input position and not the sorted
// one. After a gas and an explosive, real 1 of command 3 is number 16 + 24 + 1 = 41.
double subdomain_real(int32_t c, int32_t j) {
  int64_t offset = 0;
  for (int32_t k = 1; k < c; ++k)
    offset += command_int(kw, k, 2) == kKindGas ? kGasReals : kExplosiveReals;
  return command_real(kw, offset + j);
}
float real_of(int32_t c, int32_t j) {
  return static_cast<float>(subdomain_real(c, j));
}

// Fills v for a gas, either from the command's own reals or from the ambient state. The ambient
// density and pressure must therefore be in the record before this runs.
SubDomain read_gas(SubDomain s) {
  const double p_amb = db_at(slot::ip_cfd_rdata, rdata::kAmbientPressure);
  if (s.name == "USER") {
    // The command gives gamma, but gamma - 1 is stored: 1.4 becomes 0.4. The subtraction is done
    // in double, before rounding to float.
    s.v = {real_of(s.command, 1), static_cast<float>(subdomain_real(s.command, 2) - 1.0),
           real_of(s.command, 3), real_of(s.command, 4), real_of(s.command, 5)};
  } else if (s.name == "AIR") {
    // An energy of 2.5 p returns the pressure p when multiplied by 0.4: p = 100000 gives e =
    // 250000.
    s.v = {db_at(slot::ip_cfd_rdata, rdata::kAmbientDensity), static_cast<float>(kAirOmega),
           static_cast<float>(2.5 * p_amb), static_cast<float>(kAirCvSi * cv_factor()), 0.0f};
  } else {
    stop_at(kw, s.command, 2, 1, kMsgInvalidGasType);
  }
  return s;
}

SubDomain read_explosive(SubDomain s) {
  const int row = explosive_row_of(s.name);
  if (row == 0) stop_at(kw, s.command, 2, 1, kMsgInvalidExplosiveType);
  // Row 1 is USER: its ten reals are taken as given, without unit factors, and include ea and ta.
  if (row == 1) {
    for (int k = 0; k < 8; ++k) s.v[k] = real_of(s.command, 1 + k);
    s.v[8] = real_of(s.command, 9);
    s.v[9] = real_of(s.command, 10);
    return s;
  }
  const std::array<double, 8>& t = kExplosives[row - 1].values;
  const double p = pressure_factor();
  // R1, R2 and omega have no unit. e0 is an energy per volume, which has the unit of a pressure
  // and so takes that factor.
  const double factors[8] = {density_factor(), p, p, 1.0, 1.0, 1.0, p, velocity_factor()};
  // Each table value is rounded to float before it is scaled in double, then rounded again;
  // dropping the first rounding could change the last bits. ea and ta stay 0 for table rows.
  for (int k = 0; k < 8; ++k)
    s.v[k] = static_cast<float>(double(static_cast<float>(t[k])) * factors[k]);
  return s;
}

// Reads the commands in input order and then sorts them by ID. The order matters because later
// sub-domains overwrite or mix into earlier ones.
std::vector<SubDomain> read_subdomains() {
  const int32_t commands = command_count(kw);
  std::vector<SubDomain> list;
  for (int32_t c = 1; c <= commands; ++c) {
    SubDomain s;
    s.command = c;
    s.id = command_int(kw, c, 1);
    s.kind = command_int(kw, c, 2);
    s.geometry = command_int(kw, c, 3);
    s.link = command_int(kw, c, 4);
    s.name = upper_trimmed(command_chars(kw, c, kNameFirst, kNameWidth));
    list.push_back(s.gas() ? read_gas(s) : read_explosive(s));
  }
  // The stable sort keeps commands with equal IDs in input order, so the result does not depend on
  // the sort itself.
  std::stable_sort(list.begin(), list.end(),
                   [](const SubDomain& a, const SubDomain& b) { return a.id < b.id; });
  return list;
}

// The parameters of the explosive just set up; true when they differ from
// those of the first one.
bool record_explosive(const SubDomain& s, bool first) {
  // The current parameters are overwritten at each call, so the last explosive's remain in the
  // record.
  auto r = [](int k) -> float& { return db_at(slot::ip_cfd_rdata, k); };
  for (int k = 0; k < 8; ++k) r(rdata::kHeFirst + k) = s.v[k];
  r(rdata::kHeEa) = s.v[8];
  r(rdata::kHeTa) = s.v[9];
  bool differs = false;
  for (int k = 0; k < 8; ++k) {
    // The first explosive is stored before it is compared, so it never differs from itself. ea and
    // ta take no part in the comparison.
    if (first) r(rdata::kFirstHeParameters + k) = s.v[k];
    differs = differs || r(rdata::kFirstHeParameters + k) != s.v[k];
  }
  return differs;
}

// The gas or explosive data of the part that a part geometry names.
void link_part(const SubDomain& s, const GeoQuery& geo) {
  // Without a link of 1, or with a geometry that is not a part, nothing is copied.
  if (s.link != 1 || geo.type() != kGeoPart) return;
  // The geometry record holds the part's user ID as a real, hence the rounding before the lookup.
  const int32_t user = static_cast<int32_t>(std::lround(geo.record()[0]));
  const int32_t part = part_u2i_(user, 0);
  if (part <= 0) stop_at_value(kw, s.command, 2, 3, kMsgInvalidPartId, user);
  auto pr = [part](int k) -> double& {
    // Each part has 1000 reals, so part 3 starts after 2000. The LL constant makes the product 64
    // bits wide.
    return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + k);
  };
  pr(part_gas::kKind) = s.kind;
  if (s.gas()) {
    // Density, omega, e and cv go to the part; b is left out.
    for (int k = 0; k < 4; ++k) pr(part_gas::kFirst + k) = s.v[k];
    return;
  }
  for (int k = 0; k < 8; ++k) pr(part_gas::kFirst + k) = s.v[k];
  // Reals 17 to 23, from the third card, are read from the command even when the explosive itself
  // comes from the table.
  for (int k = 0; k < 7; ++k) pr(part_gas::kSecondSet + k) = real_of(s.command, 17 + k);
}

// Index range [first, last] of the cells along one axis that may meet the
// bounds (a cell of margin on either side).
std::array<int64_t, 2> cell_range(const Grid& g, int a, float lo, float hi, int64_t count) {
  // Bounds that are infinite, NaN or reversed can not narrow the search, so the whole axis is
  // taken.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return {1, count};
  const double pad = 0.01 * (double(hi) - double(lo));
  // With lower face 0, cell size 1 and bounds 3.5 to 5.5, the padded bounds 3.48 and 5.52 give
  // cells 3 to 7, one more on either side than the cells 4 to 6 that the bounds touch.
  const double first = std::floor((double(lo) - pad - g.lower[a]) / g.size[a]);
  const double last = std::ceil((double(hi) + pad - g.lower[a]) / g.size[a]) + 1.0;
  // The clamps let first reach count + 1 and last reach 0, so a box beside the grid gives an empty
  // range. They act on doubles, before the cast, so a far bound does not overflow.
  return {static_cast<int64_t>(std::clamp(first, 1.0, double(count) + 1.0)),
          static_cast<int64_t>(std::clamp(last, 0.0, double(count)))};
}

// Working data of the fill: the owner of each cell and the fraction the last
// explosive gave it.
struct FillWork {
  // Position in the sorted list, counted from 1; 0 means that no sub-domain has claimed the cell.
  std::vector<int32_t> owner;
  std::vector<float> fraction;
};

// The array pointers are looked up once, before the parallel loop. n is the distance between two
// property slices of the same cell.
struct CellArrays {
  float *dens, *enrg, *ohm, *cv, *pres, *eta, *eoff, *edet, *vdet, *prop;
  int64_t n;
};
CellArrays cell_arrays(int64_t n) {
  return {&db_at(slot::ip_cfd_densg, 1),
          &db_at(slot::ip_cfd_enrg, 1),
          &db_at(slot::ip_cfd_ohm, 1),
          &db_at(slot::ip_cfd_cv, 1),
          &db_at(slot::ip_cfd_pres, 1),
          &db_at(slot::ip_cfd_eta, 1),
          &db_at(slot::ip_cfd_eoff, 1),
          &db_at(slot::ip_cfd_edet, 1),
          &db_at(slot::ip_cfd_vdet, 1),
          &db_at(slot::ip_cfd_prop, 1),
          n};
}

// Overwrites the cell's state instead of mixing it. Clearing eta and eoff removes the traces of an
// explosive filled in earlier.
void replace_with_gas(const CellArrays& a, int64_t c, const SubDomain& s) {
  a.eta[c] = 0.0f;
  a.eoff[c] = 0.0f;
  a.dens[c] = s.v[0];
  a.ohm[c] = s.v[1];
  a.enrg[c] = s.v[2];
  a.cv[c] = s.v[3];
  // Pressure is energy per volume times gamma - 1: 250000 times 0.4 gives 100000.
  a.pres[c] = s.v[2] * s.v[1];
  a.prop[c + a.n * (prop::kCovolume - 1)] = s.v[4];
}

struct ExplosiveConstants {
  float p_amb, cv_air, reference_pressure;
};

// Blends an explosive with volume share f into what the cell already holds, so earlier sub-domains
// still count in a cut cell. The old density, omega and energy must be read before any of them is
// overwritten.
void mix_explosive(const CellArrays& a, int64_t c, const SubDomain& s, float f,
                   const ExplosiveConstants& k) {
  const float rho_he = s.v[0], omega_he = s.v[5], e0 = s.v[6];
  const float g = 1.0f - f;
  const float rho = a.dens[c] * g + rho_he * f;
  const float omega = a.ohm[c] * g + omega_he * f;
  // The explosive share enters with the energy that gives ambient pressure, not with e0. For f = 1
  // the energy is p_amb / omega_he and the pressure comes out as p_amb.
  const float e = a.enrg[c] * g + f * k.p_amb / omega_he;
  a.pres[c] = g * a.pres[c] + f * omega * e;
  a.dens[c] = rho;
  a.ohm[c] = omega;
  a.enrg[c] = e;
  // This is a mass fraction, not the volume share: gas of density 1 and explosive of 1600 at f =
  // 0.5 give 800 / 800.5 = 0.9994.
  a.eta[c] = rho_he * f / rho;
  // Per unit mass here, while edet below keeps e0 per unit volume.
  a.eoff[c] = e0 / rho_he;
  a.cv[c] = k.cv_air;
  // The position in this list is the property slice, so its order is part of the data layout.
  const float slices[8] = {rho_he, k.reference_pressure, s.v[1], s.v[2], s.v[3],
                           s.v[4], s.v[8] / rho_he,      s.v[9]};
  for (int m = 0; m < 8; ++m) a.prop[c + a.n * m] = slices[m];
  a.edet[c] = e0;
  a.vdet[c] = s.v[7];
}

// Share of the cell with centre p inside the geometry: the eight corners
// decide cells wholly inside or outside, m^3 samples the cut ones.
float explosive_fraction(const GeoQuery& geo, const Grid& g, const double* p, int32_t m) {
  int corners = 0;
  for (int q = 0; q < 8; ++q) {
    // The three bits of q choose the side along x, y and z: q = 5 is the corner at +x, -y, +z.
    const double x[3] = {p[0] + ((q & 1) ? 0.5 : -0.5) * g.size[0],
                         p[1] + ((q & 2) ? 0.5 : -0.5) * g.size[1],
                         p[2] + ((q & 4) ? 0.5 : -0.5) * g.size[2]};
    corners += geo.inside(x, 0.0) ? 1 : 0;
  }
  if (corners == 0) return 0.0f;
  if (corners == 8) return 1.0f;
  // Centres the samples in the cell: with m = 10, s is 5.5 and the offsets run from -0.45 to 0.45
  // of the cell size.
  const double s = 0.5 + 0.5 * m;
  int64_t inside = 0;
  for (int32_t c = 1; c <= m; ++c)
    for (int32_t b = 1; b <= m; ++b)
      for (int32_t a = 1; a <= m; ++a) {
        const double x[3] = {p[0] + (a - s) * g.size[0] / m, p[1] + (b - s) * g.size[1] / m,
                             p[2] + (c - s) * g.size[2] / m};
        inside += geo.inside(x, 0.0) ? 1 : 0;
      }
  return static_cast<float>(double(inside) / (double(m) * m * m));
}

// Narrows the grid to the cells near the geometry, then fills them. order is the sub-domain's
// place in the sorted list, from 1, and is written as the owner of the cells it takes.
void fill_cells(const SubDomain& s, int32_t order, const GeoQuery& geo, const Grid& g,
                FillWork& w) {
  std::array<float, 3> lo{}, hi{};
  get_geo_bounds_(geo.record(), geo.type(), lo, hi, 0);
  const std::array<int64_t, 3> counts = {g.nx, g.ny, g.nz};
  std::array<std::array<int64_t, 2>, 3> range{};
  for (int a = 0; a < 3; ++a) range[a] = cell_range(g, a, lo[a], hi[a], counts[a]);
  const double box_volume =
      (double(hi[0]) - lo[0]) * (double(hi[1]) - lo[1]) * (double(hi[2]) - lo[2]);
  // The smallest cell edge sets the sampling count, which is then used along all three axes.
  const int32_t m = sampling_count(std::min({g.size[0], g.size[1], g.size[2]}), box_volume);
  const CellArrays a = cell_arrays(g.n);
  const ExplosiveConstants k = {db_at(slot::ip_cfd_rdata, rdata::kAmbientPressure),
                                static_cast<float>(kAirCvSi * cv_factor()),
                                static_cast<float>(kReferencePressureSi * pressure_factor())};
  const int64_t nj = range[1][1] - range[1][0] + 1, nk = range[2][1] - range[2][0] + 1;
  // A geometry beside the grid has an empty range on some axis, and nothing is filled.
  if (nj <= 0 || nk <= 0 || range[0][1] < range[0][0]) return;
    // Each cell is decided on its own: the same bits for any thread count.
#pragma omp parallel for schedule(dynamic, 4)
  for (int64_t row = 0; row < nj * nk; ++row) {
    // Rows count from the start of the range: if j starts at 5 and nj is 3, row 4 gives j = 6 in
    // the second k layer.
    const int64_t j = range[1][0] + row % nj, kk = range[2][0] + row / nj;
    for (int64_t i = range[0][0]; i <= range[0][1]; ++i) {
      const double p[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, kk)};
      const int64_t c = cell_index(i, j, kk, g.nx, g.ny) - 1;
      if (s.gas()) {
        // A gas takes the whole cell or none of it, decided by the cell centre; only explosives
        // are given a share.
        if (!geo.inside(p, 0.0)) continue;
        w.owner[c] = order;
        replace_with_gas(a, c, s);
        continue;
      }
      const float f = explosive_fraction(geo, g, p, m);
      // Cells in the margin that the explosive does not reach keep their owner and contents.
      if (f == 0.0f) continue;
      w.owner[c] = order;
      w.fraction[c] = f;
      mix_explosive(a, c, s, f, k);
    }
  }
}

void row_r(std::string_view label, double value) {
  write_rinfo_(info_label("  " + std::string(label)), value, kInfoLabelWidth);
}
void row_c(std::string_view label, std::string_view text) {
  write_cinfo_(info_label("  " + std::string(label)), text, kInfoLabelWidth,
               static_cast<int32_t>(text.size()));
}
void row_i(std::string_view label, int32_t value) {
  write_iinfo_(info_label("  " + std::string(label)), value, kInfoLabelWidth, 1);
}

// Prints the parameters in model units, followed by the volume, mass and energy of what the
// sub-domain still owns.
void echo_subdomain(const SubDomain& s, double volume) {
  row_c("Material type", s.gas() ? "gas" : "explosive");
  row_i("COMMAND ID", s.id);
  row_c("TITLE", command_title(kw, s.command));
  row_i("Geometry ID", s.geometry);
  if (s.gas()) {
    row_r("Density", s.v[0]);
    // Adds back the 1 taken off when reading, so the user sees gamma.
    row_r("gamma", double(s.v[1]) + 1.0);
    row_r("e0", s.v[2]);
    // Without a positive cv the covolume b is printed in its place.
    if (s.v[3] > 0.0f) {
      row_r("cv", s.v[3]);
    } else {
      row_c("cv", "not defined");
      row_r("b", s.v[4]);
    }
  } else {
    row_c("Explosive type", s.name);
    const char* labels[10] = {"Density", "A", "B", "R1", "R2", "ohm", "e0", "D", "ea", "ta"};
    for (int k = 0; k < 10; ++k) row_r(labels[k], s.v[k]);
  }
  row_r("Volume", volume);
  row_r("Mass", volume * s.density());
  row_r("Internal energy", volume * (double(s.e0()) + s.ea()));
  write_blank_();
}

}  // namespace

const ExplosiveRow* explosive_row(int row) {
  return row >= 1 && row <= kExplosiveRows ? &kExplosives[row - 1] : nullptr;
}

// Ignores case, since the key is put in upper case: "tnt" gives row 2. USER gives row 1, and
// callers must treat that row as the command's own values.
int explosive_row_of(const std::string& name) {
  const std::string key = upper_trimmed(name);
  for (int r = 1; r <= kExplosiveRows; ++r)
    if (key == kExplosives[r - 1].name) return r;
  return 0;
}

// At least 10 samples per axis, more for cells as large as the geometry, but
// bounded: a charge far smaller than a cell would otherwise cost 1e9 tests
// per cut cell.
int32_t sampling_count(double h, double box_volume) {
  // The edge of a cube with the volume of the box stands for the size of the geometry.
  const double length = std::cbrt(box_volume);
  // Cells smaller than this edge give 0, which becomes 10 below. From one to just under two edges
  // the count is 100, and from two on it is 200. A box without volume also gets 200.
  const double m = length > 0.0 ? 100.0 * std::trunc(h / length) : double(kLargestSampling);
  if (!(m >= 10.0)) return 10;
  return static_cast<int32_t>(std::min(m, double(kLargestSampling)));
}

// Reads and sorts the commands, fills the cells in that order, then sums and echoes what each
// sub-domain kept. The echo waits until all are filled because a later one can take cells from an
// earlier one.
bool fill_subdomains(const Grid& grid) {
  const std::vector<SubDomain> list = read_subdomains();
  if (list.empty()) return false;
  FillWork w;
  w.owner.assign(static_cast<size_t>(grid.n), 0);
  w.fraction.assign(static_cast<size_t>(grid.n), 0.0f);
  bool several = false, first = true;
  for (size_t k = 0; k < list.size(); ++k) {
    const SubDomain& s = list[k];
    std::optional<GeoQuery> geo;
    // A sub-domain with geometry 0 fills no cells, but an explosive still records its parameters
    // below.
    if (s.geometry != 0) {
      geo.emplace(s.geometry, 0);
      if (!geo->ok()) stop_at_value(kw, s.command, 2, 2, kMsgInvalidGeometryId, s.geometry);
    }
    if (!s.gas()) {
      // The call stands before || several on purpose: the other way round it would be skipped once
      // several is true, and the record would miss the later explosives.
      several = record_explosive(s, first) || several;
      first = false;
    }
    if (!geo) continue;
    link_part(s, *geo);
    fill_cells(s, static_cast<int32_t>(k) + 1, *geo, grid, w);
  }
  // Volumes of what each sub-domain still owns.
  std::vector<double> share(list.size() + 1, 0.0);
  // A serial sum, so the rounding does not depend on the number of threads.
  for (int64_t c = 0; c < grid.n; ++c) {
    const int32_t o = w.owner[c];
    if (o == 0) continue;
    share[o] += list[o - 1].gas() ? 1.0 - w.fraction[c] : w.fraction[c];
  }
  write_iinfo_("[ CFD SUB-DOMAINS ]", 0, 19, 0);
  write_blank_();
  for (size_t k = 0; k < list.size(); ++k) {
    const SubDomain& s = list[k];
    // share counts cells, so the volume of one cell turns it into a volume.
    const double volume = grid.volume() * share[k + 1];
    echo_subdomain(s, volume);
    // Adds the chemical energy of the explosives to a running model total; gases are left out.
    if (!s.gas()) rg(kCfdEnergyFirst + 2) += volume * (double(s.e0()) + s.ea());
  }
  return several;
}

}  // namespace cfd
