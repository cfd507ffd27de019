// Energy balance of the model and its parts at ASCII output times: part sums
// over the elements, model totals, the balance over every subsystem's energy
// words, the damping history, and the rows of "part.out" and "energy.out".
//
// The element pass runs in parallel over fixed blocks of elements; each block
// sums its parts in element order and the blocks are added in block order,
// so the rows are the same for any thread count.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "cfd_entry.h"
#include "class_arrays.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "energy_balance.h"
#include "energy_internal.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_memory.h"
#include "loads_entry.h"
#include "mesh_access.h"
#include "model_tables.h"
#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"
#include "sph_entry.h"
#include "thermal_entry.h"
#include "time_integration.h"
#include "units.h"

namespace {

using namespace part_word;

constexpr int kPartWords = 1000;
constexpr int kRigidWords = 100;
// Words of a body's record written by the rigid update: kinetic energy,
// velocity (3) and centre (3) of the body at the time of the nodes.
constexpr int kRigidNodeTimeKinetic = 63;
constexpr int kRigidNodeTimeVelocity = 64;
constexpr int kRigidNodeTimeCentre = 67;
constexpr int kRebarWords = 100;
constexpr int kLinearSmsWords = 100;
constexpr int kClusterWords = 20;
constexpr int kEnergyUnit = 100;  // "energy.out"
constexpr int kPartUnit = 106;    // "part.out"
constexpr std::string_view kPartFormat = "(e13.6,i10,4e13.6,24e13.5,i10)";
constexpr std::string_view kEnergyFormat = "(e13.6,29e13.5)";
constexpr int kEnergyRowWords = 30;
// Elements per block of the element pass: fixed, so that the order of every
// sum is independent of the thread count.
constexpr int32_t kBlockElements = 512;

// Part words summed by the element pass (step 6), in accumulator order.
constexpr int kSummedWords[] = {10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 25, 26,
                                27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 80, 81, 82};
constexpr int kSummedCount = static_cast<int>(std::size(kSummedWords));
// Accumulator of a part word.
consteval int at(int word) {
  for (int k = 0; k < kSummedCount; ++k)
    if (kSummedWords[k] == word) return k;
  throw "not a summed part word";
}

// The record of a part: w[k] is word k.
struct PartRecord {
  double* first;
  double& operator[](int k) const { return first[k - 1]; }
};
PartRecord part_record(double* rdata, int32_t p) {
  return {rdata + static_cast<int64_t>(kPartWords) * (p - 1)};
}
double part_word_of(const double* rdata, int32_t p, int k) {
  return rdata[static_cast<int64_t>(kPartWords) * (p - 1) + k - 1];
}

float single(double x) {
  return static_cast<float>(x);
}

template <class T>
T* data_or_null(DbView<T> v) {
  return v.size() > 0 ? v.data() : nullptr;
}

// ---- Element pass ---------------------------------------------------------------------------

// One part's sums within a block.
struct PartSums {
  int32_t part;
  double elastic;
  double restored_elastic;  // of elements restored from a state, at the start only
  double eroded_internal;   // internal energy of the part's eroded elements
  double s[kSummedCount];
};
struct BlockSums {
  std::vector<PartSums> parts;
  double eroded_mass = 0.0;
};

// A run of elements of one class (solid class or shells).
struct Block {
  int32_t cls, first, last;
};

// The node velocities at the nodes' time, 3 per node (kept between
// evaluations, grown with the model).
std::vector<double>& node_velocities() {
  static std::vector<double> velocities;
  return velocities;
}

// Arrays the element pass reads.
struct PassData {
  const double* rdata;
  const double* velo;         // at the nodes' time
  const double* velo_before;  // of the half step before
  const double* coord;
  const double* speed2;  // kinetic measure per node (twice the energy per unit mass)
  const double* node_mass;
  const int32_t* roll_mark;
  const double* roll_energy;
  const int32_t* cluster_n2c;
  const double* cluster_data;
  const double* cluster_sf;
  const int32_t* jcon1;
  const int32_t* converted;  // the conversion marks of the nodes (null: none kept)
  bool rolling, clusters, selective, at_start;
  EnergyMaterials materials;
  EnergyClass classes[10];
};

// The entry of a part in a block: the last one used, or through the
// thread's part index (cleared again when the block ends).
class PartLookup {
 public:
  PartSums& entry(BlockSums& b, int32_t part) {
    if (!b.parts.empty() && b.parts.back().part == part) return b.parts.back();
    if (static_cast<int32_t>(index_.size()) <= part) index_.resize(part + 1, -1);
    int32_t& k = index_[part];
    if (k < 0) {
      k = static_cast<int32_t>(b.parts.size());
      PartSums s{};
      s.part = part;
      b.parts.push_back(s);
      touched_.push_back(part);
    }
    return b.parts[k];
  }
  void release() {
    for (int32_t p : touched_) index_[p] = -1;
    touched_.clear();
  }

