// Sizing stage of the particle domain (init_particle_domain_1_), run twice by
// the model build: pass 1 checks the commands, orders and types the
// sub-domains, estimates their volumes, shares the particle budget among
// them by weight and counts what the particle arrays must hold; pass 2
// repeats the computation and fills the lists whose arrays now exist.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "input_lines.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model_sets.h"
#include "model_tables.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "units.h"

namespace pdomain {
namespace {

constexpr int32_t kSubdomainUnit = 130, kContactUnit = 131;
constexpr int32_t kMatParmWords = 200;
constexpr int32_t kPartTitleChars = 160;
// Global words of the particle set-up without a name elsewhere.
constexpr int kSubdomainsWithoutGeometry = 3146;
constexpr int kPenaltyOutOfRange = 247;
constexpr int kParticleSetupWord885 = 885;
constexpr int kConvertedParts = 1197;
constexpr int kCleanupCommandCount = 2082;
constexpr int kLargestSmoothingFactor = 11530;
// Material types an SPH sub-domain accepts.
constexpr std::array<int32_t, 7> kSphMaterialTypes = {3, 8, 20, 21, 27, 41, 55};
// Tabulated densities (kg/m3) of the HE sub-types (USER: 0) and of soil.
constexpr std::array<double, 17> kHeDensity = {1630, 1601, 1500, 0,   1770, 1650, 1717, 1891, 1821,
                                               1865, 1787, 1730, 782, 1672, 1710, 1500, 1835};
constexpr std::array<double, 2> kSoilDensity = {1620, 2020};
constexpr double kAirDensity = 1.2;
// Applies when the command leaves the penalty at 0; read_domain converts it to model units.
constexpr double kDefaultPenaltySi = 9999999827968.0;  // 1e13 Pa/m in single precision
// Bounds in SI units, compared after the model units are divided out. The upper one is 1e17 in
// single precision.
constexpr double kPenaltyLow = 1e9, kPenaltyHigh = 99999998430674944.0;

// Joins the names into one string of fixed-width fields, each blank padded to kNameWidth, so that
// name i starts at (i - 1) * kNameWidth.
std::string packed_names(std::span<const std::string_view> names) {
  std::string s;
  for (std::string_view n : names) {
    std::string e(n);
    e.resize(kNameWidth, ' ');
    s += e;
  }
  return s;
}

// Position of the name in the list, counted from 1. The caller takes 0 as an unknown name, and
// otherwise uses the position as the sub-type and as index + 1 into the density tables.
int32_t name_position(std::string_view name, std::span<const std::string_view> names) {
  return check_string_(name, kNameWidth, packed_names(names), kNameWidth,
                       static_cast<int32_t>(names.size()));
}

// Everything one pass computes.
struct Sizing {
  int32_t pass = 1, n = 0;
  // Length of the contact list. Steps of the sizing only ever raise it through max, so their order
  // does not matter, but it must be published after the last of them.
  int32_t capacity = 10;
  double requested = 0.0;
  // Number of particles to share out, 2 percent above the request.
  int64_t budget = 0;
  DomainBox box;
  std::array<int32_t, 4> restored{};  // kind counts restored from particle state
  int32_t restored_sph_records = 0, restored_subdomains = 0;
  // Totals for air, HE, soil and SPH in that order, kept in 64 bits so that sums are formed before
  // they are narrowed.
  std::array<int64_t, 4> kind{};
};

void open_result_files() {
  for (auto [slot_number, unit] : {std::pair{kSlotParticleSubDomain, kSubdomainUnit},
                                   std::pair{kSlotParticleContact, kContactUnit}}) {
    // Slots are numbered from 1 and the name table from 0.
    const std::string path(
        left_adjusted(std::string_view(file_names_.slot[slot_number - 1], kFileNameWidth)));
    unit_open(unit, path, UnitMode::kWrite);
    write_unit_system_out_(unit);
  }
}

void check_unique_ids(int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t id = sub_integer(i, command::kSubId);
    // Starting at i + 1 compares each pair once and keeps a command from matching itself.
    for (int32_t j = i + 1; j <= n; ++j)
      if (sub_integer(j, command::kSubId) == id)
        stop_subdomain(i, 1, 1, kMsgMultiplyDefinedSubDomainId, true, id);
    // Parts whose real word 121 is positive share the ID space of the sub-domains, so a sub-domain
    // may not reuse the user ID of such a part.
    for (int32_t k = 1; k <= ig(kPartCount); ++k)
      if (part_real(k, 121) > 0.0 && part_i2u_(k) == id)
        stop_subdomain(i, 1, 1, kMsgMultiplyDefinedSubDomainId, true, id);
  }
}

void copy_cleanups() {
  const int32_t count = command_count(kKeywordParticleDomainCleanup);
  ig(kCleanupCommandCount) = count;
  // Each command owns 10 words in both arrays. The first three words of the integer array are
  // filled here, and the first eight of the real one.
  for (int32_t c = 1; c <= count; ++c) {
    for (int32_t j = 1; j <= 3; ++j)
      db_at(slot::ip_pdomain_iclean, 10LL * (c - 1) + j) =
          command_record_integer(kKeywordParticleDomainCleanup, c, j);
    const auto real = [&](int32_t j) {
      return static_cast<float>(command_record_real(kKeywordParticleDomainCleanup, c, j));
    };
    // The first real is stored twice, which shifts the others up by one word: real 2 goes to word
    // 3 and real 7 to word 8.
    db_at(slot::ip_pdomain_sclean, 10LL * (c - 1) + 1) = real(1);
    db_at(slot::ip_pdomain_sclean, 10LL * (c - 1) + 2) = real(1);
    for (int32_t j = 2; j <= 7; ++j)
      db_at(slot::ip_pdomain_sclean, 10LL * (c - 1) + j + 1) = real(j);
  }
}

// Lower and upper corner per axis; a NaN corner gives way to the other.
void order_box(DomainBox& b, const double* a, const double* c) {
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = std::fmin(a[k], c[k]);
    b.hi[k] = std::fmax(a[k], c[k]);
  }
}

