// LOAD_DAMPING: mass-proportional damping of nodes, stiffness-proportional
// (viscous, relaxing) damping of solid elements and the velocity decay of
// discrete particles. All dissipated energy goes to the damping-energy total.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "curves.h"
#include "damping_entry.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "loads/damping_body.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace {

// Applies three kinds of damping that share one command table. init_damping_ counts the nodes of
// the commands in pass 1 and fills the node list in pass 2, along with the damping parameters of
// elements; particles take their command number directly. Afterwards damping_ subtracts nodal
// forces, damping_stiff_ handles the elements and sums their energy, and particle_damping_ scales
// particle velocities. damping_stiff_2_ derives a decay factor from the time step, so it has to
// run again when the step changes. Pass 2 relies on the running totals that pass 1 leaves in the
// start indices.
constexpr int32_t kw = kKeywordLoadDamping;
constexpr int32_t kRigidMaterial = 4;
constexpr int32_t kEntityParticles = -7;
constexpr int32_t kEntitySphParticles = -9;
// Elements per summing block of the damping energy: fixed, so that the total
// is summed in one order for any thread count.
constexpr int64_t kEnergyBlock = 256;

// Weight of the mass damping force by node-kind code 1..13 (entry 0 unused).
constexpr double sf_ntype2[14] = {0.0, 1.0, 1.0, 1.0,      0.0,     0.0,    13.648,
                                  0.1, 0.2, 2.5, 0.052728, 0.31644, 1.8986, 11.389};

// Indexed directly by the element class, which starts at 1; entry 0 only fills the place and
// repeats entry 1.
constexpr slot::R kDeps[10] = {slot::ip_tetl_deps, slot::ip_tetl_deps, slot::ip_hexl_deps,
                               slot::ip_tetq_deps, slot::ip_hexq_deps, slot::ip_tetc_deps,
                               slot::ip_hexc_deps, slot::ip_pril_deps, slot::ip_priq_deps,
                               slot::ip_pric_deps};

// curve_id and scale belong to the mass damping, beta and tau to the stiffness damping of
// elements. A geometry_id of 0 means the entity is not cut.
struct Command {
  int32_t type = 0, id = 0, curve_id = 0, geometry_id = 0;
  double beta = 0.0, tau = 0.0, scale = 0.0;
};

Command read_command(int32_t k) {
  Command c;
  c.type = command_record_integer(kw, k, 1);
  c.id = command_record_integer(kw, k, 2);
  c.curve_id = command_record_integer(kw, k, 3);
  c.geometry_id = command_record_integer(kw, k, 4);
  c.beta = command_record_real(kw, k, 1);
  c.tau = command_record_real(kw, k, 2);
  c.scale = command_record_real(kw, k, 3);
  return c;
}

// Gets the command after init_damping_ has rewritten it, so a command on everything is printed as
// a part set with ID -100.
void echo(int32_t k, const Command& c) {
  if (k == 1) {
    write_iinfo_("[ DAMPING ]", 0, 11, 0);
    write_blank_();
  }
  const std::string_view title = trim_right_blanks(command_text(kw, 80LL * (k - 1) + 1, 80));
  write_iinfo_(info_label("  DAMPING ID"), k, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth, 80);
  std::array<char, 20> name{};
  name.fill(' ');
  get_entity_type_(c.type, name);
  write_cinfo_(info_label("  Entity type"), std::string_view(name.data(), name.size()),
               kInfoLabelWidth, 20);
  write_iinfo_(info_label("  Entity ID"), c.id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Mass damping curve ID"), c.curve_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Stiffness damping parameter"), c.beta, kInfoLabelWidth);
  write_rinfo_(info_label("  Stiffness decay parameter"), c.tau, kInfoLabelWidth);
  write_rinfo_(info_label("  Damping scale factor"), c.scale, kInfoLabelWidth);
  write_iinfo_(info_label("  Geometry ID"), c.geometry_id, kInfoLabelWidth, 1);
  write_blank_();
}