 private:
  std::vector<int32_t> index_, touched_;
};

// Node sums of a living element without selective mass scaling (words 10-36).
void add_node_sums(const PassData& d, const int32_t* nodes, int32_t nn, const double* m1,
                   const double* m2, double* s) {
  for (int32_t j = 0; j < nn; ++j) {
    const int64_t n = nodes[j] - 1;
    if (n < 0) continue;
    const double* x = d.coord + 3 * n;
    const double* v = d.velo + 3 * n;
    const double m = m1[j] + m2[j];
    const double v2 = d.speed2[n];
    s[at(10)] += m1[j];
    s[at(11)] += m2[j];
    s[at(13)] += 0.5 * m1[j] * v2;
    s[at(14)] += 0.5 * m2[j] * v2;
    for (int i = 0; i < 3; ++i) {
      s[at(15) + i] += m1[j] * v[i];
      s[at(20) + i] += m * x[i];
      s[at(25) + i] += m * v[i];
    }
    s[at(28)] += m1[j] * (x[1] * v[2] - x[2] * v[1]);
    s[at(29)] += m1[j] * (x[2] * v[0] - x[0] * v[2]);
    s[at(30)] += m1[j] * (x[0] * v[1] - x[1] * v[0]);
    s[at(31)] += m1[j] * (x[1] * x[1] + x[2] * x[2]);
    s[at(32)] += m1[j] * (x[2] * x[2] + x[0] * x[0]);
    s[at(33)] += m1[j] * (x[0] * x[0] + x[1] * x[1]);
    s[at(34)] -= m1[j] * x[0] * x[1];
    s[at(35)] -= m1[j] * x[1] * x[2];
    s[at(36)] -= m1[j] * x[2] * x[0];
  }
}

// The coupling matrix A of a solid element under selective mass scaling
// (n x n, column by column): diag(row sums of B) - B in single precision, B
// the element's selective-mass terms, so every row sums to zero; constrained
// nodes keep no couplings.
void coupling_matrix(const PassData& d, int32_t e, int32_t cls, const int32_t* nodes, int32_t nn,
                     float* a) {
  constexpr int64_t kLd = kMaxElementNodes;
  static thread_local std::vector<float> ke(kLd * kLd);
  int32_t matrix_nodes[kMaxElementNodes];
  sms_element_terms_(e, cls, sms_factor_(e, cls), 1.0, 0.0, matrix_nodes, ke);
  for (int32_t i = 0; i < nn; ++i) {
    float row = 0.0f;
    for (int32_t k = 0; k < nn; ++k) row += ke[i + kLd * k];
    for (int32_t k = 0; k < nn; ++k) a[i + nn * k] = (i == k ? row : 0.0f) - ke[i + kLd * k];
  }
  for (int32_t i = 0; i < nn; ++i) {
    const int64_t n = nodes[i] - 1;
    if (n < 0 || d.jcon1[2 * n] >= d.jcon1[2 * n + 2]) continue;
    for (int32_t j = 0; j < nn; ++j)
      if (j != i) a[i + nn * j] = a[j + nn * i] = 0.0f;
  }
}

// Node sums with selective mass scaling: the non-physical kinetic energy is
// 1/2 P.v with the nodal momenta P = m1 v + A v of a solid element, each
// part measured as the physical energy is: v(n-1/2).M.v(n+1/2), which is
// v.A.v - w.A.w with w = v - v(n-1/2), half the change over the step; and
// 1/2 (m1 + m2) |v|^2 for a shell (a == nullptr). No angular momentum or
// inertia.
void add_selective_sums(const PassData& d, const int32_t* nodes, int32_t nn, const double* m1,
                        const double* m2, const float* a, double* s) {
  for (int32_t i = 0; i < nn; ++i) {
    const int64_t n = nodes[i] - 1;
    if (n < 0) continue;
    const double* v = d.velo + 3 * n;
    const double* x = d.coord + 3 * n;
    const double m = m1[i] + m2[i];
    if (a != nullptr) {
      const double* vb = d.velo_before + 3 * n;
      double p[3] = {0.0, 0.0, 0.0}, q[3] = {0.0, 0.0, 0.0};
      for (int32_t j = 0; j < nn; ++j) {
        if (nodes[j] < 1) continue;
        const double* vj = d.velo + 3 * (nodes[j] - 1);
        const double* vbj = d.velo_before + 3 * (nodes[j] - 1);
        const double aij = a[i + nn * j];
        for (int c = 0; c < 3; ++c) {
          p[c] += aij * vj[c];
          q[c] += aij * (vj[c] - vbj[c]);
        }
      }
      double coupling = 0.0;
      for (int c = 0; c < 3; ++c) coupling += p[c] * v[c] - q[c] * (v[c] - vb[c]);
      s[at(14)] += 0.5 * (m1[i] * d.speed2[n] + coupling);
    } else {
      s[at(14)] += 0.5 * m * d.speed2[n];
    }
    s[at(10)] += m1[i];
    s[at(11)] += m2[i];
    s[at(13)] += 0.5 * m1[i] * d.speed2[n];
    for (int c = 0; c < 3; ++c) {
      s[at(15) + c] += m1[i] * v[c];
      s[at(20) + c] += m * x[c];
      s[at(25) + c] += m * v[c];
    }
  }
}

// Step 6a.1: nodes under rolling mass scaling carry their non-physical
// kinetic energy and added mass in the part, not in the node sums.
void rolling_shares(const PassData& d, const int32_t* nodes, int32_t nn, const double* m1,
                    double* m2, double* s) {
  for (int32_t j = 0; j < nn; ++j) {
    const int64_t n = nodes[j] - 1;
    if (n < 0 || d.roll_mark[n] == 0) continue;
    s[at(11)] += m2[j];
    m2[j] = 0.0;
    if (d.node_mass[n] != 0.0) s[at(14)] += m1[j] / d.node_mass[n] * d.roll_energy[n];
  }
}

// Step 6a.3: kinetic energy of the nodes relative to their cluster's motion.
void cluster_shares(const PassData& d, const int32_t* nodes, int32_t nn, const double* m1,
                    const double* m2, double* s) {
  for (int32_t j = 0; j < nn; ++j) {
    const int64_t n = nodes[j] - 1;
    if (n < 0) continue;
    const int32_t cluster = d.cluster_n2c[n];
    if (cluster == 0) continue;
    const double* record = d.cluster_data + static_cast<int64_t>(kClusterWords) * (cluster - 1);
    const int64_t command = static_cast<int64_t>(record[0]);
    const double* v = d.velo + 3 * n;
    double u2 = 0.0;
    for (int c = 0; c < 3; ++c) u2 += (v[c] - record[5 + c]) * (v[c] - record[5 + c]);
    s[at(14)] += 0.5 * d.cluster_sf[command - 1] * (m1[j] + m2[j]) * u2;
  }
}

// Current volume of an element: the sum of its point volumes (solids), the
// shell's volume otherwise.
double volume_of(const PassData& d, int32_t cls, int32_t e) {
  if (!is_solid_class(cls)) return element_volume_(e, cls);
  const EnergyClass& a = d.classes[cls];
  const double* v = a.volume + static_cast<int64_t>(a.nip) * (e - 1);
  double sum = 0.0;
  for (int32_t k = 0; k < a.nip; ++k) sum += v[k];
  return sum;
}

// The internal energy of an element: the sum over its points.
double element_internal_energy(const EnergyClass& a, int32_t e) {
  if (a.eint == nullptr) return 0.0;
  const float* q = a.eint + static_cast<int64_t>(a.nip) * (e - 1);
  double sum = 0.0;
  for (int32_t k = 0; k < a.nip; ++k) sum += static_cast<double>(q[k]);
  return sum;
}

// Sums of one element of a solid class or of a shell into the block.
void element_sums(const PassData& d, int32_t cls, int32_t e, BlockSums& out, PartLookup& lookup) {
  int32_t nodes[kMaxElementNodes];
  // element_node_mass_ fills the shares of every node of the class.
  double m1[kMaxElementNodes], m2[kMaxElementNodes];
  const int32_t nn = element_nodes_(e, cls, nodes);
  element_node_mass_(e, cls, m1, m2);
  const bool solid = is_solid_class(cls);
  const int32_t part = solid ? d.classes[cls].pid[e - 1] : element_pid_(e, cls);
  if (part < 1) return;
  // Failed: any non-zero failure value, as in the element stages.
  const bool failed = solid && d.classes[cls].fail[e - 1] != 0;
  PartSums& sums = lookup.entry(out, part);
  double* s = sums.s;
  if (solid && !failed) {
    const double elastic = element_elastic_energy(d.classes[cls], d.materials, e);
    sums.elastic += elastic;
    if (d.at_start && get_element_restart_(e, cls) != 0) sums.restored_elastic += elastic;
  }
  if (!d.selective && solid && d.rolling) rolling_shares(d, nodes, nn, m1, m2, s);
  if (failed) {
    // An element turned into particles handed its share on every node to
    // the particles; an eroded element of such a part that was not turned
    // (its pool full, no candidate, held particles set free) keeps its own,
    // also on the nodes it shares with converted elements. Under selective
    // mass scaling too: erosion took the element's coupling terms out of the
    // mass matrix, so its nodes' shares carry only their physical mass, and
    // leaving them out would drop their kinetic energy from the balance.
    const bool converts = std::lround(part_word_of(d.rdata, part, kErodesToParticles)) != 0;
    if (converts && (d.converted == nullptr || element_converted_(e, cls))) return;
    if (solid) sums.eroded_internal += element_internal_energy(d.classes[cls], e);
    for (int32_t j = 0; j < nn; ++j) {
      const int64_t n = nodes[j] - 1;
      if (n < 0) continue;
      out.eroded_mass += m1[j];
      s[at(19)] += 0.5 * m1[j] * d.speed2[n];
      for (int c = 0; c < 3; ++c) s[at(80) + c] += m1[j] * d.velo[3 * n + c];
    }
    return;
  }
  if (d.selective) {
    float a[kMaxElementNodes * kMaxElementNodes];
    if (solid) coupling_matrix(d, e, cls, nodes, nn, a);
    add_selective_sums(d, nodes, nn, m1, m2, solid ? a : nullptr, s);
    s[at(23)] += volume_of(d, cls, e);
    return;
  }
  if (solid && d.clusters) cluster_shares(d, nodes, nn, m1, m2, s);
  add_node_sums(d, nodes, nn, m1, m2, s);
  s[at(23)] += volume_of(d, cls, e);
}

// The blocks of every solid class in class order, then the shells.
const std::vector<Block>& element_blocks() {
  static std::vector<Block> blocks;
  blocks.clear();
  auto add = [](int32_t cls, int32_t count) {
    for (int32_t first = 1; first <= count; first += kBlockElements)
      blocks.push_back({cls, first, std::min(count, first + kBlockElements - 1)});
  };
  for (int32_t c = 1; c <= kSolidClassCount; ++c) add(c, solid_element_count(c));
  add(kShell, ig(kShellCount));
  return blocks;
}

PassData pass_data(double* rdata) {
  PassData d{};
  d.rdata = rdata;
  d.velo = node_velocities().data();
  d.velo_before = data_or_null(db_view(slot::ip_node_velo));
  d.coord = data_or_null(db_view(slot::ip_node_coord));
  d.speed2 = data_or_null(db_view(slot::ip_scratch_2));
  d.node_mass = data_or_null(db_view(slot::ip_node_mass));
  d.converted = db_capacity(kPoolI, slot::ip_perode_node) >= ig(kNodeCount)
                    ? data_or_null(db_view(slot::ip_perode_node))
                    : nullptr;
  d.selective = ig(kSelectiveMassScaling) == 1;
  d.rolling = ig(kSmsRollingCount) > 0;
  d.clusters = ig(kMassScalingClusterCount) != 0;
  if (d.rolling) {
    d.roll_mark = db_view(slot::ip_sms_roll_mark).data();
    d.roll_energy = db_view(slot::ip_sms_roll_energy).data();
  }
  if (d.clusters) {
    d.cluster_n2c = db_view(slot::ip_sms_cluster_n2c).data();
    d.cluster_data = db_view(slot::ip_sms_cluster_data).data();
    d.cluster_sf = db_view(slot::ip_sms_cluster_sf).data();
  }
  if (d.selective) d.jcon1 = db_view(slot::ip_jcon1).data();
  d.at_start = rg(kCurrentTime) == rg(kStartTime);
  d.materials = energy_materials();
  for (int32_t c = 1; c <= kSolidClassCount; ++c) d.classes[c] = energy_class(c);
  return d;
}

// Per part, the elastic energy at the start of the elements restored from a
// state: their restored internal energy holds it already, so it is no start
// elastic energy of the part (which the plastic work would count again).
std::vector<double>& restored_elastic() {
  static std::vector<double> energy;
  return energy;
}

// Fields 6-8 of a rebar part's row: the momentum of its nodes.
constexpr int kRebarPartMomentum = 6;

// An eroded element takes its internal energy with it into the eroded
// column: it leaves the part's internal energy once (the part keeps what it
// has moved so far). The balance keeps it; the elastic and plastic columns
// lose what the element held.
void book_eroded_energies(double* rdata, const std::vector<BlockSums>& results, int64_t nb) {
  const int32_t parts = ig(kPartCount);
  std::vector<double> eroded(static_cast<size_t>(parts) + 1, 0.0);
  for (int64_t b = 0; b < nb; ++b)
    for (const PartSums& p : results[b].parts) eroded[static_cast<size_t>(p.part)] += p.eroded_internal;
  for (int32_t p = 1; p <= parts; ++p) {
    const PartRecord w = part_record(rdata, p);
    const double moved = eroded[static_cast<size_t>(p)] - w[kErodedInternal];
    w[kInternalEnergy] -= moved;
    w[kErodedInternal] = eroded[static_cast<size_t>(p)];
    w[kErodedKinetic] += w[kErodedInternal];
  }
}

// The glue and spot-weld masses sit on the nodes of the faces they join,
// beside the elements' masses: each share counts in its face's part as the
// element shares do, so that the parts' masses, momenta and kinetic energies
// hold the whole nodal mass.
void connector_mass_sums(const PassData& d, double* rdata) {
  if (ig(kSpotWeldCount) <= 0 && ig(kGlueLineCount) <= 0 && ig(kGlueSurfaceCount) <= 0) return;
  static std::vector<NodeMassShare> shares;
  connector_node_masses_(shares);
  static PartLookup lookup;
  BlockSums sums;
  const double zero = 0.0;
  for (const NodeMassShare& share : shares) {
    if (share.part < 1) continue;
    add_node_sums(d, &share.node, 1, &share.mass, &zero, lookup.entry(sums, share.part).s);
  }
  lookup.release();
  for (const PartSums& p : sums.parts) {
    const PartRecord w = part_record(rdata, p.part);
    for (int k = 0; k < kSummedCount; ++k) w[kSummedWords[k]] += p.s[k];
  }
}

// Steps 4 to 6: elastic energy, rebar and the element sums into the part
// records.
void element_pass(double* rdata) {
  const PassData d = pass_data(rdata);
  const std::vector<Block>& blocks = element_blocks();
  static std::vector<BlockSums> results;
  if (results.size() < blocks.size()) results.resize(blocks.size());
  const int64_t nb = static_cast<int64_t>(blocks.size());
  // Curves of the material formulas are evaluated on one thread.
  const bool parallel = nb > 1 && !elastic_energy_uses_curves(d.materials);
#pragma omp parallel if (parallel)
  {
    static thread_local PartLookup lookup;
#pragma omp for schedule(dynamic, 1)
    for (int64_t b = 0; b < nb; ++b) {
      BlockSums& out = results[b];
      out.parts.clear();
      out.eroded_mass = 0.0;
      for (int32_t e = blocks[b].first; e <= blocks[b].last; ++e)
        element_sums(d, blocks[b].cls, e, out, lookup);
      lookup.release();
    }
  }
  // Step 4: elastic energy.
  if (d.at_start) restored_elastic().assign(static_cast<size_t>(ig(kPartCount)) + 1, 0.0);
  for (int64_t b = 0; b < nb; ++b)
    for (const PartSums& p : results[b].parts) {
      part_record(rdata, p.part)[kElasticEnergy] += p.elastic;
      if (d.at_start) restored_elastic()[static_cast<size_t>(p.part)] += p.restored_elastic;
    }
  // Step 5: rebar. The first definition of a part sets its internal energy,
  // later ones add theirs.
  const int32_t rebars = ig(kRebarGroupCount);
  if (rebars > 0 && d.at_start) rebar_start_kinetic_energy_();
  if (rebars > 0) {
    std::vector<char> assigned(ig(kPartCount) + 1, 0);
    for (int32_t k = 1; k <= rebars; ++k) {
      const int32_t p =
          part_u2i_(db_at(slot::ip_rebar_iglob, int64_t{kRebarWords} * (k - 1) + 1), 0);
      if (p < 1) continue;
      const double* r = &db_at(slot::ip_rebar_rglob, int64_t{kRebarWords} * (k - 1) + 1);
      const PartRecord w = part_record(rdata, p);
      w[kPhysicalMass] += r[0];
      w[kInternalEnergy] = (assigned[p] ? w[kInternalEnergy] : 0.0) + r[2] + r[3];
      assigned[p] = 1;
      w[kKineticEnergy] += r[1];
      w[kElasticEnergy] += r[2];
      // The bars' momentum, in the sums that give the part's velocity and
      // momentum.
      for (int c = 0; c < 3; ++c) {
        w[kVelocity + c] += r[kRebarPartMomentum - 1 + c];
        w[kMomentum + c] += r[kRebarPartMomentum - 1 + c];
      }
    }
  }
  // Step 6.
  rg(kErodedMass) = 0.0;
  for (int64_t b = 0; b < nb; ++b) {
    for (const PartSums& p : results[b].parts) {
      const PartRecord w = part_record(rdata, p.part);
      for (int k = 0; k < kSummedCount; ++k) w[kSummedWords[k]] += p.s[k];
    }
    rg(kErodedMass) += results[b].eroded_mass;
  }
  book_eroded_energies(rdata, results, nb);
  connector_mass_sums(d, rdata);
}

// ---- Part values and rows --------------------------------------------------------------------

// Step 7: velocity, centre of gravity and spin of every part.
void part_derived_values(double* rdata) {
  const bool selective = ig(kSelectiveMassScaling) == 1;
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    const PartRecord w = part_record(rdata, p);
    const double m1 = w[kPhysicalMass], m2 = w[kAddedMass];
    if (m1 != 0.0) {
      for (int i = 0; i < 3; ++i) w[kVelocity + i] /= m1, w[kCentre + i] /= m1 + m2;
    }
    if (selective) {
      if (m1 != 0.0) w[kNonPhysicalKinetic] -= w[kKineticEnergy];
      continue;
    }
    const double c[3] = {w[kCentre], w[kCentre + 1], w[kCentre + 2]};
    const double v[3] = {w[kVelocity], w[kVelocity + 1], w[kVelocity + 2]};
    double ic[9];
    ic[0] = w[31] - m1 * (c[1] * c[1] + c[2] * c[2]);
    ic[4] = w[32] - m1 * (c[2] * c[2] + c[0] * c[0]);
    ic[8] = w[33] - m1 * (c[0] * c[0] + c[1] * c[1]);
    ic[1] = ic[3] = w[34] + m1 * c[0] * c[1];
    ic[5] = ic[7] = w[35] + m1 * c[1] * c[2];
    ic[2] = ic[6] = w[36] + m1 * c[2] * c[0];
    if (ic[0] == 0.0) continue;
    double cv[3];
    cross_(c, v, cv);
    double l[3];
    for (int i = 0; i < 3; ++i) l[i] = w[kAngularMomentum + i] - m1 * cv[i];
    double inverse[9], det;
    inv_3x3_(ic, inverse, det);
    for (int i = 0; i < 3; ++i)
      w[kSpin + i] = inverse[i] * l[0] + inverse[i + 3] * l[1] + inverse[i + 6] * l[2];
  }
}