// Reads and checks the domain command, then writes the real domain record. The box left in s is
// the transformed one, and the sorting grid and the volume estimate work on it.
void read_domain(Sizing& s) {
  s.requested = domain_real(command::kRequested);
  // A negative request would never let the rescale end.
  if (s.requested < 0.0 || std::isnan(s.requested)) stop_domain(1, 3, kMsgTooFewParticles);
  // A request of 10000 gives a budget of 10200. A request below 1 truncates to 0, for which no
  // grid is built and no volume is estimated.
  s.budget = static_cast<int64_t>(std::trunc(1.02 * s.requested));
  double a[3], c[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = domain_real(command::kCornerA + k);
    c[k] = domain_real(command::kCornerB + k);
  }
  order_box(s.box, a, c);
  // The negated comparison catches a box of zero thickness and also an axis whose corners are both
  // NaN. The message carries the axis as 1, 2 or 3.
  for (int k = 0; k < 3; ++k)
    if (!(s.box.lo[k] < s.box.hi[k]))
      stop_domain(2, 1, kMsgInvalidGlobalDomainDimensions, true, k + 1);
  // A negative friction would feed the particles energy. (The penalty
  // stiffness is taken by its magnitude, as the echo shows.)
  if (domain_real(command::kFriction) < 0.0) stop_domain(1, 4, kMsgNegativeFriction);
  ig(kPenaltyOutOfRange) = 0;
  double stiffness = domain_real(command::kPenalty);
  // Turns a stiffness in Pa/m, that is kg/(m2 s2), into model units. With tonne, millimetre and
  // second the factors are 0.001, 1000 and 1, so the scale is 1e-9 and the default of 1e13 becomes
  // 1e4.
  const double scale =
      mass_factor() / (time_factor() * time_factor() * length_factor() * length_factor());
  if (stiffness == 0.0) stiffness = kDefaultPenaltySi * scale;
  const double si = stiffness / scale;
  if (si < kPenaltyLow || si > kPenaltyHigh) ig(kPenaltyOutOfRange) = 1;
  const int32_t transform = domain_integer(command::kTransform);
  // The corners are transformed in copies, because order_box writes the box while it reads its two
  // arguments.
  double lo[3] = {s.box.lo[0], s.box.lo[1], s.box.lo[2]};
  double hi[3] = {s.box.hi[0], s.box.hi[1], s.box.hi[2]};
  include_transform_coordinate_(lo, transform);
  include_transform_coordinate_(hi, transform);
  // A transformation such as a rotation can swap the corners along an axis, so lower and upper are
  // sorted out again.
  order_box(s.box, lo, hi);
  // Domain record.
  auto r = [](int32_t w) -> float& { return db_at(slot::ip_pdomain_rdata, w); };
  // Six consecutive words hold the lower corner and then the upper one, and a second copy is
  // written beside them.
  for (int k = 0; k < 3; ++k) {
    r(rdata::kBox + k) = static_cast<float>(s.box.lo[k]);
    r(rdata::kBox + 3 + k) = static_cast<float>(s.box.hi[k]);
    r(rdata::kBoxCopy + k) = r(rdata::kBox + k);
    r(rdata::kBoxCopy + 3 + k) = r(rdata::kBox + 3 + k);
  }
  r(rdata::kRemovalDistance) = static_cast<float>(domain_real(command::kRemoval));
  r(rdata::kFriction) = static_cast<float>(domain_real(command::kFriction));
  // Stored with a negative sign whatever sign was entered.
  r(rdata::kPenalty) = -static_cast<float>(std::fabs(stiffness));
  const double limit = domain_real(command::kLimit);
  // A limit left at 0 becomes 1e20, large enough to act as no limit.
  r(rdata::kLimit) = limit == 0.0 ? 1e20f : static_cast<float>(limit);
  r(rdata::kTemporalSmoothing) = static_cast<float>(domain_real(command::kTemporal));
  r(rdata::kSpatialSmoothing) = static_cast<float>(domain_real(command::kSpatial));
}