// Marks the nodes of the command's entity, cut to its geometry.
void select_nodes(int32_t k, const Command& c, std::vector<int32_t>& mask) {
  // The mask is shared by all commands and has to be emptied first, or the nodes of the previous
  // command would be selected too.
  std::fill(mask.begin(), mask.end(), 0);
  mark_nodes_in_set_(c.type, c.id, mask, kw);
  if (c.geometry_id == 0) return;
  error_code_(kw, k, 0, 0);
  const GeoQuery geometry(c.geometry_id, kw);
  const double* x = db_view(slot::ip_node_coord).data();
  // The cut only removes marks: a node inside the geometry but outside the entity stays
  // unselected.
  for (size_t n = 0; n < mask.size(); ++n)
    if (mask[n] != 0 && !geometry.inside(x + 3 * n, 0.0)) mask[n] = 0;
}

// Particle commands: the particles of the sub-domain whose ID the command
// names (numbered on from those of the sub-domains listed before it), all of
// them or those inside the command's geometry, take damping number k. An
// unknown sub-domain, or one that ends before the first particle, stops the
// run.
void select_particles(int32_t k, const Command& c) {
  if (ig(kParticleDomainPresent) == 0) {
    error1_(kw, k, 0, 2, kMsgInvalidSubDomainId, 1, c.id, 0, 0);
    return;
  }
  constexpr int64_t kRecordWords = 10;
  // The walk over the sub-domains is held to the records the array has room for, even if the count
  // is larger.
  const int64_t records = db_capacity(kPoolI, slot::ip_pdomain_ipart) / kRecordWords;
  int64_t first = 1, last = 0;
  bool found = false;
  // Words 1 and 3 of a record are the ID and the particle count. With counts 100 and 50, naming
  // the second sub-domain gives first = 101 and last = 150.
  for (int64_t e = 1; e <= std::min<int64_t>(ig(kParticleSubdomainCount), records); ++e) {
    const int64_t count = db_at(slot::ip_pdomain_ipart, kRecordWords * (e - 1) + 3);
    if (db_at(slot::ip_pdomain_ipart, kRecordWords * (e - 1) + 1) == c.id) {
      last = first + count - 1;
      found = true;
      break;
    }
    first += count;
  }
  if (!found || last < 1) {
    error1_(kw, k, 0, 2, kMsgInvalidSubDomainId, 1, c.id, 0, 0);
    return;
  }
  // Limits the range to the assignment array; if nothing of it is left, the command assigns no
  // particle.
  last = std::min<int64_t>(last, db_capacity(kPoolI, slot::ip_pdomain_damp));
  if (last < first) return;
  int32_t* assigned = &db_at(slot::ip_pdomain_damp, 1);
  const float* x = &db_at(slot::ip_pdomain_coord, 1);
  if (c.geometry_id == 0) {
    // Fills entries first to last, counted from 1. A particle holds one command number, so where
    // commands overlap the later one replaces the earlier.
    std::fill(assigned + first - 1, assigned + last, k);
    return;
  }
  error_code_(kw, k, 0, 0);
  const GeoQuery geometry(c.geometry_id, kw);
  for (int64_t p = first; p <= last; ++p) {
    // Coordinates are stored four floats to a particle, of which the first three are the position;
    // they are widened because the geometry test takes doubles.
    const float* at = x + 4 * (p - 1);
    const double point[3] = {at[0], at[1], at[2]};
    if (geometry.inside(point, 0.0)) assigned[p - 1] = k;
  }
}

// Stiffness damping of the elements whose corner nodes are all selected.
void select_elements(const Command& c, const std::vector<int32_t>& mask, int32_t pass) {
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = solid_element_count(cls);
    for (int32_t e = 1; e <= count; ++e) {
      element_nodes_(e, cls, nodes);
      bool inside = true;
      for (int32_t j = 0; j < kClassCorners[cls] && inside; ++j)
        inside = nodes[j] >= 1 && mask[nodes[j] - 1] != 0;
      if (!inside) continue;
      const double young = young_from_stiffness_(e, cls);
      // No modulus can be formed without positive shear and bulk stiffness, and the division below
      // needs one, so such an element gets no stiffness damping.
      if (young == 0.0) continue;
      // Raised in both passes, so it is already known after pass 1 whether any element has
      // stiffness damping. The element arrays are written in pass 2 only.
      ig(kStiffnessDamping) = 1;
      if (pass != 2) continue;
      const double rho = element_density_(e, cls);
      float* data = db_view(class_arrays(cls).damp_data).data() + 2LL * (e - 1);
      data[0] = static_cast<float>(c.beta);
      data[1] = static_cast<float>(c.tau);
      double* stiff = db_view(class_arrays(cls).stiffness).data() + 6LL * (e - 1);
      // Added to what the third stiffness word already holds. With beta 0.2, young 8 and rho 1 the
      // term is 0.2 / sqrt(16) = 0.05.
      stiff[2] += c.beta / std::sqrt(2.0 * young * rho);
    }
  }
}