// Whether rigid body k replaces its part's sums: when an inertia command
// gave its mass, and when element-free components of its part carry mass
// that no element's nodes hold (a part of such components alone has no
// element sums at all), so that its kinetic energy and momentum are the
// body's whole ones.
bool body_reported(int32_t k) {
  if (db_at(slot::ip_rigid_rdata, int64_t{kRigidWords} * (k - 1) + 60) != 0.0) return true;
  const int32_t master = db_at(slot::ip_rigid_pid, k);
  if (master <= 0) return false;
  for (int32_t e = 1; e <= ig(kElementFreeComponentCount); ++e)
    if (db_at(slot::ip_efc_idata, 100LL * (e - 1) + 2) == master &&
        db_at(slot::ip_efc_rdata, 100LL * (e - 1) + 21) > 0.0)
      return true;
  return false;
}

// Step 8: rigid bodies to be reported replace their part's sums.
void rigid_body_values(double* rdata) {
  // The master part reports the whole body: the parts merged into it give
  // up their mass, momentum and kinetic energy, which it holds (they keep
  // their rows).
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    const int32_t master = static_cast<int32_t>(std::lround(part_word_of(rdata, p, 61)));
    if (master <= 0 || master == p) continue;
    bool reported = false;
    for (int32_t k = 1; k <= ig(kRigidBodyCount) && !reported; ++k)
      reported = db_at(slot::ip_rigid_pid, k) == master && body_reported(k);
    if (!reported) continue;
    const PartRecord w = part_record(rdata, p);
    if (std::isnan(w[kLargestMass]) || w[kPhysicalMass] > w[kLargestMass])
      w[kLargestMass] = w[kPhysicalMass];
    w[kPhysicalMass] = 0.0;
    w[kKineticEnergy] = 0.0;
    w[kNonPhysicalKinetic] = 0.0;
    for (int i = 0; i < 3; ++i) w[kVelocity + i] = w[kMomentum + i] = 0.0;
  }
  for (int32_t k = 1; k <= ig(kRigidBodyCount); ++k) {
    // r[j - 1] is entry j of the body's record.
    const double* r = &db_at(slot::ip_rigid_rdata, int64_t{kRigidWords} * (k - 1) + 1);
    if (!body_reported(k)) continue;
    const int32_t p = db_at(slot::ip_rigid_pid, k);
    const PartRecord w = part_record(rdata, p);
    // The update leaves the body's motion at the nodes' time (the time of
    // the deformable parts' sums): kinetic energy, velocity and position of
    // the centre of gravity.
    const double m = r[0];
    const double* v = r + kRigidNodeTimeVelocity - 1;
    w[kKineticEnergy] = r[kRigidNodeTimeKinetic - 1];
    w[kPhysicalMass] = m;
    for (int i = 0; i < 3; ++i) {
      w[kVelocity + i] = v[i];
      w[kMomentum + i] = m * v[i];
      w[kCentre + i] = r[kRigidNodeTimeCentre - 1 + i];
    }
  }
}