// Count pass over the INCLUDE_BINARY files: the particles and records of
// every packed particle state file join the counts; the number of the last
// command with such a file, -1 without one.
int32_t read_restored_particles() {
  int32_t p = -1;
  // p keeps -1 when there is no such command, so the caller's test for at least 1 fails and
  // nothing is taken as restored.
  if (command_count(kKeywordIncludeBinary) >= 1) read_restart_bin_(12, p);
  return p;
}

// Selection sort of the commands by ascending ID. IDs 30, 10 and 20 in deck order give the command
// order 2, 3, 1. Later steps loop over the position p and reach the deck through order[p - 1].
void order_by_id(ParticleWorkLists& lists, int32_t n) {
  std::vector<char> taken(static_cast<size_t>(n) + 1, 0);
  // IDs at or above the limit must be refused first: the search below starts from kIdLimit and
  // would find no command for them, leaving best at 0.
  for (int32_t c = 1; c <= n; ++c)
    if (sub_integer(c, command::kSubId) >= kIdLimit)
      stop_subdomain(c, 1, 1, kMsgInvalidSubDomainId, true, sub_integer(c, command::kSubId));
  for (int32_t p = 1; p <= n; ++p) {
    int32_t best = 0, smallest = kIdLimit;
    for (int32_t c = 1; c <= n; ++c)
      if (!taken[c] && sub_integer(c, command::kSubId) < smallest) {
        smallest = sub_integer(c, command::kSubId);
        best = c;
      }
    taken[best] = 1;
    lists.order[p - 1] = best;
    // Stores the command number, not the sub-domain's ID.
    db_at(slot::ip_pdomain_subid, p) = best;
  }
}

// The user-defined gas and soil data (R7.. on card 3) that would give the
// particles no mass or a negative one, an infinite temperature, or contacts
// that feed energy in: refused at their fields. A USER air of density 0
// carries no mass, as VOID does, and needs no gas data.
void check_user_material(int32_t c, int32_t code) {
  // Other kinds and the tabulated sub-types match no branch and pass unchecked. Real 7 is field 1
  // of card 3, real 8 field 2, and so on, which gives the field numbers in the messages.
  const int32_t kind = kind_of(code), sub = sub_type_of(code);
  const double density = sub_real(c, 7), energy = sub_real(c, 8), third = sub_real(c, 9);
  if (kind == kKindAir && sub == kAirUser) {
    if (density < 0.0) stop_subdomain(c, 3, 1, kMsgInvalidDensity);
    if (density > 0.0 && energy < 0.0) stop_subdomain(c, 3, 2, kMsgInvalidValue);
    // Written as a negation so that 1.0 itself and NaN are refused as well.
    if (density > 0.0 && !(third > 1.0)) stop_subdomain(c, 3, 3, kMsgInvalidValue);
  } else if (kind == kKindHe && sub == kHeUser) {
    if (!(density > 0.0)) stop_subdomain(c, 3, 1, kMsgInvalidDensity);
    if (energy < 0.0) stop_subdomain(c, 3, 2, kMsgInvalidValue);
  } else if (kind == kKindSoil && sub == kSoilUser) {
    if (!(density > 0.0)) stop_subdomain(c, 3, 1, kMsgInvalidDensity);
    if (!(energy > 0.0)) stop_subdomain(c, 3, 2, kMsgValueNotPositive);  // contact stiffness
    if (third < 0.0) stop_subdomain(c, 3, 3, kMsgNegativeFriction);
    if (sub_real(c, 10) < 0.0) stop_subdomain(c, 3, 4, kMsgInvalidValue);  // contact damping
  }
}