// Block sums of per-element energies, kept between cycles.
std::vector<double>& energy_blocks(int64_t blocks) {
  // The storage grows but does not shrink, and all classes use it in turn. It can be longer than
  // asked for and hold older sums, so a caller must write its blocks before reading them and read
  // no others. The call belongs outside the parallel loop, since the resize may move the data.
  static std::vector<double> sums;
  if (static_cast<int64_t>(sums.size()) < blocks) sums.resize(static_cast<size_t>(blocks));
  return sums;
}

}  // namespace

// Uses E = 9 K G / (3 K + G) on the first two stiffness words: shear 3 and bulk 5 give 135 / 18 =
// 7.5. A result of 0 tells the caller that one of the two is not positive.
double young_from_stiffness_(int32_t element, int32_t cls) {
  const double* stiff = db_view(class_arrays(cls).stiffness).data() + 6LL * (element - 1);
  const double shear = stiff[0], bulk = stiff[1];
  if (shear > 0.0 && bulk > 0.0) return 9.0 * bulk * shear / (3.0 * bulk + shear);
  return 0.0;
}

// list_length is set in pass 1 and left alone in pass 2; the node list needs that many entries
// before pass 2 starts. With no commands pass 1 returns a length of 0 and the start indices are
// not touched.
void init_damping_(int32_t& list_length, int32_t pass) {
  const int32_t n = command_count(kw);
  ig(kDampingOn) = n;
  if (pass == 1) list_length = 0;
  if (n < 1) return;
  if (pass == 1) ig(kStiffnessDamping) = 0;
  const int64_t nodes = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(nodes), 0);
  int32_t total = 0;
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kw, k, 0, 0);
    Command c = read_command(k);
    int32_t curve = 0;
    // The curve is optional: without one a command puts no nodes in the list, but its beta can
    // still damp elements.
    if (c.curve_id != 0) {
      curve = curve_u2i_(c.curve_id, kw);
      if (curve == 0) error0_(kw, k, 0, 3, kMsgInvalidCurveFunctionId, 1);
    }
    if (pass == 2) {
      db_at(slot::ip_damp_idata, 10LL * (k - 1) + 1) = curve;
      db_at(slot::ip_damp_rdata, 10LL * (k - 1) + 1) = c.scale;
    }
    if (c.type == kEntityAll) {
      c.type = kEntityPartSet;
      c.id = -100;
    }
    if (pass == 2) echo(k, c);
    if (c.type == kEntityParticles || c.type == kEntitySphParticles) {
      select_particles(k, c);
      // Storing the unchanged total gives a particle command an empty range in the node list.
      // Without it damping_ would read a meaningless start for this command.
      if (pass == 1) db_at(slot::ip_damp_ptr, k) = total;
      continue;
    }
    select_nodes(k, c, mask);
    if (pass == 1) {
      if (curve != 0) total += static_cast<int32_t>(std::count(mask.begin(), mask.end(), 1));
      db_at(slot::ip_damp_ptr, k) = total;
    } else if (curve != 0) {
      // Fills the command's range from its last entry down, starting at the running total of pass
      // 1. The nodes therefore stand in descending order, and ptr ends one below the first of
      // them.
      int32_t& ptr = db_at(slot::ip_damp_ptr, k);
      for (int64_t j = 0; j < nodes; ++j) {
        if (mask[j] == 0) continue;
        db_at(slot::ip_damp_list, ptr) = static_cast<int32_t>(j + 1);
        --ptr;
      }
    }
    if (c.beta != 0.0) select_elements(c, mask, pass);
  }
  if (pass == 1) {
    db_at(slot::ip_damp_ptr, n + 1) = db_at(slot::ip_damp_ptr, n);
    list_length = db_at(slot::ip_damp_ptr, n + 1);
  } else {
    // Commands with 3 and 2 nodes leave 3, 5, 5 after pass 1 and 0, 3, 5 after the fill. Raised by
    // one they are 1, 4, 6, so command k owns the entries from its own index up to the next one,
    // exclusive.
    for (int32_t k = 1; k <= n + 1; ++k) db_at(slot::ip_damp_ptr, k) += 1;
  }
}