// Model sums of step 9.
struct Totals {
  double mass = 0, internal = 0, kinetic = 0, nonphysical = 0, volume = 0, added = 0;
  double momentum_v[3] = {}, eroded_kinetic = 0, elastic = 0, thermal = 0, start_elastic = 0;
  double start_chemical = 0, chemical = 0, eroded_momentum[3] = {}, crack = 0, chemical2 = 0;
  double moment[3] = {}, momentum[3] = {};
  double max_level = 0.0, min_step = 1.0e20;
  int64_t min_step_id = 0;
  bool any_part = false;
};

void write_part_row(const PartRecord& w, int32_t part_id, double internal_work, double t) {
  const float pct = single(w[kAddedMass] / std::max(w[kPhysicalMass], 1.0e-20)) * 100.0f;
  fwrite_unit(kPartUnit, kPartFormat,
              {t,
               part_id,
               w[kVolume],
               w[kPhysicalMass],
               w[kAddedMass],
               pct,
               single(w[kKineticEnergy]),
               single(w[kNonPhysicalKinetic]),
               single(w[kErodedKinetic]),
               single(w[kElasticEnergy]),
               single(internal_work),
               single(w[kThermalEnergy]),
               single(w[kVelocity]),
               single(w[kVelocity + 1]),
               single(w[kVelocity + 2]),
               single(w[kMomentum]),
               single(w[kMomentum + 1]),
               single(w[kMomentum + 2]),
               single(w[kErodedMomentum]),
               single(w[kErodedMomentum + 1]),
               single(w[kErodedMomentum + 2]),
               w[kCentre],
               w[kCentre + 1],
               w[kCentre + 2],
               w[kSpin],
               w[kSpin + 1],
               w[kSpin + 2],
               w[kCrackArea],
               w[kMassScalingLevel],
               w[kSmallestStep],
               std::lround(w[kSmallestStepElement])});
}