// Fills the work lists in ID order: type code, ID, geometry and reals of each command. It needs
// the order from order_by_id, and the budget sharing reads what it leaves. It also raises the
// contact list length for soil and SPH.
void type_subdomains(Sizing& s, ParticleWorkLists& lists) {
  for (int32_t p = 1; p <= s.n; ++p) {
    const int32_t c = lists.order[p - 1];
    db_at(slot::ip_pdomain_isub, int64_t{kSubWords} * (p - 1) + isub::kPerSite) =
        sub_integer(c, command::kSubPerSite);
    int32_t mat_offset = 0, other_offset = 0;
    // The transformation can shift the material IDs. Only the material offset is used here.
    include_transform_id_off2_(mat_offset, other_offset, sub_integer(c, command::kSubTransform));
    const int32_t k = sub_integer(c, command::kSubKind);
    const std::string name = sub_text(c, command::kNameField, command::kNameWidth);
    int32_t position = 0, code = 0;
    if (k == kKindAir) {
      position = name_position(name, kAirNames);
      code = type_code(k, position);
    } else if (k == kKindHe) {
      position = name_position(name, kHeNames);
      code = type_code(k, position);
    } else if (k == kKindSoil) {
      position = name_position(name, kSoilNames);
      code = type_code(k, position);
      s.capacity = std::max(s.capacity, 30);
    } else {
      // For SPH the name field holds a material ID as text. An empty field, or one with other
      // characters after the number such as "12a", stops the run.
      const std::string digits(left_adjusted(name));
      char* end = nullptr;
      const long id = std::strtol(digits.c_str(), &end, 10);
      if (digits.empty() || (end != nullptr && *end != '\0'))
        stop_subdomain(c, 2, 1, kMsgInvalidMaterialId);
      // The offset is added before the lookup, so the message reports the shifted ID.
      const int32_t mid = static_cast<int32_t>(id) + mat_offset;
      const int32_t m = mat_u2i_(mid);
      if (m == 0) stop_subdomain(c, 2, 1, kMsgInvalidMaterialId, true, mid);
      const double factor = sub_real(c, 2);
      // The number of neighbours grows with the volume of the smoothing sphere, the cube of its
      // radius. A factor up to 2.5 asks for 100 entries, a factor of 3 for 173 and a factor of 5
      // for 800.
      const int32_t candidate =
          factor > 2.5 ? static_cast<int32_t>(std::lround(100.0 * std::pow(factor / 2.5, 3))) : 100;
      s.capacity = std::max(s.capacity, candidate);
      const int32_t t = mat_type_(m);
      if (std::find(kSphMaterialTypes.begin(), kSphMaterialTypes.end(), t) ==
          kSphMaterialTypes.end())
        stop_subdomain(c, 2, 1, kMsgInvalidMaterialType);
      // For SPH the code carries the internal material index in place of a sub-type, and
      // sub_type_of gives it back later.
      position = m;
      code = type_code(kKindSph, m);
    }
    // Catches an air, HE or soil name that is not in its list, before the code built from position
    // 0 is stored.
    if (position == 0) stop_subdomain(c, 2, 1, kMsgInvalidMaterialType);
    check_user_material(c, code);
    lists.codes[p - 1] = code;
    int32_t geometry = sub_integer(c, command::kSubGeometry);
    lists.id_geometry[2 * (p - 1)] = sub_integer(c, command::kSubId);
    lists.id_geometry[2 * (p - 1) + 1] = geometry;
    if (geometry != 0) {
      int32_t type = 0;
      GeoRecord record{};
      // The lookup overwrites its argument with -1 when it fails, so the entered ID is kept for
      // the message.
      const int32_t given = geometry;
      get_geo_data_(geometry, type, record, 0);
      if (geometry == -1) stop_subdomain(c, 2, 2, kMsgInvalidGeometryId, true, given);
    } else if (s.pass == 1) {
      // Counted in the first pass alone, since the second would add the same sub-domains again.
      ++ig(kSubdomainsWithoutGeometry);
    }
    for (int32_t j = 1; j <= command::kSubReals; ++j) {
      double v = sub_real(c, j);
      // Reals 6 and 11 may name a function instead of a value. The reference is then stored
      // negated, so function 12 appears as -12.
      if ((j == 6 || j == 11) && sub_function(c, j) != 0) v = -sub_function(c, j);
      lists.reals[static_cast<size_t>(command::kSubReals) * (p - 1) + j - 1] = v;
    }
  }
}

// Chooses cells that are nearly cubic, with about 1000 particles in each. A budget of 1020000 in a
// 2 x 1 x 1 box gives f = 7.99 cells per unit length and so 16 x 8 x 8 = 1024 cells.
SortGrid sorting_grid(const Sizing& s) {
  SortGrid g;
  const double ex = s.box.hi[0] - s.box.lo[0], ey = s.box.hi[1] - s.box.lo[1],
               ez = s.box.hi[2] - s.box.lo[2];
  const double v = ex * ey * ez;
  // Budgets of 50 million and more are treated as 50 million.
  const float m = s.budget <= 49999999 ? static_cast<float>(s.budget) : 50000000.0f;
  const double f = std::cbrt(m / (1000.0 * v));
  // The added 1 keeps at least one cell along a thin axis, where the product truncates to 0.
  g.nx = static_cast<int32_t>(ex * f) + 1;
  g.ny = static_cast<int32_t>(ey * f) + 1;
  g.nz = static_cast<int32_t>(ez * f) + 1;
  for (;;) {
    // Multiplied in floating point, since the product of three large counts could overflow 32
    // bits.
    const float product =
        static_cast<float>(g.nx) * static_cast<float>(g.ny) * static_cast<float>(g.nz);
    const float ratio = 1000000.0f / product;
    if (!(ratio < 1.0f)) break;
    // Shrinks the axes by the same factor until the grid has at most a million cells: 200 x 200 x
    // 200 gives the ratio 0.125 and the factor 0.5, hence 99 x 99 x 99. Taking one more off makes
    // each round lower every count above 1, so the loop ends.
    const double r = std::cbrt(ratio);
    g.nx = std::max(1, static_cast<int32_t>(g.nx * r) - 1);
    g.ny = std::max(1, static_cast<int32_t>(g.ny * r) - 1);
    g.nz = std::max(1, static_cast<int32_t>(g.nz * r) - 1);
  }
  return g;
}

