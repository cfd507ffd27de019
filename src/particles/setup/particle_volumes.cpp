// Sub-domain volumes by seeded random sampling, the parts turned into
// particles and the thermal velocity sampler of the particle set-up.
//
// Draws follow one fixed order on the main thread (three per point: x, y,
// z); the inside tests of a block of points run in parallel and their hits
// are summed as integers, so the result does not depend on the thread count.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "input/expressions/expr_machine.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"

namespace pdomain {

// Looked up by thermal_component with the whole-number part of 100 times the absolute value of c,
// so the 50th value, 0.477, serves an absolute c from 0.50 up to 0.51. The last value, 3.000, is
// reached when the absolute value of c is 1 and bounds how large one velocity component can get.
const std::array<float, 100> kInverseErrorTable = {
    0.009f, 0.018f, 0.027f, 0.035f, 0.044f, 0.053f, 0.062f, 0.071f, 0.080f, 0.089f, 0.098f, 0.107f,
    0.116f, 0.125f, 0.134f, 0.143f, 0.152f, 0.161f, 0.170f, 0.179f, 0.188f, 0.198f, 0.207f, 0.216f,
    0.225f, 0.235f, 0.244f, 0.253f, 0.263f, 0.272f, 0.282f, 0.292f, 0.301f, 0.311f, 0.321f, 0.331f,
    0.341f, 0.351f, 0.361f, 0.371f, 0.381f, 0.391f, 0.402f, 0.412f, 0.423f, 0.433f, 0.444f, 0.455f,
    0.466f, 0.477f, 0.488f, 0.499f, 0.511f, 0.522f, 0.534f, 0.546f, 0.558f, 0.570f, 0.583f, 0.595f,
    0.608f, 0.621f, 0.634f, 0.647f, 0.661f, 0.675f, 0.689f, 0.703f, 0.718f, 0.733f, 0.748f, 0.764f,
    0.780f, 0.796f, 0.813f, 0.831f, 0.849f, 0.867f, 0.886f, 0.906f, 0.927f, 0.948f, 0.970f, 0.994f,
    1.018f, 1.044f, 1.071f, 1.099f, 1.130f, 1.163f, 1.199f, 1.238f, 1.281f, 1.330f, 1.386f, 1.452f,
    1.534f, 1.645f, 1.821f, 3.000f,
};

namespace {

constexpr int64_t kBlock = 100000;        // samples between stop tests
constexpr int64_t kSampleCap = 10000000;  // samples at most
// The test against this is strict and one block gives a sub-domain at most 100000 hits, so at
// least two blocks are drawn whenever a sub-domain region was found.
constexpr int64_t kEnoughHits = 100000;
constexpr int kMaterialLeeTarver = 46, kMaterialPowderBurn = 39;

// One sub-domain as the sampler sees it.
struct Region {
  bool found = false;      // a geometry, or the whole box (geometry 0)
  bool whole_box = false;  // geometry 0
  bool sharing = false;    // overlap flag 1
  // Points into the vector of queries owned by init_particle_domain_volumes_; stays null for
  // geometry 0, so whole_box must be tested before it is used.
  GeoQuery* query = nullptr;
  std::array<float, 3> lo{}, hi{};
};

// Points x = r lo + (1 - r) hi of n draws (three per point).
void draw_points(std::vector<double>& x, int64_t n, const double* lo, const double* hi) {
  // Kept between calls so that the block loops do not allocate each time. The draws come from one
  // sequential stream, so this function must be called outside the parallel regions.
  static thread_local std::vector<float> u;
  u.resize(static_cast<size_t>(3 * n));
  expr::draw_uniform_floats(u.data(), 3 * n);
  x.resize(static_cast<size_t>(3 * n));
  for (int64_t s = 0; s < n; ++s)
    for (int a = 0; a < 3; ++a) {
      const double r = u[static_cast<size_t>(3 * s + a)];
      x[static_cast<size_t>(3 * s + a)] = r * lo[a] + (1.0 - r) * hi[a];
    }
}

void set_flag(uint8_t& flag) {
  // Several threads may mark the same byte at once. They all store 1 and the flags are read only
  // after the parallel region has ended, so relaxed order is enough.
  std::atomic_ref<uint8_t>(flag).store(1, std::memory_order_relaxed);
}

}  // namespace

// Maps a point to its 1-based cell number, x running fastest, then y, then z. With nx = 4, ny = 3
// and axis cells (2, 3, 2) the result is 2 + 4*2 + 12*1 = 22.
int64_t SortGrid::cell_of(const DomainBox& box, const double* x) const {
  const int32_t n[3] = {nx, ny, nz};
  int64_t c[3];
  for (int a = 0; a < 3; ++a) {
    const double t = (x[a] - box.lo[a]) / (box.hi[a] - box.lo[a]) * n[a];
    // A point on the upper face would give n + 1 and is pulled back to n; one below the box goes
    // to cell 1. With box 0..10 and n = 5, x = 3 gives t = 1.5 and cell 2, while x = 10 gives 6,
    // cut to 5.
    c[a] = std::min<int64_t>(n[a], static_cast<int64_t>(std::max(t, 0.0)) + 1);
  }
  return c[0] + int64_t{nx} * (c[1] - 1) + int64_t{nx} * ny * (c[2] - 1);
}

// Works in two stages: one common sampling of all sub-domains, which settles overlaps, then a
// separate sampling of each small one within its own bounds. Both stages mark the occupied cells.
// Needs lists.id_geometry, codes, order and volumes filled or sized for n sub-domains beforehand.
void init_particle_domain_volumes_(ParticleWorkLists& lists, const DomainBox& box,
                                   const SortGrid& grid, int32_t n) {
  // Must come before the first draw, since both sampling stages continue the same random stream.
  seed_from_parameter();
  const int64_t v = grid.cells();
  lists.cells = v;
  lists.occupancy.assign(static_cast<size_t>(n * v), 0);
  std::vector<GeoQuery> queries;
  // The regions keep pointers into this vector, so it must not reallocate while it is filled; at
  // most n queries are added.
  queries.reserve(static_cast<size_t>(n));
  std::vector<Region> regions(static_cast<size_t>(n));
  std::array<float, 3> ulo{1e20f, 1e20f, 1e20f}, uhi{-1e20f, -1e20f, -1e20f};
  for (int32_t j = 0; j < n; ++j) {
    Region& r = regions[static_cast<size_t>(j)];
    const int32_t geometry = lists.id_geometry[static_cast<size_t>(2 * j + 1)];
    r.sharing = db_at(slot::ip_pdomain_isub, int64_t{kSubWords} * j + isub::kPerSite) == 1;
    for (int a = 0; a < 3; ++a) {
      r.lo[a] = static_cast<float>(box.lo[a]);
      r.hi[a] = static_cast<float>(box.hi[a]);
    }
    if (geometry == 0) {
      // Geometry 0 is the whole domain box.
      r.found = r.whole_box = true;
    } else {
      queries.emplace_back(geometry, 0);
      r.query = &queries.back();
      r.found = r.query->ok();
      if (r.found) get_geo_bounds_(r.query->record(), r.query->type(), r.lo, r.hi, 0);
    }
    // Void sub-domains do not widen the sampled region, but they still take part in the inside
    // tests and can own points.
    if (lists.codes[static_cast<size_t>(j)] == kVoidCode) continue;
    for (int a = 0; a < 3; ++a) {
      ulo[a] = std::min(ulo[a], r.lo[a]);
      uhi[a] = std::max(uhi[a], r.hi[a]);
    }
  }
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // Only void air: the whole box is sampled.
    const bool empty = !(ulo[a] <= uhi[a]);
    // The union of the bounds is clipped to the domain box, so no sample falls outside the grid
    // that cell_of numbers.
    lo[a] = empty ? box.lo[a] : std::max<double>(ulo[a], box.lo[a]);
    hi[a] = empty ? box.hi[a] : std::min<double>(uhi[a], box.hi[a]);
  }
  std::vector<int64_t> hits(static_cast<size_t>(n), 0);
  std::vector<uint8_t> overridden(static_cast<size_t>(n), 0);
  auto inside = [&](int32_t j, const double* x) {
    const Region& r = regions[static_cast<size_t>(j)];
    if (!r.found) return false;
    return r.whole_box || r.query->inside(x, 0.0);
  };
  std::vector<double> x;
  int64_t samples = 0;
  while (samples < kSampleCap) {
    const int64_t m = std::min(kBlock, kSampleCap - samples);
    draw_points(x, m, lo, hi);
    std::vector<int64_t> block_hits(static_cast<size_t>(n), 0);
#pragma omp parallel
    {
      std::vector<int64_t> local(static_cast<size_t>(n), 0);
      std::vector<int32_t> owners;
      owners.reserve(static_cast<size_t>(n));
#pragma omp for schedule(static)
      for (int64_t s = 0; s < m; ++s) {
        const double* p = &x[static_cast<size_t>(3 * s)];
        owners.clear();
        for (int32_t j = 0; j < n; ++j) {
          if (!inside(j, p)) continue;
          // Sub-domains are tested in list order, and one that does not share takes the point from
          // those before it. If 0 and 2 both contain the point, it counts for 2 alone when 2 is
          // not sharing, and for both when 2 is sharing.
          if (!regions[static_cast<size_t>(j)].sharing && !owners.empty()) {
            set_flag(overridden[static_cast<size_t>(owners.front())]);
            owners.clear();
          }
          owners.push_back(j);
        }
        if (owners.empty()) continue;
        const int64_t c = grid.cell_of(box, p);
        for (int32_t o : owners) {
          ++local[static_cast<size_t>(o)];
          // Occupancy holds one row of v cells per sub-domain, and cell numbers start at 1, hence
          // the - 1.
          set_flag(lists.occupancy[static_cast<size_t>(o * v + c - 1)]);
        }
      }
#pragma omp critical
      for (int32_t j = 0; j < n; ++j)
        block_hits[static_cast<size_t>(j)] += local[static_cast<size_t>(j)];
    }
    for (int32_t j = 0; j < n; ++j)
      hits[static_cast<size_t>(j)] += block_hits[static_cast<size_t>(j)];
    samples += m;
    if (samples % kBlock == 0) {
      // Starts at the sample cap, so when no region was found the loop ends after the first block.
      int64_t least = 10000000;
      for (int32_t j = 0; j < n; ++j)
        if (regions[static_cast<size_t>(j)].found)
          least = std::min(least, hits[static_cast<size_t>(j)]);
      if (least > kEnoughHits) break;
    }
  }
  const float ex = static_cast<float>(hi[0] - lo[0]), ey = static_cast<float>(hi[1] - lo[1]),
              ez = static_cast<float>(hi[2] - lo[2]);
  const double region_volume = static_cast<double>(ex) * ey * ez;
  // Volume is the hit fraction times the sampled region: 250000 hits in 1000000 samples of a
  // region of volume 8 give 2. At least one block has been drawn, so the divisor is not zero.
  for (int32_t j = 0; j < n; ++j)
    lists.volumes[static_cast<size_t>(j)] = static_cast<double>(hits[static_cast<size_t>(j)]) *
                                            region_volume / static_cast<double>(samples);
  // Local refinement of small sub-domains that nothing overrode.
  for (int32_t j = 0; j < n; ++j) {
    double& vj = lists.volumes[static_cast<size_t>(j)];
    // The refinement tests a sub-domain by itself, without the overlap rule, so an overridden one
    // would regain points that belong to a later sub-domain.
    if (overridden[static_cast<size_t>(j)] || vj > 0.01 * region_volume) continue;
    const Region& r = regions[static_cast<size_t>(j)];
    double blo[3], bhi[3];
    float extent[3];
    for (int a = 0; a < 3; ++a) {
      // A bound that is not a number falls back to the domain box on that side.
      blo[a] = std::isnan(r.lo[a]) ? box.lo[a] : std::max<double>(r.lo[a], box.lo[a]);
      bhi[a] = std::isnan(r.hi[a]) ? box.hi[a] : std::min<double>(r.hi[a], box.hi[a]);
      extent[a] = static_cast<float>(bhi[a] - blo[a]);
    }
    const double vb = static_cast<double>(extent[0] * extent[1] * extent[2]);
    const double q = vj / vb;
    // q is the share of its own bounds that the sub-domain fills, so 1000000 / q samples give
    // about a million hits: q = 0.5 asks for 2000000. Below 0.1, or when q is not a number, the
    // sample cap is used instead.
    const int64_t ns = std::isnan(q) || q < static_cast<double>(0.1f)
                           ? kSampleCap
                           : static_cast<int64_t>(std::lround(1000000.0 / q));
    // Reached when q is so large that the quotient rounds to 0, as with bounds of zero volume; the
    // hits of the first stage are kept.
    if (ns < 1) {
      vj = 0.0;
      continue;
    }
    int64_t count = 0;
    for (int64_t done = 0; done < ns;) {
      const int64_t m = std::min(kBlock, ns - done);
      draw_points(x, m, blo, bhi);
      int64_t block = 0;
#pragma omp parallel for schedule(static) reduction(+ : block)
      for (int64_t s = 0; s < m; ++s) {
        const double* p = &x[static_cast<size_t>(3 * s)];
        if (!inside(j, p)) continue;
        ++block;
        set_flag(lists.occupancy[static_cast<size_t>(j * v + grid.cell_of(box, p) - 1)]);
      }
      count += block;
      done += m;
    }
    // Replaces the first-stage count, so a small sub-domain that the common sampling missed is not
    // stopped below if its own sampling found it.
    hits[static_cast<size_t>(j)] = count;
    vj = static_cast<double>(count) * vb / static_cast<double>(ns);
  }
  for (int32_t j = 0; j < n; ++j)
    if (hits[static_cast<size_t>(j)] == 0) {
      const int32_t c = lists.order[static_cast<size_t>(j)];
      stop_subdomain(c, 2, 2, kMsgGeometryOutsideGlobalDomain);
    }
  // A sub-domain in more than half of the cells is taken to be in all.
  for (int32_t j = 0; j < n; ++j) {
    uint8_t* flags = &lists.occupancy[static_cast<size_t>(j * v)];
    const int64_t set = std::count(flags, flags + v, uint8_t{1});
    // Exactly half is not enough: with v = 10, five set cells stay as they are and six fill the
    // row.
    if (2 * set > v) std::fill(flags, flags + v, uint8_t{1});
  }
}