// Step 9: totals over the parts that ever had mass, their rows, and the
// per-evaluation words.
Totals part_totals(double* rdata, int32_t write_rows) {
  Totals s;
  rg(kTotalInternalEnergy) = rg(kTotalKineticEnergy) = rg(kTotalPhysicalKinetic) = 0.0;
  if (ig(kPowderBurnPresent) == 1) s.chemical = db_at(slot::ip_sburn_rdata, 2);
  const double t = rg(kCurrentTime);
  const bool at_start = t == rg(kStartTime);
  const int32_t dummy_material = ig(kMaterialCount) + 1;
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    if (part_mid_(p) == dummy_material) continue;
    const PartRecord w = part_record(rdata, p);
    const double m1 = w[kPhysicalMass], m2 = w[kAddedMass];
    if (at_start) w[kStartChemical] = w[kChemical];
    if (std::isnan(w[kLargestMass]) || m1 > w[kLargestMass]) w[kLargestMass] = m1;
    if (w[kLargestMass] == 0.0) continue;
    s.any_part = true;
    const double internal = w[kInternalEnergy] + w[kStartChemical] - w[kChemical];
    if (at_start) {
      const std::vector<double>& restored = restored_elastic();
      w[kStartElasticEnergy] =
          w[kElasticEnergy] - (static_cast<size_t>(p) < restored.size() ? restored[p] : 0.0);
    }
    const double e0 = w[kStartElasticEnergy];
    s.mass += m1;
    s.internal += internal;
    s.kinetic += w[kKineticEnergy];
    s.nonphysical += w[kNonPhysicalKinetic];
    s.volume += w[kVolume];
    s.added += m2;
    s.eroded_kinetic += w[kErodedKinetic];
    s.elastic += w[kElasticEnergy];
    s.thermal += w[kThermalEnergy];
    s.start_elastic += e0;
    s.start_chemical += w[kStartChemical];
    s.chemical += w[kChemical];
    s.crack += w[kCrackArea];
    s.chemical2 += w[kChemical2];
    for (int i = 0; i < 3; ++i) {
      s.momentum_v[i] += m1 * w[kVelocity + i];
      s.eroded_momentum[i] += w[kErodedMomentum + i];
      s.moment[i] += (m1 + m2) * w[kCentre + i];
      s.momentum[i] += w[kMomentum + i];
    }
    if (write_rows == 1) {
      if (w[kSmallestStepElement] == 0.0) w[kSmallestStep] = 0.0;
      write_part_row(w, db_at(slot::ip_part_i2u, p),
                     internal - w[kElasticEnergy] + e0 + w[kChemical2], t);
    }
    if (w[kMassScalingLevel] > s.max_level) s.max_level = w[kMassScalingLevel];
    if (w[kSmallestStep] < s.min_step && w[kSmallestStep] > 0.0) {
      s.min_step = w[kSmallestStep];
      s.min_step_id = std::lround(w[kSmallestStepElement]);
    }
    w[kMassScalingLevel] = 0.0;
    w[kMassScalingElement] = 0.0;
    rg(kTotalInternalEnergy) += w[kInternalEnergy];
    rg(kTotalKineticEnergy) += w[kKineticEnergy] + w[kNonPhysicalKinetic];
    rg(kTotalPhysicalKinetic) += w[kKineticEnergy];
  }
  return s;
}