// Weights and shares of the budget (steps of the particle shares).
void share_budget(Sizing& s, ParticleWorkLists& lists) {
  // Converts kg/m3 to model density. It multiplies only the tabulated densities, because a USER
  // density is already in model units.
  const double d = mass_factor() / std::pow(length_factor(), 3);
  const bool uniform = domain_integer(command::kUniformDensity) == 1;
  double mean_sph = 0.0;
  int32_t sph_count = 0;
  // With uniform density requested, the SPH sub-domains share one mean density, so their particle
  // numbers follow volume alone. The mean counts sub-domains, not volumes: 1000 and 3000 give
  // 2000.
  if (uniform) {
    for (int32_t p = 1; p <= s.n; ++p)
      if (kind_of(lists.codes[p - 1]) == kKindSph) {
        mean_sph += mat_parm(sub_type_of(lists.codes[p - 1]), 1);
        ++sph_count;
      }
    if (sph_count > 0) mean_sph /= sph_count;
  }
  std::vector<double> w(static_cast<size_t>(s.n), 0.0);
  double total = 0.0;
  for (int32_t p = 1; p <= s.n; ++p) {
    const int32_t code = lists.codes[p - 1];
    if (code == 0) continue;
    const int32_t k = kind_of(code), t = sub_type_of(code);
    const double* r = &lists.reals[static_cast<size_t>(command::kSubReals) * (p - 1)];
    const double v = lists.volumes[p - 1];
    double weight = 0.0;
    if (k == kKindAir) {
      // A factor left at 0 means 1, so the weight is 10 by default and 20 for an entered 2. HE has
      // the same base of 10 but reads its factor from real 2; soil has base 1, and SPH base 3 with
      // real 3.
      const double f = r[0] == 0.0 ? 10.0 : 10.0 * r[0];
      // An air sub-type that is neither of these two keeps the weight 0 and receives no particles.
      if (t == kAirAir) weight = f * kAirDensity * d * v;
      if (t == kAirUser) weight = f * r[6] * v * (r[10] != 0.0 ? 0.029 / r[10] : 1.0);
    } else if (k == kKindHe) {
      const double f = r[1] == 0.0 ? 10.0 : 10.0 * r[1];
      if (t == kHeUser)
        weight = f * r[6] * v * (r[15] != 0.0 ? 0.029 / r[15] : 1.0);
      else
        weight = f * kHeDensity[static_cast<size_t>(t - 1)] * d * v;
    } else if (k == kKindSoil) {
      const double f = r[0] == 0.0 ? 1.0 : r[0];
      weight = t == kSoilUser ? f * r[6] * v : f * kSoilDensity[static_cast<size_t>(t - 1)] * d * v;
    } else {
      const double f = r[2] == 0.0 ? 3.0 : 3.0 * r[2];
      weight = f * (uniform ? mean_sph : mat_parm(t, 1)) * v;
    }
    // A sub-domain with a geometry must have received some volume; one without a geometry is let
    // through.
    if (lists.id_geometry[2 * (p - 1) + 1] != 0 && v == 0.0)
      stop_subdomain(lists.order[p - 1], 2, 2, kMsgZeroVolume);
    w[static_cast<size_t>(p - 1)] = weight;
    total += weight;
  }
  // At least 1, so that total / m1 below stays finite with a budget of 0. The rescale then brings
  // the counts back to 0.
  const float m1 = static_cast<float>(std::max<int64_t>(s.budget, 1));
  int64_t sum = 0;
  for (int32_t p = 1; p <= s.n; ++p) {
    if (lists.codes[p - 1] == 0) continue;
    // Every weight 0 (void air only): no share, and no 0 / 0.
    const double c = total > 0.0 ? std::lround(w[static_cast<size_t>(p - 1)] / (total / m1)) : 0;
    // Weights of 30 and 10 with a budget of 1020 give 765 and 255 particles.
    lists.counts[p - 1] = static_cast<int32_t>(c);
    sum += lists.counts[p - 1];
  }
  // Rounding can overshoot: two equal weights and a budget of 1021 give 511 each, 1022 in all. One
  // round scales them to 510 and takes one off, leaving 509 each. Every positive count falls in
  // each round, so the sum reaches a budget of 0 or more.
  while (sum > s.budget) {
    const float r = static_cast<float>(s.budget) / static_cast<float>(sum);
    sum = 0;
    for (int32_t p = 1; p <= s.n; ++p) {
      if (lists.codes[p - 1] == 0) continue;
      int32_t& c = lists.counts[p - 1];
      c = std::max(0, static_cast<int32_t>(r * static_cast<float>(c)) - 1);
      sum += c;
    }
  }
}

// Adds the new counts to the restored ones, so the totals cover all slots the arrays must provide.
void kind_totals(Sizing& s, const ParticleWorkLists& lists) {
  for (int k = 0; k < 4; ++k) s.kind[static_cast<size_t>(k)] = s.restored[static_cast<size_t>(k)];
  for (int32_t p = 1; p <= s.n; ++p) {
    const int32_t code = lists.codes[p - 1];
    // A code below the first kind would index the array at -1.
    if (code >= kKindCodeStep)
      s.kind[static_cast<size_t>(kind_of(code) - 1)] += lists.counts[p - 1];
  }
  // Each of these commands reserves kPrescribedSlots slots, counted as air.
  s.kind[0] += int64_t{kPrescribedSlots} * command_count(kKeywordParticlePrescribeState);
}