// A part without a material gets type 0, so only its real word 49 can then make it explosive.
bool part_is_explosive(int32_t k) {
  const int32_t m = part_mid_(k);
  const int32_t t = m >= 1 ? mat_type_(m) : 0;
  return part_real(k, 49) > 0.0 || t == kMaterialPowderBurn || t == kMaterialLeeTarver;
}

// Any pass but 3 adds the particle numbers of the converted parts to soil and he; pass 3 inserts
// their list entries and raises the group counters in g. The totals are added to, not reset, and
// lists.volumes needs n + 1 values.
void init_pdomain_part_count_(ParticleWorkLists& lists, int32_t n, int32_t& soil, int32_t& he,
                              std::array<int32_t, 5>& g, int32_t pass) {
  ig(1197) = 0;
  const int32_t parts = ig(kPartCount);
  double volume = 0.0;
  int64_t elements = 0;
  for (int32_t k = 1; k <= parts; ++k) {
    if (!(part_real(k, 121) > 0.0)) continue;
    ++ig(1197);
    int64_t own = 0;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
      for (int32_t e = 1; e <= ig(cls); ++e)
        if (element_pid_(e, cls) == k) {
          volume += element_volume_(e, cls);
          ++own;
        }
    // A part without solid elements is counted in ig(1197) but yields no particles and no entry.
    if (own == 0) continue;
    elements += own;
    const int32_t t = static_cast<int32_t>(std::lround(part_real(k, 121)));
    const bool explosive = part_is_explosive(k);
    if (pass != 3) {
      (explosive ? he : soil) += t;
      continue;
    }
    int32_t w = 0;
    // Explosive parts go behind the first three groups, soil parts behind all five. With g = {2,
    // 1, 0, 3, 0} an explosive part gets entry 4 and raises g[2]; a soil part after it gets entry
    // 8.
    if (explosive) {
      // The raised group counters already count the parts inserted before.
      w = g[0] + g[1] + g[2] + 1;
      ++g[2];
    } else {
      w = g[0] + g[1] + g[2] + g[3] + g[4] + 1;
      ++g[4];
    }
    // The later entries move one place up; the list holds an entry for every
    // command and converted part, so none drops out.
    const int64_t capacity = std::min(db_capacity(kPoolI, slot::ip_pdomain_ipart) / kListWords,
                                      db_capacity(kPoolC, slot::ip_pdomain_title) / kTitleChars);
    if (w > capacity) continue;
    // Runs from the top down so that each entry is copied before it is overwritten: with capacity
    // 6 and w = 4, entry 5 moves to 6, then 4 to 5.
    for (int64_t e = capacity - 1; e >= w; --e) {
      for (int32_t word = 1; word <= kListWords; ++word)
        db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * e + word) =
            db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (e - 1) + word);
      for (int32_t ch = 1; ch <= kTitleChars; ++ch)
        db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * e + ch) =
            db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * (e - 1) + ch);
    }
    // The part's own title and ID.
    std::array<char, kPartTitleWidth> title{}, adjusted{};
    get_part_title_(k, title);
    title_adjust_(title, adjusted, part_i2u_(k), kPartTitleWidth);
    // Reads kTitleChars characters from adjusted, so that constant must not exceed
    // kPartTitleWidth.
    for (int32_t ch = 1; ch <= kTitleChars; ++ch)
      db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * (w - 1) + ch) =
          adjusted[static_cast<size_t>(ch - 1)];
    auto entry = [&](int32_t word) -> int32_t& {
      return db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (w - 1) + word);
    };
    // The place still holds the words of the entry just moved up, so they are cleared before the
    // new ones are set.
    for (int32_t word = 1; word <= kListWords; ++word) entry(word) = 0;
    entry(ipart::kId) = part_i2u_(k);
    entry(ipart::kCode) = explosive ? kPartExplosiveCode : kPartSoilCode;
    // subdomain_range sums these numbers to find where each entry's particles begin, so an
    // inserted entry shifts the ranges of those after it.
    entry(ipart::kSlots) = t;
    entry(ipart::kFromPart) = 1;
  }
  if (elements > 0) {
    ig(kParticleErosion) = 1;
    // The mean element volume over the converted parts goes one place past the n sub-domain
    // volumes; the test above keeps the divisor from being zero.
    lists.volumes[static_cast<size_t>(n)] = volume / static_cast<float>(elements);
  }
}

double thermal_sigma(double molar_mass, double gas_constant, double temperature) {
  return 1.4494 * std::sqrt(gas_constant * temperature / molar_mass);
}

double thermal_component(double sigma, float u, float& scratch) {
  const float c = 1.0f - 2.0f * u;
  scratch = c;
  const int32_t d = std::max(1, static_cast<int32_t>(100.0f * std::fabs(c)));
  return sigma * kInverseErrorTable[static_cast<size_t>(d - 1)] * (c < 0.0f ? -1.0 : 1.0);
}

// Takes one new draw per component, in the order x, y, z; scratch is left with the c of the third.
void particle_domain_vdist_(double molar_mass, double gas_constant, double temperature,
                            std::span<double, 3> v, float& scratch) {
  const double sigma = thermal_sigma(molar_mass, gas_constant, temperature);
  for (int k = 0; k < 3; ++k)
    v[static_cast<size_t>(k)] = thermal_component(sigma, uniform_random_float_(), scratch);
}

}  // namespace pdomain