// Step 10: kinetic energy of the mass that contacts add to nodes.
double contact_mass_energy() {
  const int32_t contacts = ig(kContactCount);
  const int64_t nodes = ig(kNodeCount);
  if (contacts <= 0 || nodes == 0) return 0.0;
  const float* added = db_view(slot::ip_csup_addmass).data();
  const double* speed2 = db_view(slot::ip_scratch_2).data();
  double energy = 0.0;
  for (int32_t c = 0; c < contacts; ++c)
    for (int64_t n = 0; n < nodes; ++n)
      energy += 0.5 * static_cast<double>(added[n * contacts + c]) * speed2[n];
  return energy;
}

void write_all_parts_row(const Totals& s, double t) {
  const double m_tot = s.mass + rg(kAddedMassTotal);
  double velocity[3], centre[3];
  for (int i = 0; i < 3; ++i) {
    const double p = s.momentum_v[i] + rg(kAddedMassMomentumFirst + i);
    const double moment = s.moment[i] + rg(kAddedMassMomentFirst + i);
    velocity[i] = m_tot > 0.0 ? p / m_tot : p;
    centre[i] = m_tot > 0.0 ? moment / (m_tot + s.added) : moment;
  }
  const float pct = single(s.added / std::max(m_tot, 1.0e-20)) * 100.0f;
  const double work = s.internal - s.elastic + s.start_elastic + s.chemical2;
  const bool found = s.min_step_id != 0;
  fwrite_unit(kPartUnit, kPartFormat,
              {t,
               0,
               s.volume,
               m_tot,
               s.added,
               pct,
               s.kinetic,
               s.nonphysical,
               single(s.eroded_kinetic + rg(kAddedMassKinetic)),
               single(s.elastic),
               (work > 0.0 ? work : 0.0) + rg(kRebarEnergyFirst),
               s.thermal,
               single(velocity[0]),
               single(velocity[1]),
               single(velocity[2]),
               single(s.momentum[0]),
               single(s.momentum[1]),
               single(s.momentum[2]),
               single(s.eroded_momentum[0]),
               single(s.eroded_momentum[1]),
               single(s.eroded_momentum[2]),
               centre[0],
               centre[1],
               centre[2],
               0.0,
               0.0,
               0.0,
               s.crack,
               s.max_level,
               found ? s.min_step : 0.0,
               s.min_step_id});
}

double w(int word) {
  return rg(word);
}

