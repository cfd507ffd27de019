// Particle generation of the particle domain (init_particle_domain_2_): the
// domain and sub-domain echoes, the material data of every sub-domain (the
// built-in tables in SI, converted to and from the model's units), the
// placement of the particles, the per-particle arrays, the pools of parts
// turned into particles, the time-step bounds and the finishing steps.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "particles/setup/particle_detonation.h"
#include "particles/setup/particle_element_maps.h"
#include "particles/setup/particle_placement.h"
#include "model/build/build_placeholders.h"
#include "particles/particle_records.h"
#include "particles/output/particle_restart.h"
#include "particles/setup/particle_restored.h"
#include "particles/setup/particle_setup.h"
#include "units.h"

namespace pdomain {
namespace {

// The code fills the particle arrays of the domain, either by placing new particles or by
// completing a state read back from files. For new particles it walks the sub-domains in ID order,
// and running counters per kind hand out slots and list entries, so that each kind stays one
// contiguous block. Later steps find a pool by summing the slots of the entries before it, so the
// list must be complete and in slot order before they run. Detonation times, sub-domain numbers
// and the time-step bounds come last, because they need the finished arrays.
constexpr int32_t kSubdomainUnit = 130;
constexpr int kTotalParticleEnergy = 38, kParticleEnergyCompanion = 39;
constexpr int kLargestSmoothingFactor = 11530;
constexpr int kGeometricTolerance = 22;
constexpr int kConvertedParts = 1197;
constexpr double kGasConstantSi = 8.3145, kAirMolarMassSi = 0.029;

// Gas tables in SI: gamma, internal energy per volume, density, co-volume,
// detonation velocity (HE). Single-precision literals, as the tables hold.
struct HeRow {
  float gamma, energy, density, covolume, velocity;
};
// The sub-type, counted from 1, selects the row. The row of zeros has a gamma of 0 and would run
// into the gamma check if user data did not replace it.
constexpr std::array<HeRow, 17> kHeTable = {{
    {1.299f, 7.0e9f, 1630.0f, 0.315f, 6930.0f},
    {1.27f, 9.0e9f, 1601.0f, 0.347f, 8193.0f},
    {1.315f, 7.05e9f, 1500.0f, 0.308f, 7680.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {1.621f, 1.01e10f, 1770.0f, 0.188f, 8300.0f},
    {1.442f, 8.9e9f, 1650.0f, 0.259f, 8300.0f},
    {1.428f, 8.5e9f, 1717.0f, 0.27f, 7980.0f},
    {1.345f, 1.05e10f, 1891.0f, 0.334f, 9110.0f},
    {1.598f, 9.6e9f, 1821.0f, 0.21f, 8480.0f},
    {1.606f, 1.04e10f, 1865.0f, 0.211f, 8820.0f},
    {1.451f, 9.0e9f, 1787.0f, 0.276f, 8390.0f},
    {1.442f, 8.2e9f, 1730.0f, 0.265f, 7910.0f},
    {1.28f, 2.9e9f, 782.0f, 0.235f, 5000.0f},
    {1.375f, 8.7e9f, 1672.0f, 0.283f, 8330.0f},
    {1.404f, 7.637e9f, 1710.0f, 0.262f, 7486.0f},
    {1.315f, 7.05e9f, 1500.0f, 0.308f, 7680.0f},
    {1.576f, 1.02e10f, 1835.0f, 0.222f, 8800.0f},
}};
constexpr float kHeFraction = 0.45f;
// Air: gamma, temperature, density, co-volume (its oxygen fraction: particle_records.h).
constexpr double kAirGamma = 1.4, kAirTemperature = 293.0, kAirDensity = 1.2, kAirCovolume = 0.03;
// Soil: density, grain contact stiffness, friction, damping, fill fraction, shear cap.
struct SoilRow {
  double density, stiffness, friction, damping, fill, shear_cap;
};
constexpr std::array<SoilRow, 2> kSoilTable = {
    {{1620, 5.0e8, 0.5, 0, 0.6, 1}, {2020, 4.0e9, 0, 0.005, 0.625, 1}}};

// Unit factors of the model for the quantities the generator converts.
struct Units {
  double m, l, t;
  double density() const { return m / (l * l * l); }
  double pressure() const { return m / (l * t * t); }  // also energy per volume, stiffness
  double velocity() const { return l / t; }
  double energy() const { return m * l * l / (t * t); }
  double stiffness() const { return m / (t * t); }  // force per length (grain contact)
};

// Time-step bounds, each the minimum over its kind.
struct Bounds {
  double b1 = 1e20, b2 = 1e20, b3 = 1e20, b4 = 1e20, b5 = 1e20;
};

// State shared by the steps of one generation run. It refers to the caller's work lists without
// owning them, and dom keeps pointers into queries, so queries must not reallocate once they are
// taken.
struct Generator {
  ParticleWorkLists& lists;
  Units u{};
  PlacementDomain dom;
  std::vector<GeoQuery> queries;
  std::vector<int32_t> entry_of;  // list entry of ID position k (0: none)
  std::vector<int32_t> site_numbers;
  Bounds bounds;
  int32_t n = 0;
  int32_t entries = 0;
  double element_length = 0.0;

  explicit Generator(ParticleWorkLists& l) : lists(l) {}
};


void domain_echo(int64_t total, const std::array<int32_t, 6>& flags) {
  write_iinfo_("[ PARTICLE DOMAIN ]", 0, 19, 0);
  write_blank_();
  const int32_t type = domain_integer(command::kEntityType);
  int32_t id = domain_integer(command::kEntityId);
  // The entity ID -100 is shown as 0, and together with type 0 it is echoed as no entity.
  if (id == -100) id = 0;
  if (type == 0 && id == 0)
    label_c("Entity type", "0");
  else
    write_entity_type_info_(type);
  label_i("Entity ID", id);
  label_i("Total number of particles", static_cast<int32_t>(total));
  label_r("Friction coefficient", domain_real(command::kFriction));
  label_r("Penalty stiffness", std::fabs(db_at(slot::ip_pdomain_rdata, rdata::kPenalty)));
  label_r("Temporal impulse smoothing", domain_real(command::kTemporal));
  label_c("Spatial impulse smoothing", domain_real(command::kSpatial) >= 1.0 ? "yes" : "no");
  static constexpr std::array<std::string_view, 6> corner = {"x0", "y0", "z0", "x1", "y1", "z1"};
  for (int k = 0; k < 6; ++k)
    label_r(corner[static_cast<size_t>(k)], db_at(slot::ip_pdomain_rdata, rdata::kBox + k));
  static constexpr std::array<std::string_view, 6> bc = {"bcx0", "bcy0", "bcz0",
                                                         "bcx1", "bcy1", "bcz1"};
  for (int k = 0; k < 6; ++k) label_i(bc[static_cast<size_t>(k)], flags[static_cast<size_t>(k)]);
  label_i("ctype", domain_integer(command::kContactSwitch));
  write_blank_();
}

// Boundary flags raised by symmetry planes on the box faces.
std::array<int32_t, 6> boundary_flags(const DomainBox& box) {
  std::array<int32_t, 6> f{};
  for (int k = 0; k < 6; ++k)
    f[static_cast<size_t>(k)] = domain_integer(command::kBoundaryFirst + k);
  // The plane arrays are read just when they hold three planes of three values each.
  if (db_capacity(kPoolR, slot::ip_symm_plane_dir) >= 9 &&
      db_capacity(kPoolR, slot::ip_symm_plane_coord) >= 9) {
    const double tol = rg(kGeometricTolerance);
    for (int plane = 0; plane < 3; ++plane) {
      // The directions of planes the command leaves off are filled too.
      if (ig(kSymmetryPlaneFirst + plane) == 0) continue;
      for (int a = 0; a < 3; ++a) {
        // A plane counts for an axis when its direction component there is exactly 1. With a plane
        // at x = 0 and the box starting at x = 0, flag 0 is raised to at least 1, and the maximum
        // keeps a larger value from the command.
        if (db_at(slot::ip_symm_plane_dir, 3 * plane + a + 1) != 1.0) continue;
        const double x = db_at(slot::ip_symm_plane_coord, 3 * plane + a + 1);
        if (std::fabs(x - box.lo[a]) <= tol)
          f[static_cast<size_t>(a)] = std::max(f[static_cast<size_t>(a)], 1);
        if (std::fabs(x - box.hi[a]) <= tol)
          f[static_cast<size_t>(a + 3)] = std::max(f[static_cast<size_t>(a + 3)], 1);
      }
    }
  }
  for (int k = 0; k < 6; ++k)
    db_at(slot::ip_pdomain_idata, idata::kBoundaryFirst + k) =
        std::min(f[static_cast<size_t>(k)], 1);
  return f;
}

const char* kind_name(int32_t kind) {
  switch (kind) {
    case kKindAir:
      return "Air";
    case kKindHe:
      return "High explosive";
    case kKindSoil:
      return "Soil";
    default:
      return "SPH";
  }
}

// Internal index of the curve or function named by a negative field, with
// message `message` for the command when it does not exist.
int32_t field_curve(int32_t c, int32_t card, int32_t field, double value, int32_t message) {
  const int32_t id = static_cast<int32_t>(std::lround(-value));
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0) stop_subdomain(c, card, field, message, true, id);
  return index;
}

}  // namespace

// The velocity increments that the detonation gives the explosive particles
// of one sub-domain are thermal draws about rest: their mass-weighted mean is
// taken off, so that a charge at rest gains no momentum when it detonates.
// Taking the mean off would also take its kinetic energy off the charge, so
// the increments about the mean are scaled to carry the draws' kinetic
// energy, and each particle's internal share follows its new increment: the
// charge keeps the energy it was drawn with. Where the increments about the
// mean carry no energy (a single particle, equal draws), each particle keeps
// its drawn energy as internal energy.
void remove_mean_detonation_velocity(int64_t first, int64_t count, double xi) {
  // Addresses word w of slot b, both counted from 1. Words 1 to 3 are the velocity increment and
  // word 4 is the internal share.
  auto edet = [](int64_t b, int w) -> float& {
    return db_at(slot::ip_pdomain_edet, kEdetWords * (b - 1) + w);
  };
  double mass = 0.0, momentum[3] = {0.0, 0.0, 0.0}, drawn = 0.0;
  for (int64_t b = first; b < first + count; ++b) {
    const double m = db_at(slot::ip_pdomain_mass, b);
    mass += m;
    for (int a = 0; a < 3; ++a) {
      const double v = edet(b, a + 1);
      momentum[a] += m * v;
      drawn += m * v * v;
    }
  }
  // Written as a negation so that an empty range, a zero mass and a NaN all leave before the
  // division.
  if (!(mass > 0.0)) return;
  const double mean[3] = {momentum[0] / mass, momentum[1] / mass, momentum[2] / mass};
  double about = 0.0;
  for (int64_t b = first; b < first + count; ++b)
    for (int a = 0; a < 3; ++a) {
      const double v = edet(b, a + 1) - mean[a];
      about += db_at(slot::ip_pdomain_mass, b) * v * v;
    }
  const bool scaled = about > 0.0 && drawn > 0.0;
  // Two particles of mass 1 with increments 3 and 1 along one axis have a mean of 2, drawn = 10
  // and about = 2. The scale is sqrt(5), and the new increments of +2.236 and -2.236 again give a
  // sum of 10.
  const double scale = scaled ? std::sqrt(drawn / about) : 0.0;
  for (int64_t b = first; b < first + count; ++b) {
    const double m = db_at(slot::ip_pdomain_mass, b);
    double v2 = 0.0, raw2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      float& v = edet(b, a + 1);
      // The drawn square is summed before v is overwritten, because the unscaled case needs it.
      raw2 += double{v} * v;
      v = static_cast<float>(scale * (double{v} - mean[a]));
      v2 += double{v} * v;
    }
    // xi is the ratio of internal to translational energy. Without scaling the increment has
    // become 0, so the factor 1 + xi moves the drawn kinetic part into the internal share as well.
    edet(b, 4) = static_cast<float>(scaled ? 0.5 * xi * m * v2 : 0.5 * (1.0 + xi) * m * raw2);
  }
}

}  // namespace pdomain