void damping_() {
  const int32_t n = ig(kDampingOn);
  if (n < 1 || rg(kCurrentTime) == rg(kStartTime)) return;
  const double* h = &rg(kDampingHistoryFirst);
  // Two differences from the history, an earlier and a later one. The scale factor of a command
  // applies only while the difference grows; otherwise, or with a scale of 0, the factor is 1.
  const double previous = h[0] - h[3], current = h[1] - h[4];
  const double t = rg(kCurrentTime);
  const int32_t* ptr = db_view(slot::ip_damp_ptr).data();
  const int32_t* list = db_view(slot::ip_damp_list).data();
  const int32_t* icon1 = db_view(slot::ip_icon1).data();
  const int32_t* icon2 = db_view(slot::ip_icon2).data();
  const double* rcon2 = db_view(slot::ip_rcon2).data();
  const int32_t* kind = db_view(slot::ip_node_type2).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  const double* added = db_view(slot::ip_node_addmass).data();
  const double* v = db_view(slot::ip_node_velo).data();
  double* force = db_view(slot::ip_node_dforce).data();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t first = ptr[k - 1], end = ptr[k];
    // Skips commands without nodes, among them those without a curve, before the curve is read.
    if (first >= end) continue;
    const int32_t curve = db_at(slot::ip_damp_idata, 10LL * (k - 1) + 1);
    double c = 0.0;
    load_curve_(curve, t, c);
    const double s = db_at(slot::ip_damp_rdata, 10LL * (k - 1) + 1);
    const double amplification = s != 0.0 && previous < current ? s : 1.0;
    // The nodes of one command are distinct: they run in parallel; the
    // commands run in order, so a node of several sums them alike every run.
#pragma omp parallel for schedule(static) if (end - first > 4096)
    for (int32_t p = first; p < end; ++p) {
      const int32_t j = list[p - 1];
      const int32_t code = kind[j - 1];
      // Kinds outside 1 to 13 get weight 0, as kinds 4 and 5 do from the table, so these nodes
      // feel no mass damping.
      const double w = code >= 1 && code <= 13 ? sf_ntype2[code] : 0.0;
      // The damped velocity is a weighted sum over the nodes listed for j between icon1[j - 1] and
      // icon1[j], with the weights from rcon2. An empty list gives zero and so no force.
      double vbar[3] = {0.0, 0.0, 0.0};
      for (int32_t i = icon1[j - 1]; i < icon1[j]; ++i) {
        const double* vi = v + 3LL * (icon2[i - 1] - 1);
        for (int a = 0; a < 3; ++a) vbar[a] += rcon2[i - 1] * vi[a];
      }
      const double f = amplification * c * (mass[j - 1] + added[j - 1]) * w;
      for (int a = 0; a < 3; ++a) force[3LL * (j - 1) + a] -= f * vbar[a];
    }
  }
}

void damping_stiff_(int32_t phase) {
  // Leaves before the timer starts, so that start and stop stay paired.
  if (rg(kCurrentTime) == rg(kStartTime)) return;
  timer_start_(kClockExternalForces);
  const double dt = rg(kTimeStep);
  double total = 0.0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int64_t count = solid_element_count(cls);
    if (count < 1) continue;
    const ClassArrays& s = class_arrays(cls);
    StiffDampingArrays a;
    a.points = kClassPoints[cls];
    a.data = db_view(class_arrays(cls).damp_data).data();
    a.damp_stress = db_view(class_arrays(cls).damp_stress).data();
    a.stress = db_view(s.stress).data();
    // The strain increment array must hold six components for each point of each element before
    // its address is taken, because the request may change the storage.
    db_require_(kPoolR, kDeps[cls], 6 * count * a.points);
    a.deps = db_view(kDeps[cls]).data();
    a.volume = db_view(s.volume).data();
    const int32_t* fail = db_view(s.fail).data();
    const int32_t* pid = db_view(s.pid).data();
    const int32_t* matid = db_view(slot::ip_part_matid).data();
    const int32_t* mat_type = db_view(slot::ip_mat_type).data();
    // Rounds up: 600 elements give (600 + 255) / 256 = 3 blocks, the last one with elements 512 to
    // 599.
    const int64_t blocks = (count + kEnergyBlock - 1) / kEnergyBlock;
    std::vector<double>& sums = energy_blocks(blocks);
#pragma omp parallel for schedule(static) if (count > 1024)
    for (int64_t b = 0; b < blocks; ++b) {
      double sum = 0.0;
      for (int64_t e = b * kEnergyBlock; e < std::min(count, (b + 1) * kEnergyBlock); ++e) {
        // The part number has to be tested before the next line uses it as an index. Failed
        // elements add no energy.
        if (fail[e] == 1 || pid[e] < 1) continue;
        if (mat_type[matid[pid[e] - 1] - 1] == kRigidMaterial) continue;
        sum += stiff_damping_element(a, e, phase, dt);
      }
      sums[static_cast<size_t>(b)] = sum;
    }
    // Adds the blocks in index order outside the parallel loop, which keeps the rounding the same
    // for any number of threads.
    for (int64_t b = 0; b < blocks; ++b) total += sums[static_cast<size_t>(b)];
  }
  rg(kDampingEnergy) += total;
  timer_stop_(kClockExternalForces);
}