// Step 12: the energy balance over every subsystem's energy words; the energy
// that changes of the time step gave the motion (a new step, mass scaling's
// added mass on moving nodes), the rebar slip springs' start loads and the
// energy on its way into the gas (cell buffers, burnt powder waiting on its
// faces) count here alone, in no column of the rows.
// The particle domain's contact and wall losses ("Wcont") are dissipated
// energy like the soil's contact damping.
double balance(const Totals& s, double contact_energy, double s3, double s4, double gas_buffered) {
  double b = w(kTotalInternalEnergy) + w(kParticleEnergyFirst + 1) + w(kRigidKineticEnergy) +
             w(kParticleEnergyFirst) + w(kFractureEnergyTotal) + w(kTotalKineticEnergy) +
             contact_energy + s.eroded_kinetic + w(kAddedMassKinetic) +
             w(kParticleEnergyFirst + 2) + w(kDampingEnergy) + w(kSpringEnergyFirst) +
             w(kSpringEnergyFirst + 1) + w(kSpringEnergyFirst + 2) + w(kContactEnergyFirst) +
             w(kContactEnergyFirst + 1) + w(kContactDampingEnergy) + w(kJointEnergyFirst) +
             w(kJointEnergyFirst + 1) + w(kPointConnectorEnergy) + w(kSoilDampingEnergy) +
             w(kSoilFrictionEnergy) + w(kRebarEnergyFirst) + s3 + s4 + w(kGlueEnergyFirst) +
             w(kGlueEnergyFirst + 1) + w(kSpotWeldEnergyFirst) + w(kSpotWeldEnergyFirst + 1) -
             w(kExternalWork) + s.chemical + s.chemical2 + w(kDamperEnergyFirst) +
             w(kDamperEnergyFirst + 1) + w(kCfdEnergyFirst) + w(kCfdEnergyFirst + 1) +
             w(kCfdEnergyFirst + 2) + w(kCfdEnergyFirst + 3) + w(kFrequencyCutoffKinetic) -
             w(kStepChangeEnergy) + w(kCohesiveWorkExcess) + w(pdomain::kParticleEnergyAccount) +
             w(pdomain::kParticleContactElastic);
  b -= w(kRebarBondStartEnergy);
  if (ig(kPowderBurnPresent) == 1) b += w(kUnburnedChemicalEnergy);
  if (ig(kCfdOn) == 1) b += gas_buffered;
  return b;
}

// Two-point histories with running maxima of the total elastic energy and
// the external work, read by the damping model.
void damping_history(double elastic) {
  if (ig(kDampingOn) <= 0) return;
  double* h = &rg(kDampingHistoryFirst);
  auto running_max = [](double old, double value) {
    return std::isnan(old) || value > old ? value : old;
  };
  h[0] = h[1];
  h[1] = elastic;
  h[2] = running_max(h[2], elastic);
  h[3] = h[4];
  h[4] = w(kExternalWork);
  h[5] = running_max(h[5], w(kExternalWork));
}

using EnergyRow = std::array<double, kEnergyRowWords>;

// The values of one "energy.out" row, the balance last.
EnergyRow energy_row(const Totals& s, double contact_energy, double s3, double s4, double b) {
  const double plastic = w(kTotalInternalEnergy) - s.elastic + s.start_elastic +
                         w(kSpringEnergyFirst + 2) + w(kRebarEnergyFirst) + s.chemical2 +
                         static_cast<double>(single(s.start_chemical)) -
                         static_cast<double>(single(s.chemical));
  return {w(kCurrentTime),
          s.elastic + w(kSpringEnergyFirst) + w(kGlueEnergyFirst) - w(kSphViscosityEnergy) +
              w(kSpotWeldEnergyFirst),
          plastic,
          single(s.thermal),
          single(s.chemical),
          w(kFractureEnergyTotal) + w(kGlueEnergyFirst + 1),
          w(kRigidKineticEnergy),
          w(kTotalPhysicalKinetic) + w(kSpringEnergyFirst + 1),
          s3 + w(kTotalKineticEnergy) + w(kFrequencyCutoffKinetic) - w(kTotalPhysicalKinetic),
          contact_energy,
          s.eroded_kinetic + w(kAddedMassKinetic),
          w(kExternalWork),
          w(kExternalThermalWork),
          s4 + w(kDampingEnergy),
          w(kContactEnergyFirst) + w(pdomain::kParticleContactElastic),
          w(kContactEnergyFirst + 1) + w(kSoilFrictionEnergy),
          w(kContactDampingEnergy) + w(kSoilDampingEnergy) + w(pdomain::kParticleEnergyAccount),
          w(kParticleEnergyFirst + 1),
          w(kParticleEnergyFirst),
          w(kUnburnedChemicalEnergy),
          w(kParticleEnergyFirst + 2),
          w(kSphViscosityEnergy),
          w(kJointEnergyFirst) + w(kDamperEnergyFirst),
          w(kJointEnergyFirst + 1) + w(kDamperEnergyFirst + 1),
          w(kPointConnectorEnergy) + w(kSpotWeldEnergyFirst + 1),
          w(kCfdEnergyFirst),
          w(kCfdEnergyFirst + 1),
          w(kCfdEnergyFirst + 2),
          w(kCfdEnergyFirst + 3),
          b};
}

template <size_t... K>
void write_energy_row(const EnergyRow& row, std::index_sequence<K...>) {
  fwrite_unit(kEnergyUnit, kEnergyFormat, {FortItem(row[K])...});
}

// Kinetic (deformable and rigid) and internal energy, the energy the
// particles hold and the unburned energy of powder grains, and the external
// work: the scale against which the watch judges the balance. A model whose
// energy sits in its particles would otherwise be judged against its
// structure's alone.
double total_energy(double gas_buffered) {
  double particles = 0.0;
  for (int k = 0; k < 3; ++k) particles += std::abs(w(kParticleEnergyFirst + k));
  if (ig(kPowderBurnPresent) == 1) particles += std::abs(w(kUnburnedChemicalEnergy));
  // The gas holds its internal, kinetic and undetonated energy.
  for (int k = 0; k < 3; ++k) particles += std::abs(w(kCfdEnergyFirst + k));
  if (ig(kCfdOn) == 1) particles += std::abs(gas_buffered);
  return w(kTotalKineticEnergy) + w(kRigidKineticEnergy) + w(kTotalInternalEnergy) + particles +
         std::abs(w(kExternalWork));
}

// Energy the particle domain created and booked as negative dissipation:
// its contact damping, friction and contact losses only grow in a sound run,
// so what they show below zero was made, not lost. The balance cannot see
// it (the particles' energy grows by what the dissipation falls), so the
// watch counts it with the balance's own drift.
double particle_energy_created() {
  const double dissipated =
      w(kSoilDampingEnergy) + w(kSoilFrictionEnergy) + w(pdomain::kParticleEnergyAccount);
  return dissipated < 0.0 ? -dissipated : 0.0;
}