using namespace pdomain;

void init_particle_domain_2_(ParticleWorkLists& lists) {
  if (command_count(kKeywordParticleDomain) < 1) return;
  Generator gen(lists);
  gen.n = command_count(kKeywordParticle);
  const int32_t n = gen.n;
  // The sub-domains add their energies to this total further down, so it has to start from zero.
  rg(kTotalParticleEnergy) = 0.0;
  rg(kParticleEnergyCompanion) = 0.0;
  // 2.5 is the floor for a fresh run. SPH sub-domains with a larger factor raise it, and restored
  // state, whose sub-domains skip that loop, uses 3.0 instead.
  rg(kLargestSmoothingFactor) = 2.5;
  seed_from_parameter();
  Units& u = gen.u;
  u.m = mass_factor();
  u.l = length_factor();
  u.t = time_factor();
  PlacementDomain& d = gen.dom;
  for (int k = 0; k < 3; ++k) {
    d.box.lo[k] = db_at(slot::ip_pdomain_rdata, rdata::kBox + k);
    d.box.hi[k] = db_at(slot::ip_pdomain_rdata, rdata::kBox + 3 + k);
  }
  d.grid.nx = db_at(slot::ip_pdomain_idata, idata::kSortGridX);
  d.grid.ny = db_at(slot::ip_pdomain_idata, idata::kSortGridX + 1);
  d.grid.nz = db_at(slot::ip_pdomain_idata, idata::kSortGridX + 2);
  d.raw_flags = boundary_flags(d.box);
  // The material tables are in SI, so without a unit system there is no way to bring them to the
  // units of the model.
  if (ig(kModelUnitSystem) == 0) stop_domain(1, 1, kMsgInvalidUnitSystem);
  d.gas_constant = kGasConstantSi * u.energy();
  const double air_molar_mass = kAirMolarMassSi * u.m;
  d.air_count = db_at(slot::ip_pdomain_idata, idata::kAirCount);
  d.he_count = db_at(slot::ip_pdomain_idata, idata::kHeCount);
  d.soil_count = db_at(slot::ip_pdomain_idata, idata::kSoilCount);
  d.sph_count = db_at(slot::ip_pdomain_idata, idata::kSphCount);
  const int64_t total = d.air_count + d.he_count + d.soil_count + d.sph_count;
  domain_echo(total, d.raw_flags);
  // Restored particle state keeps its detonation window and time-step bound.
  const bool restored = particle_state_restored();
  if (restored) {
    int32_t p = 0;
    read_restart_bin_(12, p);
  }
  if (restored) rg(kLargestSmoothingFactor) = 3.0;
  // Read after read_restart_bin_, so that it is the stored bound that enters the final minimum. A
  // fresh run uses 1e20, which never wins against a real bound.
  const double kept_bound =
      restored ? double{db_at(slot::ip_pdomain_rdata, rdata::kTimeStepBound)} : 1e20;
  if (!restored) {
    db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow) = 1e20f;
    db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow + 1) = 1e20f;
  }
  // Sums over the packed cube.
  const auto cube = packed_cube();
  // cube_sum is the volume of the packed spheres with their own radii. cube_first is what
  // kCubePoints spheres would fill if they all had the radius of the first.
  for (const CubeSphere& s : cube)
    d.cube_sum += 4.0 / 3.0 * std::numbers::pi * std::pow(double{s.r}, 3);
  d.cube_first = kCubePoints * 4.0 / 3.0 * std::numbers::pi * std::pow(double{cube[0].r}, 3);
  // Geometries of the sub-domains in ID order.
  d.lists = &lists;
  d.subdomains = n;
  // geometries keeps the addresses of the queries. Without this reservation a growing vector would
  // move its elements and leave those pointers dangling.
  gen.queries.reserve(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    // id_geometry holds pairs of sub-domain ID and geometry ID: position 3 has its ID at index 4
    // and its geometry at index 5. A geometry of 0 gives a null pointer, and that sub-domain takes
    // the box of the domain.
    const int32_t g = lists.id_geometry[static_cast<size_t>(2 * (k - 1) + 1)];
    if (g != 0) {
      gen.queries.emplace_back(g, 0);
      d.geometries.push_back(&gen.queries.back());
    } else {
      d.geometries.push_back(nullptr);
    }
    d.sharing.push_back(
        db_at(slot::ip_pdomain_isub, int64_t{kSubWords} * (k - 1) + isub::kPerSite) == 1);
  }
  // The sub-domain list: air, HE, converted explosive parts, soil, converted
  // soil parts, SPH; commands without slots have no entry.
  std::array<int32_t, 4> kind_entries{};
  // Sub-domains without slots are left out here and skipped in the placement loop, so the entry
  // counts and the entries handed out agree.
  for (int32_t k = 1; k <= n; ++k)
    if (lists.counts[static_cast<size_t>(k - 1)] > 0)
      ++kind_entries[static_cast<size_t>(kind_of(lists.codes[static_cast<size_t>(k - 1)]) - 1)];
  // The explosive and soil counts go in at indices 2 and 4, and the excess found there after the
  // call is the number of converted parts. The entry positions below depend on these updated
  // values.
  std::array<int32_t, 5> groups = {kind_entries[0], 0, kind_entries[1], 0, kind_entries[2]};
  int32_t soil_total = 0, he_total = 0;
  init_pdomain_part_count_(lists, n, soil_total, he_total, groups, 3);
  const int32_t he_parts = groups[2] - kind_entries[1], soil_parts = groups[4] - kind_entries[2];
  // Take one air entry, two explosive entries with one converted explosive part, one soil entry
  // and one SPH entry. The kinds then start at entries 1, 2, 5 and 6, and the list has 6 entries.
  // The generated explosives take entries 2 and 3 and leave 4 to the converted part.
  std::array<int32_t, 4> next_entry = {1, kind_entries[0] + 1, kind_entries[0] + groups[2] + 1,
                                       kind_entries[0] + groups[2] + groups[4] + 1};
  gen.entries = kind_entries[0] + groups[2] + groups[4] + kind_entries[3];
  if (restored) gen.entries = particle_state_reserved_subdomains();
  write_iinfo_("[ PARTICLE SUB-DOMAINS ]", 0, 24, 0);
  write_blank_();
  // The log flag alone is not enough; the unit must be open too, or the writes would have no file.
  const bool logs = ig(kLogFilesFlag) == 1 && unit_is_open(kSubdomainUnit);
  if (logs) {
    const std::string hyphens = "#" + std::string(102, '-') + "|" + std::string(8, '-') + "|";
    unit_write_line(kSubdomainUnit, hyphens);
    unit_write_line(kSubdomainUnit,
                    "#" + std::string(48, ' ') + "title" + std::string(49, ' ') + "|   id   |");
    unit_write_line(kSubdomainUnit, hyphens);
  }
  // First slot of each kind.
  std::array<int64_t, 4> next_slot = {1, d.air_count + 1, d.air_count + d.he_count + 1,
                                      d.air_count + d.he_count + d.soil_count + 1};
  int32_t* pid = &db_at(slot::ip_pdomain_id, 1);
  // This array first receives sub-domain and part IDs. The numbering pass near the end replaces
  // them with running numbers, so code in between must read it as IDs.
  int32_t* ptype = &db_at(slot::ip_pdomain_type, 1);
  float* tdeath = &db_at(slot::ip_pdomain_tdeath, 1);
  int32_t sph_records = 0;
  int64_t sph_offset = 0;
  Placed last_placed;
  // Restored sub-domains are echoed from their particles; nothing is placed.
  if (restored)
    echo_restored_subdomains(lists, n, gen.entries,
                             {d.air_count, d.he_count, d.soil_count, d.sph_count});
  for (int32_t k = 1; k <= n && !restored; ++k) {
    // The loop runs in ID order, and c is the number of the command at that position. The work
    // lists are indexed by k - 1, whereas the title and the error messages need c.
    const int32_t c = lists.order[static_cast<size_t>(k - 1)];
    const int32_t code = lists.codes[static_cast<size_t>(k - 1)];
    const int32_t kind = kind_of(code), sub = sub_type_of(code);
    const int64_t count = lists.counts[static_cast<size_t>(k - 1)];
    const double* r = &lists.reals[static_cast<size_t>(command::kSubReals) * (k - 1)];
    const int32_t id = lists.id_geometry[static_cast<size_t>(2 * (k - 1))];
    const int32_t geometry_id = lists.id_geometry[static_cast<size_t>(2 * (k - 1) + 1)];
    const std::string title = sub_title(c);
    if (count == 0) continue;
    Placement s;
    s.kind = kind;
    s.position = k;
    s.slots = count;
    s.volume = lists.volumes[static_cast<size_t>(k - 1)];
    s.per_site =
        std::max(1, db_at(slot::ip_pdomain_isub, int64_t{kSubWords} * (k - 1) + isub::kPerSite));
    s.geometry = d.geometries[static_cast<size_t>(k - 1)];
    // A zero field means that the particles are not deactivated, expressed as a time of 1e20. A
    // negative field names a function and is resolved after the placement.
    double deactivation = r[5] == 0.0 ? 1e20 : r[5];
    // Bounding boxes.
    std::array<float, 3> glo{}, ghi{}, llo{}, lhi{};
    for (int a = 0; a < 3; ++a) {
      glo[a] = llo[a] = static_cast<float>(d.box.lo[a]);
      ghi[a] = lhi[a] = static_cast<float>(d.box.hi[a]);
    }
    if (s.geometry != nullptr) {
      get_geo_bounds_(s.geometry->record(), s.geometry->type(), glo, ghi, 0);
      get_geo_bounds_(s.geometry->record(), s.geometry->type(), llo, lhi, 1);
      const int32_t frame = static_cast<int32_t>(s.geometry->record()[15]);
      if (frame > 0) s.geometry_csys = frame;
    }
    // Volume of the geometry's box inside the domain box. An axis without overlap contributes 0
    // instead of a negative length, since two negative lengths would multiply to a positive
    // volume.
    double clipped = 1.0;
    for (int a = 0; a < 3; ++a)
      clipped *= std::max(
          0.0, std::min<double>(ghi[a], d.box.hi[a]) - std::max<double>(glo[a], d.box.lo[a]));
    // The precheck is for geometries that fill little of their box: with a clipped box of 10, a
    // volume of 1.5 turns it on and a volume of 3 does not.
    s.precheck = s.volume <= 0.2 * clipped;
    const bool sph = kind == kKindSph;
    for (int a = 0; a < 3; ++a) {
      s.lower[a] = sph ? llo[a] : glo[a];
      s.extent[a] = sph ? lhi[a] - llo[a] : ghi[a] - glo[a];
    }
    // Material data in SI.
    double e_volume = 0.0;  // energy per volume
    int32_t grains = 0;
    double sound = 0.0, sound2 = 0.0;
    if (kind == kKindAir) {
      double gamma = kAirGamma, rho = kAirDensity, cov = kAirCovolume, ox = kOxygenFraction;
      double molar = kAirMolarMassSi, temp = kAirTemperature;
      if (sub == kAirVoid) gamma = rho = cov = temp = 0.0;
      if (sub == kAirUser) {
        // User values are taken to SI first, so that they share the gas formulas with the built-in
        // data, and go back to model units at the end of the branch.
        rho = r[6] / u.density();
        e_volume = r[7] / u.pressure();
        gamma = r[8];
        cov = r[9];
        molar = r[10] == 0.0 ? kAirMolarMassSi : r[10] / u.m;
        ox = r[11];
        temp = molar * (gamma - 1.0) * e_volume / (kGasConstantSi * rho);
      } else if (sub == kAirAir) {
        // Ideal gas: the energy per volume is R rho T / ((gamma - 1) M). The built-in air gives
        // 8.3145 x 1.2 x 293 / (0.4 x 0.029), about 2.52e5 J/m3. User air solves the same relation
        // for the temperature.
        e_volume = kGasConstantSi * rho * temp / ((gamma - 1.0) * molar);
      }
      s.gamma = gamma;
      // Ratio of internal to translational energy of a molecule. A gamma of 1.4 gives 0.2667 / 0.4
      // = 0.667, and 5/3 gives 0. Void has a gamma of 0 and takes the guarded value 0.
      s.xi = gamma > 1.0 ? (5.0 / 3.0 - gamma) / (gamma - 1.0) : 0.0;
      s.covolume = cov;
      s.oxygen_fraction = ox;
      s.temperature = temp;
      s.molar_mass = molar * u.m;
      s.density = rho * u.density();
      e_volume *= u.pressure();
    } else if (kind == kKindHe) {
      const HeRow row = kHeTable[static_cast<size_t>(sub - 1)];
      double gamma = row.gamma, e = row.energy, rho = row.density, cov = row.covolume;
      double velocity = row.velocity, molar = kAirMolarMassSi;
      s.release = 1.0;
      if (sub == kHeUser) {
        rho = r[6] / u.density();
        e = r[7] / u.pressure();
        gamma = r[8];
        cov = r[9];
        // A negative detonation velocity names a curve, and the constant velocity then keeps the
        // value from the table row. A positive one is converted to SI like the other inputs.
        if (r[10] < 0.0)
          s.velocity_curve = field_curve(c, 3, 5, r[10], kMsgInvalidCurveFunctionId);
        else
          velocity = r[10] / u.velocity();
        s.reactant = r[11] / u.pressure();
        s.oxygen = r[12];
        s.release = r[13] == 0.0 ? 1.0 : r[13];
        molar = r[15] == 0.0 ? kAirMolarMassSi : r[15] / u.m;
      }
      // This lies outside the user branch, so the threshold also applies to the built-in
      // explosives.
      s.threshold = r[14] / u.t;
      if (cov >= 0.74) stop_subdomain(c, 3, 4, kMsgExplosiveCoVolumeTooLarge);
      // This check has to come before xi is computed, which divides by gamma - 1.
      if (gamma <= 1.0) stop_subdomain(c, 3, 3, kMsgExplosiveGammaNotAboveOne);
      const double temp = molar * (gamma - 1.0) * e / (kGasConstantSi * rho);
      if (r[3] != 0.0) {
        const int32_t cid = static_cast<int32_t>(std::lround(r[3]));
        s.detonation_curve = curve_u2i_(cid, 0);
        if (s.detonation_curve == 0) stop_subdomain(c, 2, 6, kMsgInvalidCurveFunctionId, true, cid);
      }
      s.gamma = gamma;
      s.xi = (5.0 / 3.0 - gamma) / (gamma - 1.0);
      s.covolume = cov;
      s.temperature = temp;
      s.first_input = r[2];
      // Back to model units.
      s.density = rho * u.density();
      e_volume = e * u.pressure();
      s.reactant *= u.pressure();
      s.detonation_velocity = velocity * u.velocity();
      s.threshold *= u.t;
      s.molar_mass = molar * u.m;
    } else if (kind == kKindSoil) {
      grains = static_cast<int32_t>(std::lround(r[4]));
      SoilRow row{};
      // User soil falls back to a fill fraction of 0.6 and a shear cap of 1 when those fields are
      // zero. The other fields are taken as given, zeros included.
      if (sub == kSoilUser) {
        row = {r[6] / u.density(),         r[7] / u.pressure(),       r[8], r[9],
               r[10] == 0.0 ? 0.6 : r[10], r[11] == 0.0 ? 1.0 : r[11]};
        if (row.fill >= 0.74) stop_subdomain(c, 3, 5, kMsgExplosiveCoVolumeTooLarge);
      } else {
        row = kSoilTable[static_cast<size_t>(sub - 1)];
      }
      s.density = row.density * u.density();
      s.stiffness = row.stiffness * u.pressure();
      s.friction = row.friction;
      s.damping = row.damping;
      s.fill = row.fill;
      s.shear_cap = row.shear_cap == 0.0 ? 1.0 : row.shear_cap;
    } else {
      // For SPH the sub-type is the material number, and the properties are read from the material
      // in model units, so nothing is converted.
      const int32_t m = sub;
      ++sph_records;
      const int32_t t = mat_type_(m);
      s.material_type = t;
      s.density = mat_parm(m, 1);
      const double g = mat_parm(m, 43);
      if (r[6] != 0.0) {
        const int32_t cid = static_cast<int32_t>(std::lround(r[6]));
        s.csys = csys_u2i_(cid, 0);
        if (s.csys <= 0) stop_subdomain(c, 3, 1, kMsgInvalidCoordinateSystemId, true, cid);
      }
      s.radius_factor = r[3] == 0.0 ? 1.0 : r[3];
      double bulk = 0.0, bulk2 = 0.0, fh = 0.0;
      const double given_fh = r[1] == 0.0 ? 2.5 : r[1];
      // Used for materials whose stiffness comes as three consecutive words. bulk is the first
      // word; bulk2 adds 0.2 times the second and 0.03 times the third where they are positive, so
      // 100, 50 and 10 give 110.3. bulk2 serves the time-step bound and bulk the sound speed
      // handed to the placement.
      auto three = [&](int32_t w) {
        bulk = mat_parm(m, w);
        bulk2 = mat_parm(m, w) + (mat_parm(m, w + 1) > 0.0 ? 0.2 * mat_parm(m, w + 1) : 0.0) +
                (mat_parm(m, w + 2) > 0.0 ? 0.03 * mat_parm(m, w + 2) : 0.0);
        fh = given_fh;
      };
      // These two types always take a smoothing factor of 2.5, whereas type 8 below follows the
      // command's value. A nonzero word 45 multiplies the stiffness for the time step by ten.
      if (t == 3 || t == 41) {
        bulk = mat_parm(m, 44);
        bulk2 = mat_parm(m, 45) != 0.0 ? 10.0 * bulk : bulk;
        fh = 2.5;
        s.start_value = mat_parm(m, t == 3 ? 13 : 75);
      } else if (t == 8) {
        bulk = mat_parm(m, 44);
        bulk2 = mat_parm(m, 45) != 0.0 ? 10.0 * bulk : bulk;
        fh = given_fh;
      } else if (t == 21) {
        three(22);
      } else if (t == 20) {
        three(20);
      } else if (t == 55) {
        three(15);
      } else if (t == 27) {
        bulk = bulk2 = mat_parm(m, 2) / (2.0 * (1.0 + mat_parm(m, 3)));
        fh = 2.5;
      }
      // Speed of longitudinal waves, with 4/3 of the shear modulus added to the bulk modulus. The
      // second, stiffer value gives the shorter and so more cautious time step.
      sound = std::sqrt((bulk + 1.3333 * g) / s.density);
      sound2 = std::sqrt((bulk2 + 1.3333 * g) / s.density);
      s.sound_speed = sound;
      s.smoothing = fh;
      s.slide = r[4];
      rg(kLargestSmoothingFactor) = std::max(rg(kLargestSmoothingFactor), fh);
      auto w = [&](int32_t word) -> int32_t& {
        return db_at(slot::ip_pdomain_isph, int64_t{kSubWords} * (sph_records - 1) + word);
      };
      // The command's selector is translated, not copied: 0 becomes 1, 1 becomes 2, 2 becomes 0, 3
      // stays 3, and any other value becomes 1.
      const int32_t selector = static_cast<int32_t>(std::lround(r[0]));
      w(isph::kFormulation) = selector == 0   ? 1
                              : selector == 1 ? 2
                              : selector == 2 ? 0
                              : selector == 3 ? 3
                                              : 1;
      w(isph::kPosition) = k;
      // Number of SPH slots handed out before this sub-domain. It advances by the requested count,
      // in step with next_slot.
      s.sph_offset = sph_offset;
      sph_offset += count;
    }
    // The mass is shared over the requested count. For kinds other than SPH it stays that way when
    // fewer are placed, and the missing particles carry their mass as reserved slots.
    s.mass = s.density * s.volume / static_cast<double>(count);
    s.first = next_slot[static_cast<size_t>(kind - 1)];
    next_slot[static_cast<size_t>(kind - 1)] += count;
    // List entry and title.
    const int32_t e = next_entry[static_cast<size_t>(kind - 1)]++;
    ipart_word(e, ipart::kId) = id;
    ipart_word(e, ipart::kCode) = code;
    ipart_word(e, ipart::kSlots) = static_cast<int32_t>(count);
    ipart_word(e, ipart::kPerSite) = s.per_site > 1 ? s.per_site : 0;
    set_entry_title(e, title, id);
    // Placement.
    Placed placed = sph ? place_lattice(d, s) : place_packed(d, s);
    // From here on p counts the particles in use and count the slots owned. Slots from first + p
    // onward form the reserved tail.
    const int64_t p = std::min(placed.count, count);
    if (p == 0) stop_subdomain(c, 2, 2, kMsgParticleFillFailed);
    // An SPH body is its geometry filled: the particles placed carry its
    // whole mass, however many of the requested the lattice took.
    if (sph && p < count) {
      s.mass = s.density * s.volume / static_cast<double>(p);
      for (int64_t b = s.first; b < s.first + p; ++b) {
        db_at(slot::ip_pdomain_mass, b) = static_cast<float>(s.mass);
        db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + 4) = static_cast<float>(s.mass);
      }
    }
    // Deactivation.
    if (r[5] < 0.0) deactivation = -field_curve(c, 2, 8, r[5], kMsgInvalidFunctionId);
    for (int64_t b = s.first; b < s.first + count; ++b)
      tdeath[b - 1] = static_cast<float>(deactivation);
    if (kind == kKindSoil && grains > 0) write_grain_file(k, grains, s.first, p);
    // Must follow the placement, which draws the increments, and come before the energy sum below,
    // which reads the corrected values.
    if (kind == kKindHe && p > 0) remove_mean_detonation_velocity(s.first, p, s.xi);
    // Reserved tail.
    for (int64_t b = s.first + p; b < s.first + count; ++b) {
      db_at(slot::ip_pdomain_leak, b) = kReserved;
      db_at(slot::ip_pdomain_mass, b) = static_cast<float>(s.mass);
      db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + 4) = static_cast<float>(s.mass);
      db_at(slot::ip_pdomain_xi, b) = static_cast<float>(s.xi);
    }
    for (int64_t b = s.first; b < s.first + p; ++b) {
      ptype[b - 1] = id;
      pid[b - 1] = k;
    }
    // A part geometry: the particles move with the part's elements and, with
    // R1 = 1, are bound to them.
    if (s.geometry != nullptr && s.geometry->type() == kGeoPart) {
      const int32_t part_id = static_cast<int32_t>(std::lround(s.geometry->record()[0]));
      init_particle_domain_velocity_map_(
          &db_at(slot::ip_pdomain_coord, kCoordWords * (s.first - 1) + 1),
          &db_at(slot::ip_pdomain_velo, kVeloWords * (s.first - 1) + 1),
          &db_at(slot::ip_pdomain_leak, s.first), p, part_id);
      if (!sph && r[0] == 1.0)
        particle_to_element_and_parloc_(
            &db_at(slot::ip_pdomain_coord, kCoordWords * (s.first - 1) + 1),
            &db_at(slot::ip_pdomain_element, kElementWords * (s.first - 1) + 1),
            &db_at(slot::ip_pdomain_parloc, kParlocWords * (s.first - 1) + 1),
            &db_at(slot::ip_pdomain_active, s.first), part_id, p);
    }
    if (sph && command_count(kKeywordInitialStressFunction) > 0)
      init_stress_function_sph_(id, sub, s.material_type, s.first, s.first + p - 1, d.air_count,
                                d.he_count, d.soil_count, d.sph_count);
    // Site numbers by HE slot (reserved slots keep 0).
    if (kind == kKindHe) {
      // The vector covers all explosive slots and is indexed from 0 at the first of them. Resizing
      // it again for a later sub-domain keeps the entries already stored.
      gen.site_numbers.resize(static_cast<size_t>(d.he_count), 0);
      const int64_t offset = s.first - d.air_count - 1;
      for (size_t j = 0; j < placed.sites.size() && offset + static_cast<int64_t>(j) < d.he_count;
           ++j)
        gen.site_numbers[static_cast<size_t>(offset) + j] = placed.sites[j];
    }
    auto isub_word = [&](int32_t w) -> int32_t& {
      return db_at(slot::ip_pdomain_isub, int64_t{kSubWords} * (k - 1) + w);
    };
    isub_word(isub::kZero) = 0;
    isub_word(isub::kKind) = kind;
    isub_word(isub::kSubType) = sub;
    isub_word(isub::kFirst) = static_cast<int32_t>(s.first);
    // kLast is the last placed particle, not the last owned slot, so the reserved tail lies
    // outside this range.
    isub_word(isub::kLast) = static_cast<int32_t>(s.first + p - 1);
    isub_word(isub::kId) = id;
    db_at(slot::ip_pdomain_rsub, int64_t{kSubWords} * (k - 1) + rsub::kMolarMass) =
        static_cast<float>(kind == kKindSoil || sph ? air_molar_mass : s.molar_mass);
    // Energy.
    double energy = 0.0;
    for (int64_t b = s.first; b < s.first + p; ++b) {
      const float m = db_at(slot::ip_pdomain_mass, b);
      if (kind == kKindAir) {
        double v2 = 0.0;
        for (int a = 0; a < 3; ++a)
          v2 += std::pow(double{db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + a + 1)}, 2);
        energy += 0.5 * m * v2 + db_at(slot::ip_pdomain_eint, b);
      } else if (kind == kKindHe) {
        double v2 = 0.0;
        for (int a = 0; a < 3; ++a)
          v2 += std::pow(double{db_at(slot::ip_pdomain_edet, kEdetWords * (b - 1) + a + 1)}, 2);
        energy += 0.5 * m * v2 + db_at(slot::ip_pdomain_edet, kEdetWords * (b - 1) + 4) +
                  db_at(slot::ip_pdomain_reactant, b);
      }
    }
    rg(kTotalParticleEnergy) += energy;
    // Echo.
    const double volume =
        sph ? s.volume : static_cast<double>(p) / static_cast<double>(count) * s.volume;
    label_c("Sub-domain type", kind_name(kind));
    label_c("TITLE", std::string(left_adjusted(entry_title(e))));
    label_i("Sub-domain ID", id);
    label_i("Geometry ID", geometry_id);
    if (kind == kKindAir || kind == kKindHe) {
      label_c("Material type", kind == kKindAir ? kAirNames[static_cast<size_t>(sub - 1)]
                                                : kHeNames[static_cast<size_t>(sub - 1)]);
      label_r("Density", s.density);
      label_r("Specific internal energy", e_volume);
      label_r("gamma", s.gamma);
      label_r("Co-volume", s.covolume);
      if (kind == kKindHe) {
        if (s.velocity_curve != 0)
          label_i("Detonation velocity curve", s.velocity_curve);
        else
          label_r("Detonation velocity", s.detonation_velocity);
      }
      label_r("Deactivation time", deactivation);
    } else if (kind == kKindSoil) {
      label_c("Material type", kSoilNames[static_cast<size_t>(sub - 1)]);
      label_r("Density", s.density);
      label_r("Grain contact stiffness", s.stiffness);
      label_r("Grain contact friction", s.friction);
      label_r("Grain contact damping", s.damping);
      label_r("Fill fraction", s.fill);
      label_r("Shear cap", s.shear_cap);
      label_r("Deactivation time", deactivation);
    } else {
      label_i("Material ID", mat_i2u_(sub));
      label_r("Deactivation time", deactivation);
      label_r("slide", s.slide);
    }
    label_r("Volume", volume);
    label_r("Mass", s.density * volume);
    label_r("Internal energy", e_volume * volume);
    label_i("Number of particles", static_cast<int32_t>(p));
    label_r("Particle mass", s.mass);
    if (sph)
      label_r("Smoothing length", placed.smoothing_length);
    else
      label_r("Particle radius", placed.largest_radius);
    // Echoes the ID given in the deck, not the internal index held in csys.
    label_i("Local coordinate system ID", sph ? static_cast<int32_t>(std::lround(r[6])) : 0);
    write_blank_();
    // Time-step bounds.
    const double rf = placed.first_radius;
    if (kind == kKindHe || kind == kKindAir) {
      // Root mean square speed of the molecules, sqrt(3 R T / M): air at 293 K gives about 502
      // m/s. Void has a temperature of 0, so its speed is 0 and it sets no bound.
      const double cg = std::sqrt(3.0 * d.gas_constant * s.temperature / air_molar_mass);
      if (cg > 0.0) {
        if (kind == kKindHe) {
          gen.bounds.b1 = std::min(gen.bounds.b1, 0.04 * rf / cg);
          gen.bounds.b2 = std::min(gen.bounds.b2, 3.5 * rf / cg);
        } else {
          gen.bounds.b3 = std::min(gen.bounds.b3, rf / cg);
        }
      }
    } else if (kind == kKindSoil) {
      const double kc = s.stiffness * std::cbrt(s.volume * 1e4 / (0.99 * count));
      // The contact stiffness stored for the first soil particle of this sub-domain is preferred.
      // The estimate kc stands in when the soil contact array has not been allocated.
      const double kk = db_capacity(kPoolS, slot::ip_pdomain_cmat_soil) > 0
                            ? db_at(slot::ip_pdomain_cmat_soil, s.first - d.air_count - d.he_count)
                            : kc;
      const double z = s.damping;
      // Step limit of a damped spring and mass. The last factor is 1 without damping and about
      // 0.995 for a damping of 0.005, so damping shortens the step. A stiffness of 0 sets no
      // bound.
      if (kk > 0.0)
        gen.bounds.b4 =
            std::min(gen.bounds.b4, 0.45 * std::sqrt(s.mass / kk) * (std::sqrt(1.0 + z * z) - z));
    } else if (sound2 > 0.0) {
      gen.bounds.b5 = std::min(gen.bounds.b5, 0.7 * rf / sound2);
    }
    (void)sound;
  }
  // Slots of PARTICLE_PRESCRIBE_STATE join the last air entry (or an entry
  // of their own when the deck has no air sub-domain or its air is read
  // back from state files).
  const int32_t prescribed = command_count(kKeywordParticlePrescribeState);
  if (prescribed > 0) {
    // Air read back from state files fills the end of the air block: the
    // free slots lie in front of it, under an entry of their own at the
    // front of the list.
    const int64_t restored_air = restored ? particle_state_reserved_particles()[0] : 0;
    const int64_t free_first = restored ? 1 : next_slot[0];
    const int64_t free_last = d.air_count - restored_air;
    // Restored runs skip the search and leave this at 0, which sends them to the branch that makes
    // an entry of its own.
    int32_t last_air = 0;
    for (int32_t e = 1; e <= gen.entries && !restored; ++e)
      if (kind_of(ipart_word(e, ipart::kCode)) == kKindAir) last_air = e;
    if (last_air == 0) {
      // Shift every entry one place up to make room at the front.
      for (int32_t e = gen.entries; e >= 1; --e) {
        for (int32_t w = 1; w <= kListWords; ++w) ipart_word(e + 1, w) = ipart_word(e, w);
        const std::string t = entry_title(e);
        for (int32_t ch = 1; ch <= kTitleChars; ++ch)
          db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * e + ch) =
              t[static_cast<size_t>(ch - 1)];
      }
      ++gen.entries;
      last_air = 1;
      for (int32_t w = 1; w <= kListWords; ++w) ipart_word(1, w) = 0;
      ipart_word(1, ipart::kCode) = type_code(kKindAir, kAirAir);
      set_entry_title(1, "PARTICLE_PRESCRIBE_STATE", 0);
    }
    // A fresh run adds a fixed number of slots per command, while a restored run takes the air
    // slots in front of the restored ones. The slots are marked reserved below, and the coverage
    // check later confirms the sum.
    ipart_word(last_air, ipart::kSlots) +=
        restored ? static_cast<int32_t>(free_last) : prescribed * kPrescribedSlots;
    for (int64_t b = free_first; b <= free_last; ++b) db_at(slot::ip_pdomain_leak, b) = kReserved;
  }
  // Pools of parts turned into particles: reserved for the conversion.
  const double mean_volume = lists.volumes[static_cast<size_t>(n)];
  gen.element_length = 0.1 * std::cbrt(mean_volume);
  db_at(slot::ip_pdomain_rdata, rdata::kPoolLength) = static_cast<float>(gen.element_length);
  if (ig(kParticleErosion) == 1) {
    const double len = gen.element_length;
    for (int32_t e = 1; e <= gen.entries; ++e) {
      if (ipart_word(e, ipart::kFromPart) != 1) continue;
      const int32_t part_id = ipart_word(e, ipart::kId);
      const int32_t kpart = part_u2i_(part_id, 0);
      const int32_t slots = ipart_word(e, ipart::kSlots);
      const bool explosive = ipart_word(e, ipart::kCode) == kPartExplosiveCode;
      // The first slot of a pool is one more than the slots of all entries before it: entries of
      // 100 and 50 slots put the third at 151. The entry for prescribed states must therefore
      // already be in the list.
      int64_t first = 1;
      for (int32_t f = 1; f < e; ++f) first += ipart_word(f, ipart::kSlots);
      // The powder burn releases a grain's gas from the pool's first slot on.
      ipart_word(e, ipart::kFirstSlot) = static_cast<int32_t>(first);
      const int32_t m = part_mid_(kpart);
      const int32_t t = m >= 1 ? mat_type_(m) : 0;
      const double rho = m >= 1 ? mat_parm(m, 1) : 0.0;
      double gamma = 5.0 / 3.0, xi = 1e-10;
      if (t == 39) {
        gamma = mat_parm(m, 8);
        // The floor of 1e-10 keeps the ratio positive when gamma reaches or exceeds 5/3.
        xi = std::max(1e-10, (5.0 / 3.0 - gamma) / (gamma - 1.0));
      } else if (t == 46) {
        gamma = 1.4;
        xi = 2.0 / 3.0;
      }
      double volume = 0.0;
      int64_t elements = 0;
      for (int32_t cls = 1; cls <= 9; ++cls)
        for (int32_t el = 1; el <= ig(cls); ++el)
          if (element_pid_(el, cls) == kpart) {
            volume += element_volume_(el, cls);
            ++elements;
          }
      const double given = part_real(kpart, 122);
      double radius = 0.0, mass = 0.0;
      if (explosive) {
        // Nine tenths of the slots share the part, which leaves a tenth spare. Their spheres fill
        // 30 percent of the volume: a volume of 1 with 1000 slots gives a radius of about 0.043
        // for 900 spheres.
        radius = std::cbrt(3.0 * 0.3 * volume / (0.9 * slots * 4.0 * std::numbers::pi));
        mass = volume * rho / (0.9 * slots);
        // A radius given for the part replaces the computed one, and the mass follows its cube, so
        // twice the radius means eight times the mass.
        if (given > 0.0) {
          mass *= std::pow(given / radius, 3);
          radius = given;
        }
      } else {
        // Without a given radius, soil takes a tenth of the mean element edge, but at least 0.7 of
        // the pool length. The maximum with 1 avoids a division by zero for a part without
        // elements. The mass is that of a cube with edge 2 x radius.
        radius = given > 0.0 ? given
                             : std::max(0.1 * std::cbrt(volume / std::max<int64_t>(elements, 1)),
                                        0.7 * len);
        mass = 8.0 * rho * radius * radius * radius;
        if (db_capacity(kPoolS, slot::ip_pdomain_cmat_soil) > 0) {
          const double kstiff = m >= 1 ? mat_parm(m, 44) * radius : 0.0;
          for (int64_t b = first; b < first + slots; ++b) {
            // j counts from the first soil slot, and the contact array holds four blocks of ns
            // values: stiffness first, damping third. The range test keeps a slot outside the soil
            // block from writing into a neighbouring block.
            const int64_t j = b - d.air_count - d.he_count, ns = d.soil_count;
            if (j < 1 || j > ns) continue;
            db_at(slot::ip_pdomain_cmat_soil, j) = static_cast<float>(kstiff);
            db_at(slot::ip_pdomain_cmat_soil, ns + j) = 0.0f;
            db_at(slot::ip_pdomain_cmat_soil, 2 * ns + j) =
                static_cast<float>(0.01 * std::sqrt(mass * kstiff));
            db_at(slot::ip_pdomain_cmat_soil, 3 * ns + j) = 1.0f;
          }
        }
      }
      for (int64_t b = first; b < first + slots; ++b) {
        // Pool particles wait ten pool lengths below the lower corner of the box on each axis,
        // outside the domain, and the leak value kPoolSlot tells them apart from placed and
        // reserved ones.
        for (int a = 0; a < 3; ++a)
          db_at(slot::ip_pdomain_coord, kCoordWords * (b - 1) + a + 1) =
              static_cast<float>(d.box.lo[a] - 10.0 * len);
        db_at(slot::ip_pdomain_coord, kCoordWords * (b - 1) + 4) = static_cast<float>(radius);
        db_at(slot::ip_pdomain_rad, b) = static_cast<float>(radius);
        for (int a = 0; a < 3; ++a)
          db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + a + 1) = 0.0f;
        db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + 4) = static_cast<float>(mass);
        db_at(slot::ip_pdomain_mass, b) = static_cast<float>(mass);
        db_at(slot::ip_pdomain_xi, b) = static_cast<float>(xi);
        db_at(slot::ip_pdomain_type, b) = part_id;
        db_at(slot::ip_pdomain_leak, b) = kPoolSlot;
        db_at(slot::ip_pdomain_vdet, b) = 1e-10f;
      }
      label_c("Sub-domain type", explosive ? "High explosive" : "Soil");
      label_i("Sub-domain ID", part_id);
      label_i("Part ID", part_id);
      label_i("Number of particles", slots);
      label_r("Particle mass", mass);
      label_r("Particle radius", radius);
      write_blank_();
      (void)gamma;
    }
  }
  // The list covers the index space in order.
  int64_t covered = 0;
  // Pool starts and position numbers are derived by summing slots, so a list that is too short or
  // too long would shift them onto particles of another sub-domain.
  for (int32_t e = 1; e <= gen.entries; ++e) covered += ipart_word(e, ipart::kSlots);
  if (covered != total)
    stop_build("Error: the particle sub-domain list does not cover the particles");
  ig(kParticleSubdomainCount) = gen.entries;
  // Title table rows.
  if (logs) {
    for (int32_t e = 1; e <= gen.entries; ++e)
      unit_write_line(kSubdomainUnit,
                      "#%" + entry_title(e) + fort_i(ipart_word(e, ipart::kId), 10));
    unit_write_line(kSubdomainUnit, "#");
  }
  for (int32_t e = 1; e <= gen.entries; ++e)
    db_at(slot::ip_pdomain_subid, e) = ipart_word(e, ipart::kId);
  // The stored count leaves out converted parts from here on, while the loops below still need the
  // full list and use gen.entries.
  ig(kParticleSubdomainCount) -= ig(kConvertedParts);
  // Detonation: every HE slot waits. HE read back from state files (the end
  // of the HE block) keeps the detonation times it was written with,
  // relative to its dump: burnt particles stay burnt, the others detonate
  // when their time comes, not all at once.
  const int64_t restored_he = restored ? particle_state_reserved_particles()[1] : 0;
  // Restored explosives end the block: with 100 air and 50 explosive slots, 20 of them restored,
  // the first kept slot is 131. With none restored the start lies past the block and nothing is
  // saved.
  const int64_t kept_he = d.air_count + d.he_count - restored_he + 1;
  std::vector<float> kept_times;
  for (int64_t b = kept_he; b <= d.air_count + d.he_count; ++b)
    kept_times.push_back(db_at(slot::ip_pdomain_tdet, b));
  for (int64_t b = d.air_count + 1; b <= d.air_count + d.he_count; ++b)
    db_at(slot::ip_pdomain_tdet, b) = 1e10f;
  {
    double t1 = db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow);
    double t2 = db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow + 1);
    // Needed once more because a restored run, or one without explosive particles, never reached
    // the resize in the placement loop.
    gen.site_numbers.resize(static_cast<size_t>(d.he_count), 0);
    init_particle_domain_det_time_(d.air_count + 1, d.air_count + d.he_count, t1, t2,
                                   gen.site_numbers.data());
    db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow) = static_cast<float>(t1);
    db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow + 1) = static_cast<float>(t2);
  }
  // Put back after init_particle_domain_det_time_, which has just run over the whole explosive
  // block.
  for (size_t j = 0; j < kept_times.size(); ++j)
    db_at(slot::ip_pdomain_tdet, kept_he + static_cast<int64_t>(j)) = kept_times[j];
  // Sub-domain numbering.
  if (total > 0) {
    // A new number starts where a nonzero ID differs from the last nonzero one, and zeros take the
    // current number: 7, 7, 0, 9, 9 becomes 1, 1, 1, 2, 2. Each ID is read before its slot is
    // overwritten, since both share the array.
    int32_t number = 1;
    int32_t previous = ptype[0];
    ptype[0] = 1;
    for (int64_t b = 2; b <= total; ++b) {
      const int32_t own = ptype[b - 1];
      if (own != previous && own != 0) ++number;
      if (own != 0) previous = own;
      ptype[b - 1] = number;
    }
  }
  // HE particles with a negative detonation time detonate at once.
  for (int64_t b = d.air_count + 1; b <= d.air_count + d.he_count; ++b) {
    // Reserved and pool slots are passed over here, and so are leaked particles. A time of exactly
    // 0 does not count as negative.
    if (!(db_at(slot::ip_pdomain_tdet, b) < 0.0f) || db_at(slot::ip_pdomain_leak, b) != kPlaced)
      continue;
    float* ed = &db_at(slot::ip_pdomain_edet, kEdetWords * (b - 1) + 1);
    float* v = &db_at(slot::ip_pdomain_velo, kVeloWords * (b - 1) + 1);
    const double m = db_at(slot::ip_pdomain_mass, b);
    const float radius = db_at(slot::ip_pdomain_cinit, kCinitWords * (b - 1) + 5);
    db_at(slot::ip_pdomain_rad, b) = radius;
    db_at(slot::ip_pdomain_coord, kCoordWords * (b - 1) + 4) = radius;
    db_at(slot::ip_pdomain_active, b) = 1;
    double v2 = 0.0, e2 = 0.0, s2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      v2 += double{v[a]} * v[a];
      e2 += double{ed[a]} * ed[a];
      s2 += (double{v[a]} + ed[a]) * (double{v[a]} + ed[a]);
      v[a] += ed[a];
    }
    // Adding the increment to the velocity changes the kinetic energy, and the internal energy
    // takes up the difference. With m = 2, v = 1 and an increment of 3 the separate energies sum
    // to 10 and the combined one is 16, so the internal energy gets the waiting share less 6.
    db_at(slot::ip_pdomain_eint, b) +=
        static_cast<float>(ed[3] + 0.5 * m * (v2 + e2) - 0.5 * m * s2);
    // The increment has been spent; left in place it could be added a second time.
    for (int w = 0; w < kEdetWords; ++w) ed[w] = 0.0f;
  }
  // Time-step bounds of the domain.
  const Bounds& bb = gen.bounds;
  // The two stored bounds differ in the explosive term: this one uses b1 and the second uses b2,
  // which for the same particle is 87.5 times larger (3.5 against 0.04).
  const double bound = std::min({kept_bound, bb.b1, bb.b3, bb.b4, bb.b5});
  db_at(slot::ip_pdomain_rdata, rdata::kTimeStepBound) = static_cast<float>(bound);
  rg(kParticleTimeStep) = bound;
  db_at(slot::ip_pdomain_rdata, rdata::kSecondTimeStepBound) =
      static_cast<float>(std::min({bb.b5, kept_bound, bb.b4, bb.b3, bb.b2}));
  for (int k = 0; k < 6; ++k)
    db_at(slot::ip_pdomain_rdata, rdata::kCurrentBox + k) =
        db_at(slot::ip_pdomain_rdata, rdata::kBox + k);
  // Particles without a sub-domain position take their list entry. Read
  // back from state files, where the list stands in the files' order, they
  // take the position of the entry's ID in the ascending list of the
  // entries' IDs (as generated particles do), where a dump looks it up.
  {
    std::vector<int32_t> position(static_cast<size_t>(gen.entries) + 1, 0);
    for (int32_t e = 1; e <= gen.entries; ++e) {
      const int32_t id = ipart_word(e, ipart::kId);
      position[static_cast<size_t>(e)] = e;
      if (!restored || id == 0 || id >= kIdListPad) continue;
      int32_t before = 0;
      // Ranks the IDs by counting those that come before. Entries with the IDs 30, 10 and 20 get
      // the positions 3, 1 and 2, and equal IDs keep their list order.
      for (int32_t f = 1; f <= gen.entries; ++f) {
        const int32_t other = ipart_word(f, ipart::kId);
        if (other != 0 && other < kIdListPad && (other < id || (other == id && f < e))) ++before;
      }
      position[static_cast<size_t>(e)] = before + 1;
    }
    // b advances over every slot of an entry, also where the position is already set, so that it
    // stays aligned with the list. Just the zeros are filled, which covers reserved tails and
    // pools.
    int64_t b = 1;
    for (int32_t e = 1; e <= std::min(gen.entries, 100); ++e)
      for (int32_t j = 0; j < ipart_word(e, ipart::kSlots) && b <= total; ++j, ++b)
        if (pid[b - 1] == 0) pid[b - 1] = position[static_cast<size_t>(e)];
  }
  // Face-bucket grid.
  {
    double box_volume = 1.0;
    for (int a = 0; a < 3; ++a) box_volume *= d.box.hi[a] - d.box.lo[a];
    // Edge of a cube that would hold 100 particles on average. For a unit box with 80000 particles
    // it is about 0.108, which gives 9 buckets per axis. The maximum with 1 covers an empty
    // domain, and another keeps at least one bucket on a thin axis.
    const double edge =
        std::cbrt(box_volume * 100.0 / static_cast<double>(std::max<int64_t>(total, 1)));
    for (int a = 0; a < 3; ++a)
      db_at(slot::ip_pdomain_idata, idata::kFaceGridX + a) =
          std::max(1, static_cast<int32_t>(std::floor((d.box.hi[a] - d.box.lo[a]) / edge)));
  }
  // Runs last because the immediate detonation above may still have changed the radius.
  for (int64_t b = 1; b <= total; ++b)
    db_at(slot::ip_pdomain_crad, b) = -db_at(slot::ip_pdomain_rad, b);
  (void)he_parts;
  (void)soil_parts;
  (void)he_total;
  (void)soil_total;
}