// Counts the SPH sub-domains that received particles, and in pass 2 also writes their records and
// sums the history storage. Pass 1 returns a history of 0. The result includes the restored
// records.
int32_t sph_records(Sizing& s, const ParticleWorkLists& lists, int32_t& history) {
  int32_t records = 0;
  int32_t first = 1;
  history = 0;
  for (int32_t p = 1; p <= s.n; ++p) {
    const int32_t code = lists.codes[p - 1];
    // SPH is the last kind, so anything below it is skipped. An SPH sub-domain without particles
    // gets no record.
    if (kind_of(code) < kKindSph || lists.counts[p - 1] == 0) continue;
    ++records;
    if (s.pass == 2) {
      const int32_t m = sub_type_of(code);
      const int32_t t = mat_type_(m);
      auto w = [&](int32_t word) -> int32_t& {
        return db_at(slot::ip_pdomain_isph, int64_t{kSubWords} * (records - 1) + word);
      };
      w(isph::kMaterial) = m;
      w(isph::kMaterialType) = t;
      // Ranges follow one another without gaps among the new SPH particles: counts of 100, 0 and
      // 50 give two records, 1 to 100 and 101 to 150.
      w(isph::kFirst) = first;
      w(isph::kLast) = first + lists.counts[p - 1] - 1;
      // Each particle needs the number of state variables that its material type uses.
      history += lists.counts[p - 1] * material_type_entry(number_of_state_variables_, t);
    }
    first += lists.counts[p - 1];
  }
  return records + s.restored_sph_records;
}

// Overwrites the four count words the restart reader filled, so it must run after those were
// copied to s.restored and after converted parts have raised the HE and soil totals.
void fill_domain_record(const Sizing& s, const SortGrid& g) {
  auto i = [](int32_t w) -> int32_t& { return db_at(slot::ip_pdomain_idata, w); };
  for (int k = 0; k < 4; ++k)
    i(idata::kAirCount + k) = static_cast<int32_t>(s.kind[static_cast<size_t>(k)]);
  i(idata::kWord16) = 1;
  for (int k = 0; k < 6; ++k)
    i(idata::kBoundaryFirst + k) = domain_integer(command::kBoundaryFirst + k);
  i(idata::kWord27) = 1;
  i(idata::kWord30) = 0;
  i(idata::kWord32) = 1;
  i(idata::kWord34) = 0;
  // Stays 1 x 1 x 1 when the budget is 0 and no grid was computed.
  i(idata::kSortGridX) = g.nx;
  i(idata::kSortGridX + 1) = g.ny;
  i(idata::kSortGridX + 2) = g.nz;
  i(idata::kWord44) = 0;
}

// The parts the particles load (part user IDs in list order).
std::vector<int32_t> structure_parts() {
  const int32_t type = domain_integer(command::kEntityType);
  int32_t id = domain_integer(command::kEntityId);
  std::vector<int32_t> list;
  int32_t count = 0;
  if (type == 100) {
    int32_t all = kPartSetAllWithMaterial;
    mark_parts_in_set_(list, count, all, 0);
  } else if (type == 7) {
    // The call sets id to -1 for an unknown set, so the entered value is kept for the message.
    const int32_t given = id;
    mark_parts_in_set_(list, count, id, 0);
    if (id == -1) stop_domain(1, 2, kMsgInvalidPartSetId, true, given);
  } else if (type == 6) {
    if (part_u2i_(id, 0) == 0) stop_domain(1, 2, kMsgInvalidPartId, true, id);
    list.assign(1, id);
    count = 1;
  } else if (type != 0) {
    stop_domain(1, 1, kMsgInvalidEntityType, true, type);
  }
  // Trims the list to the number of parts reported, or to nothing for entity type 0.
  list.resize(static_cast<size_t>(std::max(count, 0)));
  std::vector<int32_t> known;
  for (int32_t u : list) {
    const int32_t k = part_u2i_(u, 0);
    if (k == 0) continue;
    // Parts taken from a set are dropped when their material index lies beyond the model's
    // materials. A part named directly is kept.
    if ((type == 100 || type == 7) && part_mid_(k) > ig(kMaterialCount)) continue;
    db_at(slot::ip_pdomain_plist, k) = u;
    known.push_back(u);
  }
  return known;
}

std::string hyphen_line() {
  return "#" + std::string(102, '-') + "|" + std::string(8, '-') + "|";
}
// 48 blanks, the 5 letters and 49 blanks make 102 characters, the same as the hyphens above, so
// the bars line up.
std::string title_heading() {
  return "#" + std::string(48, ' ') + "title" + std::string(49, ' ') + "|   id   |";
}