// The energy below which the balance of the model is round-off: 1e-12 of
// M (h / dt)^2, the mass times the square of the speed that crosses the mean
// element size h in a step (about the wave speed), which would be the
// energy of a strain of one over the whole model. 0 without elements.
double energy_resolution(const Totals& s) {
  int64_t elements = ig(kShellCount);
  for (int32_t c = 1; c <= kSolidClassCount; ++c) elements += solid_element_count(c);
  const double dt = std::max(rg(kPreviousTimeStep), rg(kTimeStep));
  if (elements == 0 || !(s.volume > 0.0) || !(s.mass > 0.0) || !(dt > 0.0)) return 0.0;
  const double speed = std::cbrt(s.volume / static_cast<double>(elements)) / dt;
  return 1.0e-12 * s.mass * speed * speed;
}

// The round-off level of the particle energies (32-bit reals): 1e-6 of what
// they hold, so that a model of particles alone is watched too.
double particle_resolution() {
  double held = 0.0;
  for (int k = 0; k < 3; ++k) held += std::abs(w(kParticleEnergyFirst + k));
  return 1.0e-6 * held;
}

// Step 1: the velocity of every node at the nodes' time, and its kinetic
// measure into the scratch array, so that the kinetic energies stand at the
// time of the internal energy.
void node_speeds() {
  const int64_t n = ig(kNodeCount);
  const int64_t have = db_capacity(kPoolR, slot::ip_scratch_2);
  if (have < n) db_expand(slot::ip_scratch_2, n - have);
  std::vector<double>& velocities = node_velocities();
  if (static_cast<int64_t>(velocities.size()) < 3 * n) velocities.resize(3 * n);
  if (n == 0) return;
  // The spring masses take the nodes' measure too: with springs, the
  // velocity changes come along.
  static std::vector<double> changes;
  const bool springs = ig(kSpringCount) + ig(kMergeSpringCount) > 0;
  changes.resize(springs ? static_cast<size_t>(3 * n) : 0);
  const std::span<const double> measure(db_view(slot::ip_scratch_2).data(), static_cast<size_t>(n));
  node_velocities_at_time_(velocities, {db_view(slot::ip_scratch_2).data(), static_cast<size_t>(n)},
                           changes);
  if (springs) spring_kinetic_at_time_(velocities, changes);
  // The added masses' kinetic energy stands at the same time: the totals of
  // their pass took the velocities of the half step before.
  double kinetic = 0.0;
  if (added_mass_kinetic_(velocities, measure, kinetic)) rg(kAddedMassKinetic) = kinetic;
}

// Step 2: the summed words start from zero; the added mass from outside the
// elements is the start of word 11.
void reset_part_sums(double* rdata) {
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    const PartRecord w = part_record(rdata, p);
    w[kPhysicalMass] = 0.0;
    w[kKineticEnergy] = 0.0;
    for (int k = kNonPhysicalKinetic; k <= kVelocity + 2; ++k) w[k] = 0.0;
    for (int k = kErodedKinetic; k <= kInertia + 5; ++k) w[k] = 0.0;
    for (int k = kErodedMomentum; k <= kErodedMomentum + 2; ++k) w[k] = 0.0;
    w[kAddedMass] = w[kOutsideAddedMass];
  }
}

}  // namespace

void compute_energies_1_(int32_t write_rows) {
  node_speeds();
  const bool parts = ig(kPartCount) > 0;
  double* rdata = parts ? db_view(slot::ip_part_rdata).data() : nullptr;
  if (parts) reset_part_sums(rdata);
  if (ig(kSphPresent) != 0) {
    sph_collect_sensor_data_();
    sph_collect_energy_();
    if (parts) rdata = db_view(slot::ip_part_rdata).data();
  }
  if (parts) {
    element_pass(rdata);
    part_derived_values(rdata);
    rigid_body_values(rdata);
  }
  const Totals s = parts ? part_totals(rdata, write_rows) : Totals{};
  const double contact_energy = contact_mass_energy();
  if (write_rows == 1 && s.any_part) write_all_parts_row(s, rg(kCurrentTime));
  rg(kTotalKineticEnergy) -= rg(kRigidKineticEnergy);
  rg(kTotalPhysicalKinetic) -= rg(kRigidKineticEnergy);
  double s3 = 0.0, s4 = 0.0;
  for (int32_t k = 1; k <= ig(kSmsLinearCount); ++k) {
    s3 += db_at(slot::ip_sms_l_rdata, int64_t{kLinearSmsWords} * (k - 1) + 3);
    s4 += db_at(slot::ip_sms_l_rdata, int64_t{kLinearSmsWords} * (k - 1) + 4);
  }
  const double gas_buffered = cfd_buffered_energy_();
  const double b = balance(s, contact_energy, s3, s4, gas_buffered);
  damping_history(s.elastic);
  const EnergyRow row = energy_row(s, contact_energy, s3, s4, b);
  EnergyRow watched = row;
  watched.back() += particle_energy_created();
  energy_watch_(watched, total_energy(gas_buffered), std::max(energy_resolution(s), particle_resolution()));
  if (write_rows == 1) write_energy_row(row, std::make_index_sequence<kEnergyRowWords>{});
}

void compute_energies_(int32_t write_rows) {
  if (ig(kStressOnGpu) == 1) {
    // The elastic, thermal and chemical energies read the stresses, strains,
    // history and point energies of this cycle, which the device holds: the
    // host's copies are those of the last output (an array the device
    // already handed over this cycle is not copied again).
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      if (solid_element_count(c) == 0) continue;
      const ClassArrays& a = class_arrays(c);
      const DbView<float> eint = db_view(a.eint);
      if (eint.size() > 0) gpu_get_memory_float_(c, kGpuArrayInternalEnergy, eint.data());
      for (const auto& [code, array] :
           {std::pair{kGpuArrayStress, a.stress}, std::pair{kGpuArrayStrain, a.strain},
            std::pair{kGpuArrayHistory, a.history}}) {
        const DbView<double> host = db_view(array);
        if (host.size() > 0) gpu_get_memory_double_(c, code, host.data());
      }
    }
  }
  if (ig(kPartCount) > 0) {
    compute_thermal_energy_by_part_(data_or_null(db_view(slot::ip_mat_parm)),
                                    db_view(slot::ip_part_rdata).data());
    if (ig(::kChemicalEnergy) == 1)
      compute_chemical_energy_by_part_(data_or_null(db_view(slot::ip_mat_parm)),
                                       db_view(slot::ip_part_rdata).data());
  }
  compute_energies_1_(write_rows);
}