// Stores exp(-dt / tau) in the fourth stiffness word of an element: a step of a tenth of tau gives
// about 0.905. The value holds for the current step only. Elements with tau 0 are passed over,
// which also avoids the division by zero, and keep what the word held.
void damping_stiff_2_() {
  const double dt = rg(kTimeStep);
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int64_t count = solid_element_count(cls);
    if (count < 1) continue;
    const float* data = db_view(class_arrays(cls).damp_data).data();
    double* stiff = db_view(class_arrays(cls).stiffness).data();
#pragma omp parallel for schedule(static) if (count > 4096)
    for (int64_t e = 0; e < count; ++e) {
      const double tau = data[2 * e + 1];
      if (tau != 0.0) stiff[6 * e + 3] = std::exp(-dt / tau);
    }
  }
}

// Scales the velocity of each assigned particle by exp(-c dt), with c from the curve of its
// command. The factors are worked out once per command beforehand, so the particle loop needs no
// curve lookups. velocity must hold four floats and mass one for each entry of assignment.
void particle_damping_1_(std::span<const int32_t> idata, std::span<const int32_t> assignment,
                         std::span<float> velocity, std::span<const float> mass) {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  const int32_t commands = static_cast<int32_t>(idata.size() / 10);
  std::vector<double> decay(static_cast<size_t>(commands) + 1, 1.0);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t curve = idata[10 * static_cast<size_t>(k - 1)];
    if (curve == 0) continue;
    double c = 0.0;
    load_curve_(curve, t, c);
    decay[static_cast<size_t>(k)] = std::exp(-c * dt);
  }
  double energy = 0.0;
  for (size_t p = 0; p < assignment.size(); ++p) {
    const int32_t k = assignment[p];
    // Passes over particles with number 0, with a number beyond the table, or whose command has no
    // curve. The range is tested first because the number is then used as an index.
    if (k < 1 || k > commands || idata[10 * static_cast<size_t>(k - 1)] == 0) continue;
    float* vp = velocity.data() + 4 * p;
    double before = 0.0, after = 0.0;
    for (int a = 0; a < 3; ++a) {
      before += static_cast<double>(vp[a]) * vp[a];
      vp[a] = static_cast<float>(vp[a] * decay[static_cast<size_t>(k)]);
      // Uses the velocity as stored in single precision, so the energy matches what was really
      // taken away. For mass 2, velocity (3, 4, 0) and decay 0.5, before is 25, after is 6.25 and
      // the energy is 18.75.
      after += static_cast<double>(vp[a]) * vp[a];
    }
    energy += 0.5 * mass[p] * (before - after);
  }
  rg(kDampingEnergy) += energy;
}

void particle_damping_() {
  // Particles are assigned only in a model with a particle domain.
  if (ig(kParticleDomainPresent) == 0 || ig(kDampingOn) < 1) return;
  // The length of the assignment array sets how many particles are visited, and the length of the
  // command table, ten words each, sets the highest valid command number.
  particle_damping_1_(db_view(slot::ip_damp_idata).span(), db_view(slot::ip_pdomain_damp).span(),
                      db_view(slot::ip_pdomain_velo).span(), db_view(slot::ip_pdomain_mass).span());
}