void contact_title_table(const std::vector<int32_t>& parts) {
  unit_write_line(kContactUnit, hyphen_line());
  unit_write_line(kContactUnit, title_heading());
  unit_write_line(kContactUnit, hyphen_line());
  for (int32_t u : parts) {
    const int32_t k = part_u2i_(u, 0);
    std::array<char, kPartTitleWidth> title{}, adjusted{};
    get_part_title_(k, title);
    title_adjust_(title, adjusted, u, kPartTitleChars);
    // The two leading characters and 100 of the title, followed by the ID in 10 columns, end just
    // before the last bar of the heading.
    unit_write_line(kContactUnit, "#%" + std::string(adjusted.data(), 100) + fort_i(u, 10));
  }
  // Closing row for the sum over the parts, with ID 0.
  std::string total = "TOTAL";
  total.resize(100, ' ');
  unit_write_line(kContactUnit, "#%" + total + fort_i(0, 10));
  unit_write_line(kContactUnit, "#");
}

// Faces owned by an element of a structure part, and their nodes.
void structure_faces(const Sizing& s, int32_t& nodes, int32_t& faces) {
  nodes = faces = 0;
  const int32_t nn = ig(kNodeCount), nf = ig(kFaceCount);
  std::vector<char> structure(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  bool any = false;
  for (int32_t k = 1; k <= ig(kPartCount); ++k)
    if (db_at(slot::ip_pdomain_plist, k) != 0) structure[static_cast<size_t>(k)] = any = true;
  for (int32_t j = 1; j <= nn && db_capacity(kPoolI, slot::ip_scratch_1) >= nn; ++j)
    db_at(slot::ip_scratch_1, j) = 0;
  // One flag per node, so a node shared by several faces is counted once.
  std::vector<char> marked(static_cast<size_t>(nn) + 1, 0);
  if (any) {
    for (int32_t f = 1; f <= nf; ++f) {
      bool selected = false;
      // The owners of face f are the pairs from face_2(f) up to but not including face_2(f + 1).
      // The search ends at the first structure part, so a face between two such parts still counts
      // once.
      for (int32_t j = db_at(slot::ip_face_2, f); j < db_at(slot::ip_face_2, f + 1) && !selected;
           ++j) {
        const int32_t part =
            element_pid_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j));
        // The range test comes first, because an element without a valid part must not be used as
        // an index.
        selected = part >= 1 && part <= ig(kPartCount) && structure[static_cast<size_t>(part)];
      }
      if (!selected) continue;
      ++faces;
      if (s.pass == 2) {
        // Two maps are kept: from the contact face number to the model face, and back.
        db_at(slot::ip_pdomain_face, faces) = f;
        db_at(slot::ip_pdomain_face_g2c, f) = faces;
      }
      // Unused places stay 0 and are dropped by the range test below.
      std::array<int32_t, 16> fn{};
      get_face_nodes_(f, fn);
      for (int32_t node : fn)
        if (node >= 1 && node <= nn) marked[static_cast<size_t>(node)] = 1;
    }
    // Going through the nodes in ascending order leaves the contact node list sorted and without
    // duplicates.
    for (int32_t node = 1; node <= nn; ++node) {
      if (!marked[static_cast<size_t>(node)]) continue;
      ++nodes;
      if (s.pass == 2) db_at(slot::ip_pdomain_node, nodes) = node;
    }
  }
  // The pointers describe a single group running from 1 to the count. With no faces both pointers
  // are 1, an empty range.
  db_at(slot::ip_pdomain_ptr_node, 1) = 1;
  db_at(slot::ip_pdomain_ptr_node, 2) = nodes + 1;
  db_at(slot::ip_pdomain_ptr_face, 1) = 1;
  db_at(slot::ip_pdomain_ptr_face, 2) = faces + 1;
}

}  // namespace

// Each part owns 1000 reals. k is the internal index from 1, and word counts from 1 too.
double part_real(int32_t k, int32_t word) {
  return db_at(slot::ip_part_rdata, 1000LL * (k - 1) + word);
}
double mat_parm(int32_t m, int32_t word) {
  return db_at(slot::ip_mat_parm, int64_t{kMatParmWords} * (m - 1) + word);
}

}  // namespace pdomain

using namespace pdomain;

// Runs one sizing pass from checks to totals. Pass 1 leaves the volumes in lists and the array
// sizes in the outputs; pass 2 must get the same lists and finds its arrays allocated. The steps
// depend on each other: order, types, volumes, shares, totals, converted parts, then the domain
// record.
void init_particle_domain_1_(ParticleWorkLists& lists, int32_t& contact_nodes,
                             int32_t& contact_faces, int32_t& sph_subdomains, int32_t& sph_history,
                             int32_t& soil_particles, int32_t& sph_particles, int32_t pass) {
  // Cleared before the early return below, so that a run without the domain command reports
  // nothing to allocate.
  contact_nodes = contact_faces = sph_subdomains = soil_particles = sph_particles = 0;
  sph_history = 0;
  ig(kParticleCount) = 0;
  // The driver also enters for a powder burn: without the domain command
  // there is nothing to size and no file to open.
  if (command_count(kKeywordParticleDomain) < 1) return;
  Sizing s;
  s.pass = pass;
  s.n = command_count(kKeywordParticle);
  const bool logs = ig(kLogFilesFlag) == 1;
  // Opened in pass 1 alone, because opening the files for writing again would lose the title table
  // written there.
  if (pass == 1 && logs) open_result_files();
  check_unique_ids(s.n);
  copy_cleanups();
  ig(kParticleDomainRun) = 1;
  // The particles follow the solids: gravity then loads the soil and SPH
  // particles rather than the explosive ones.
  ig(kParticleFollowSolids) = 1;
  ig(kParticleDomainPresent) = 1;
  ig(kParticleSetupWord885) = 1;
  rg(kSoilDampingEnergy) = 0.0;
  rg(kSoilFrictionEnergy) = 0.0;
  rg(kParticleContactTimeStep) = 1e20;
  read_domain(s);
  // Restored particle state.
  for (int32_t w : {1, 2, 3, 4, idata::kSphRecords}) db_at(slot::ip_pdomain_idata, w) = 0;
  // These counters and the count words above are cleared in each pass, so that the restart reader
  // starts from zero and its particles are not counted twice.
  ig(kParticleSubdomainCount) = 0;
  ig(kConvertedParts) = 0;
  if (read_restored_particles() >= 1) {
    for (int k = 0; k < 4; ++k)
      s.restored[static_cast<size_t>(k)] = db_at(slot::ip_pdomain_idata, k + 1);
    s.restored_subdomains = ig(kParticleSubdomainCount) + ig(kConvertedParts);
    s.restored_sph_records = db_at(slot::ip_pdomain_idata, idata::kSphRecords);
    // Restored particles need the same minimum contact list length as new ones: 30 for soil and
    // 100 for SPH.
    if (s.restored[2] > 0) s.capacity = std::max(s.capacity, 30);
    if (s.restored[3] > 0) s.capacity = std::max(s.capacity, 100);
    rg(kLargestSmoothingFactor) = 2.5;
  }
  // The restored numbers are already saved in restored_subdomains. The counters start afresh for
  // this deck, and the restored sub-domains are added back near the end.
  ig(kConvertedParts) = 0;
  ig(kParticleSubdomainCount) = s.n;
  const bool restored = s.restored_subdomains > 0 ||
                        s.restored[0] + s.restored[1] + s.restored[2] + s.restored[3] > 0;
  // A request below 1 counts as none. It is accepted only when restored state supplies particles
  // or sub-domains.
  if (s.n > 0 && std::trunc(s.requested) == 0.0 && !restored)
    stop_domain(1, 3, kMsgTooFewParticles);
  if (pass == 1) ig(kSubdomainsWithoutGeometry) = 0;
  order_by_id(lists, s.n);
  type_subdomains(s, lists);
  SortGrid grid;
  if (s.budget > 0) {
    grid = sorting_grid(s);
    // The estimate is made once and read again from lists.volumes in pass 2, so both passes share
    // the budget in the same way.
    if (pass == 1) init_particle_domain_volumes_(lists, s.box, grid, s.n);
  }
  share_budget(s, lists);
  kind_totals(s, lists);
  // A domain left without a single slot has nothing to run.
  if (s.n > 0 && !restored && s.kind[0] + s.kind[1] + s.kind[2] + s.kind[3] == 0)
    stop_domain(1, 3, kMsgTooFewParticles);
  sph_subdomains = sph_records(s, lists, sph_history);
  int32_t soil = static_cast<int32_t>(s.kind[2]), he = static_cast<int32_t>(s.kind[1]);
  std::array<int32_t, 5> groups{};
  init_pdomain_part_count_(lists, s.n, soil, he, groups, pass);
  // The part count took HE and soil by reference and may have raised them, so the totals are taken
  // back before anything is written from them.
  s.kind[1] = he;
  s.kind[2] = soil;
  // Soil may have come in only through converted parts, after the sub-domains were typed.
  if (s.kind[2] > 0) s.capacity = std::max(s.capacity, 30);
  fill_domain_record(s, grid);
  // Replaces the restored number with the full one, which already contains it.
  db_at(slot::ip_pdomain_idata, idata::kSphRecords) = sph_subdomains;
  const std::vector<int32_t> parts = structure_parts();
  if (pass == 1 && logs) contact_title_table(parts);
  structure_faces(s, contact_nodes, contact_faces);
  // Contact with triangles of the structure needs at least 50 entries per list.
  if (contact_faces > 0 && ig(kContactTriangleCount) > 0 && ig(kParticleStructureContact) == 1)
    s.capacity = std::max(s.capacity, 50);
  ig(kParticleContactListLength) = s.capacity;
  ig(kParticleSubdomainCount) += s.restored_subdomains;
  // Summed in 64 bits, so the total cannot wrap before checked_count receives it.
  const int64_t total = s.kind[0] + s.kind[1] + s.kind[2] + s.kind[3];
  ig(kParticleCount) = checked_count(total);
  soil_particles = static_cast<int32_t>(s.kind[2]);
  sph_particles = static_cast<int32_t>(s.kind[3]);
}
