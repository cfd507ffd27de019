// The triangle-pair penalty force on the contact worker thread: the pair
// body on the values of one tried pair, and its results added to the model.
#include "contact/contact_pair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/contact_face_heat.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "shape_functions.h"

namespace {

constexpr int kPartWords = 1000;  // ip_part_rdata per part
constexpr int kPartContactFlag = 60;
constexpr int kFaceWords = 48;         // ip_csup_xf per face
constexpr int kVarSlidingSpeed = 169;  // vtang

// A pair of the current pass that holds elastic energy: its command, point
// and triangles, the energy, the force on the point's side and its node
// shares (its list's shares [first, first + count): the point's face weighted +N, the
// master's -N, so that the shares' motion is the point's relative motion).
struct PairEnergy {
  int32_t cid, point, tri_i, tri_j;
  double energy;
  double force[3];
  int64_t first;
  int32_t count;
  double start[3];  // the shares' weighted position when the pair left
};
struct NodeShare {
  int32_t node;
  double weight;
};
struct PairList {
  std::vector<PairEnergy> pairs;
  std::vector<NodeShare> shares;
  void clear() {
    pairs.clear();
    shares.clear();
  }
};
// The pairs of the current pass that hold elastic energy.
PairList& pass_energies() {
  static PairList list;
  return list;
}
// The pairs that left with their failed faces in this cycle, until the step
// after has moved their nodes.
PairList& departed_pairs() {
  static PairList list;
  return list;
}

// The weighted position of a pair's shares.
void share_position(const PairEnergy& p, const std::vector<NodeShare>& shares, const double* x,
                    double* out) {
  out[0] = out[1] = out[2] = 0.0;
  for (int64_t s = p.first; s < p.first + p.count; ++s) {
    const NodeShare& share = shares[static_cast<size_t>(s)];
    for (int d = 0; d < 3; ++d) out[d] += share.weight * x[3 * int64_t{share.node - 1} + d];
  }
}

// What the pair body asks of the host: face shape functions of the element
// library, node normals, mass-scaling factors, and the friction and wear
// functions through the expression evaluator.
struct HostEnv {
  const CsupPairArrays& a;
  const CsupPairCall& call;

  void face_shape(int32_t type, double* pt, double* n, double* dn_dxi, double* dn_deta) const {
    if (csup_pair::triangular_face(type)) {
      double dn[20];
      shapefun_tri_(n, dn, pt, type);
      for (int k = 0; k < 10; ++k) dn_dxi[k] = dn[k], dn_deta[k] = dn[10 + k];
    } else {
      double dn[32];
      shapefun_quad_(n, dn, pt, type);
      for (int k = 0; k < 16; ++k) dn_dxi[k] = dn[k], dn_deta[k] = dn[16 + k];
    }
  }
  void face_values(int32_t type, const double* pt, double* n) const {
    if (csup_pair::triangular_face(type)) {
      shapefun_tri2_(n, pt, type);
    } else {
      shapefun_quad2_(n, pt, type);
    }
  }
  void node_normal(int32_t node, double* normal) const {
    for (int i = 0; i < 3; ++i) normal[i] = a.node_norm[3 * (node - 1) + i];
  }
  double mscale_factor(int side) const {
    const int32_t t = side == 0 ? call.tri_i : call.tri_j;
    return csup_mscale_factor_of_(a.element[2 * (t - 1)], a.element[2 * (t - 1) + 1]);
  }
  void publish(const CsupContactVariables& v) const { csup_publish_contact_variables_(v); }
  // The friction function of the contact temperature when its argument is
  // the temperature, else of the contact pressure.
  double friction_coefficient(const CsupContactVariables& v) const {
    const int32_t f = call.friction_function;
    double mu = 0.0;
    load_curve_(f, lc_arg_type_(f) == 3 ? v.temperature : v.pressure, mu);
    return mu;
  }
  double wear(int side) const {
    double value = 0.0;
    load_curve_(side == 0 ? call.wear_function_point : call.wear_function_master, 0.0, value);
    return value;
  }
};

float to_float(double x) {
  return static_cast<float>(x);
}

// Adds x to a single-precision sum, the addition made in double precision.
void add(float& sum, double x) {
  sum = static_cast<float>(static_cast<double>(sum) + x);
}

// The body's inputs from the call and the pass arrays.
void gather(const CsupPairCall& call, const CsupPairArrays& a, CsupPairInput& in) {
  const int32_t i = call.tri_i, j = call.tri_j;
  for (int d = 0; d < 3; ++d) {
    in.normal_i[d] = call.normal_i[d];
    in.normal_j[d] = call.normal_j[d];
    in.nodes_i[d] = a.conn[3 * (i - 1) + d];
    in.nodes_j[d] = a.conn[3 * (j - 1) + d];
  }
  in.area_i = call.area_i;
  in.area_j = call.area_j;
  in.mass_i = a.dens[i - 1];
  in.mass_j = a.dens[j - 1];
  in.density_i = call.density_i;
  in.face_nodes_i = call.face_nodes_i;
  in.face_nodes_j = call.face_nodes_j;
  in.face_type_i = a.face_1[6 * (call.face_i - 1) + 4];
  in.face_type_j = a.face_1[6 * (call.face_j - 1) + 4];
  in.same_face = call.face_i == call.face_j;
  in.heights_i[0] = a.h1[4 * (i - 1) + 3];
  in.heights_i[1] = a.h2[4 * (i - 1) + 3];
  in.heights_i[2] = a.h3[4 * (i - 1) + 3];
  in.point_count = call.point_count;
  in.w_tri = call.w_tri;

  const float* h[3] = {a.h1 + 4 * (j - 1), a.h2 + 4 * (j - 1), a.h3 + 4 * (j - 1)};
  for (int m = 0; m < 3; ++m) {
    for (int d = 0; d < 4; ++d) in.h_j[m][d] = h[m][d];
    for (int d = 0; d < 3; ++d) in.corners_j[m][d] = a.node_coord[3 * (in.nodes_j[m] - 1) + d];
    in.edge_flags_i[m] = a.edge[3 * (i - 1) + m];
  }
  in.xf_j = a.xf + static_cast<int64_t>(kFaceWords) * (call.face_j - 1);
  in.xf0_j = a.xf0 + static_cast<int64_t>(kFaceWords) * (call.face_j - 1);
  for (int d = 0; d < 6; ++d) in.parloc_j[d] = a.parloc[6 * (j - 1) + d];
  in.crv_i = a.crv[i - 1];
  in.crv_j = a.crv[j - 1];

  in.sharp_edge = call.sharp_edge != 0;
  for (int e = 0; e < 4; ++e) in.edge_nodes[e] = call.edge_nodes[e];

  const int64_t k = call.point;
  for (int d = 0; d < 3; ++d) {
    in.xc[d] = a.xc[3 * (k - 1) + d];
    in.xc0[d] = a.xc0[3 * (k - 1) + d];
    in.xi[d] = a.xi[3 * (k - 1) + d];
  }
  in.qw = a.qw[k - 1];
  in.reference_penetration = call.reference_penetration;

  in.stiffness = call.stiffness;
  in.tangential_stiffness = call.tangential_stiffness;
  in.damping = call.damping;
  in.friction = call.friction_coefficient;
  in.friction_function = call.friction_function != 0;
  in.wear_function_i = call.wear_function_point != 0;
  in.wear_function_j = call.wear_function_master != 0;
  in.max_initial_penetration = call.max_initial_penetration;
  in.initial_penetration_offset = call.initial_penetration_offset;
  in.edge_angle_sine = call.edge_angle_sine;
  in.displacement_spread = call.displacement_spread;
  in.side_weight = call.side_weight;

  in.time = a.time;
  in.start_time = a.start_time;
  in.time_step = a.time_step;
  in.min_time_step = a.min_time_step;

  in.temperature_i = a.face_t[call.face_i - 1];
  in.temperature_j = a.face_t[call.face_j - 1];
  if (in.friction_function || in.wear_function_i || in.wear_function_j) {
    for (int d = 0; d < 3; ++d) {
      double x = 0.0, x0 = 0.0;
      for (int c = 0; c < 3; ++c) {
        x += a.node_coord[3 * (in.nodes_i[c] - 1) + d];
        x0 += a.node_ini_coord[3 * (in.nodes_i[c] - 1) + d];
      }
      in.centre_i[d] = x / 3.0;
      in.initial_centre_i[d] = x0 / 3.0;
    }
  }
}

// The node penetration record: a node keeps the largest penetration reported
// to it in the cycle and the direction that goes with it.
void record_penetration(const CsupPairArrays& a, const int32_t* nodes, double gap,
                        const double* direction) {
  for (int c = 0; c < 3; ++c) {
    float* record = a.npene + 5 * (nodes[c] - 1);
    if (!(record[0] < gap)) continue;
    record[0] = to_float(gap);
    for (int d = 0; d < 3; ++d) record[2 + d] = to_float(direction[d]);
  }
}

// Forces, pressure, friction and wear shares of one face's nodes; sign +1
// for the master side, -1 for the point's side.
void add_node_shares(const CsupPairArrays& a, const int32_t* nodes, int32_t count,
                     const double* shape, const CsupPairResult& r, double sign, bool wear,
                     double wear_amount) {
  for (int32_t c = 0; c < count; ++c) {
    const int32_t n = nodes[c];
    if (n == 0) continue;
    const double N = shape[c];
    for (int d = 0; d < 3; ++d) add(a.force[3 * (n - 1) + d], sign * N * r.force[d]);
    add(a.pressure[n - 1], N * r.normal_force);
    add(a.friction[n - 1], N * r.friction_force);
    if (wear) add(a.wear[n - 1], N * wear_amount);
  }
}

void raise_demand(const CsupPairArrays& a, int32_t face, double demand, int32_t cid) {
  float* record = a.mscale + 2 * (face - 1);
  if (!(demand > record[0])) return;
  record[0] = to_float(demand);
  record[1] = static_cast<float>(cid);
}

// Adds the pair's results to the model in the order of the pair routine.
void apply(const CsupPairRecord& call, const CsupPairArrays& a) {
  const CsupPairResult& r = call.r;
  const CsupPairRecord& in = call;
  const int32_t cid = call.cid;
  if (r.stiffness_added) {
    for (int32_t t : {call.tri_i, call.tri_j}) {
      add(a.dt[2 * (t - 1)], r.stiffness_share);
      a.dt[2 * (t - 1) + 1] = static_cast<float>(cid);
    }
  }
  namespace rd = csup_rdat;
  const int64_t record = int64_t{rd::kWords} * (cid - 1) - 1;
  auto rdat = [&](int position) -> double& { return a.rdat[record + position]; };
  rdat(rd::kDampingWork) += r.damping_work;
  if (!r.forces) return;
  if (r.thickness > 0.0 && r.gap / r.thickness > rdat(rd::kLargestThicknessRatio)) {
    rdat(rd::kLargestThicknessRatio) = r.gap / r.thickness;
    rdat(rd::kThicknessRatioPenetration) = r.gap;
    rdat(rd::kThicknessRatioThickness) = r.thickness;
  }
  // Node penetrations, with the direction in which each side faces the
  // other: -n for the point's side, n for the master's.
  const double minus[3] = {-r.normal[0], -r.normal[1], -r.normal[2]};
  record_penetration(a, in.nodes_i, r.gap, minus);
  record_penetration(a, in.nodes_j, r.gap, r.normal);
  // Wear volume and heat of the two faces.
  if (in.wear_i) add(a.fwear[call.face_i - 1], r.wear_i);
  if (in.wear_j) add(a.fwear[call.face_j - 1], r.wear_j);
  a.face_dq[call.face_i - 1] += r.heat;
  a.face_dq[call.face_j - 1] += r.heat;
  // Sums of the command.
  for (int d = 0; d < 3; ++d) rdat(rd::kForceSumX + d) += std::fabs(r.force[d]);
  rdat(rd::kElasticEnergy) += r.elastic_energy;
  if (r.elastic_energy != 0.0) {
    std::vector<NodeShare>& shares = pass_energies().shares;
    const auto first = static_cast<int64_t>(shares.size());
    for (int32_t c = 0; c < r.count_i; ++c)
      if (in.face_nodes_i[c] != 0) shares.push_back({in.face_nodes_i[c], r.shape_i[c]});
    for (int32_t c = 0; c < r.count_j; ++c)
      if (in.face_nodes_j[c] != 0) shares.push_back({in.face_nodes_j[c], -r.shape_j[c]});
    pass_energies().pairs.push_back(
        {cid,
         call.point,
         call.tri_i,
         call.tri_j,
         r.elastic_energy,
         {-r.force[0], -r.force[1], -r.force[2]},
         first,
         static_cast<int32_t>(static_cast<int64_t>(shares.size()) - first),
         {}});
  }
  rdat(rd::kFrictionWork) += r.friction_work;
  rdat(rd::kContactArea) += r.contact_area;
  if (r.penetration > rdat(rd::kLargestPenetration)) {
    rdat(rd::kLargestPenetration) = r.penetration;
    a.idat[record + csup_idat::kDeepestNode] = a.node_i2u[in.nodes_i[0] - 1];
  }
  rdat(rd::kLargestOffset) = std::max(rdat(rd::kLargestOffset), r.offset);
  for (int32_t part : {call.part_i, call.part_j})
    if (part > 0) a.part_rdata[kPartWords * (part - 1) + kPartContactFlag - 1] = 1.0;
  // Mass-scaling demand of the two faces.
  if (r.demand_i >= 0.0) raise_demand(a, call.face_i, r.demand_i, cid);
  if (r.demand_j >= 0.0) raise_demand(a, call.face_j, r.demand_j, cid);
  // Face force sums of the pass, read by the contact-force output.
  {
    float* fi = a.face_cforce + 6 * (call.face_i - 1);
    float* fj = a.face_cforce + 6 * (call.face_j - 1);
    for (int d = 0; d < 3; ++d) {
      add(fi[d], -r.normal_part[d]);
      add(fi[3 + d], -r.friction_part[d]);
      add(fj[d], r.normal_part[d]);
      add(fj[3 + d], r.friction_part[d]);
    }
  }
  // Nodal forces.
  add_node_shares(a, call.face_nodes_i, r.count_i, r.shape_i, r, -1.0, in.wear_i, r.wear_i);
  add_node_shares(a, call.face_nodes_j, r.count_j, r.shape_j, r, 1.0, in.wear_j, r.wear_j);
}

// Runs the pair body and writes the point's own slots; what the pair adds
// to shared arrays goes into `record`, which tells whether there is any.
int32_t pair(const CsupPairCall& call, const CsupListCall* list, const CsupPairArrays& a,
             double& distance, CsupPairRecord& record, bool& shared) {
  distance = 0.0;
  shared = false;
  // A contact index without a command record (the particle-domain
  // self-contact) has no parameters to compute with: the pair is skipped.
  if (call.cid < 1 || call.cid > a.ncontact) return 0;
  CsupPairInput in;
  gather(call, a, in);
  if (list != nullptr) {
    in.list_variant = true;
    for (int d = 0; d < 4; ++d) in.location[d] = list->location[d];
    in.last_partner = list->last_partner != 0;
    in.sticking_strength = list->sticking_strength;
    in.max_penetration_offset = list->max_penetration_offset;
    in.one_way = list->one_way == 1;
    in.size_i = a.slide[call.tri_i - 1];
  }
  const int64_t k = call.point;
  CsupPointState point;
  point.penetration = a.pene[k - 1];
  point.offset = a.offset[k - 1];
  for (int d = 0; d < 3; ++d) point.spring[d] = a.fvec[3 * (k - 1) + d];
  float* fdamp = a.fdamp + 10 * (k - 1);
  for (int d = 0; d < 3; ++d) {
    point.damping_before[d] = fdamp[d];
    point.damping[d] = fdamp[5 + d];
  }
  point.spring_force_before = fdamp[4];
  point.spring_force = fdamp[9];
  point.nearest = a.dmin[2 * (k - 1) + 1];

  HostEnv env{a, call};
  CsupPairResult& r = record.r;
  r = CsupPairResult{};
  csup_pair_body_(in, point, env, r);

  a.pene[k - 1] = to_float(point.penetration);
  a.offset[k - 1] = to_float(point.offset);
  for (int d = 0; d < 3; ++d) a.fvec[3 * (k - 1) + d] = to_float(point.spring[d]);
  for (int d = 0; d < 3; ++d) {
    fdamp[d] = to_float(point.damping_before[d]);
    fdamp[5 + d] = to_float(point.damping[d]);
  }
  fdamp[4] = to_float(point.spring_force_before);
  fdamp[9] = to_float(point.spring_force);
  if (r.forces) fdamp[8] = static_cast<float>(call.cid);
  a.dmin[2 * (k - 1) + 1] = to_float(point.nearest);
  distance = r.distance;
  shared = r.stiffness_added || r.forces || r.damping_work != 0.0;
  if (shared) {
    record.cid = call.cid;
    record.point = call.point;
    record.tri_i = call.tri_i;
    record.tri_j = call.tri_j;
    record.face_i = call.face_i;
    record.face_j = call.face_j;
    record.part_i = call.part_i;
    record.part_j = call.part_j;
    for (int c = 0; c < csup_pair::kFaceNodes; ++c) {
      record.face_nodes_i[c] = call.face_nodes_i[c];
      record.face_nodes_j[c] = call.face_nodes_j[c];
    }
    for (int c = 0; c < 3; ++c) {
      record.nodes_i[c] = in.nodes_i[c];
      record.nodes_j[c] = in.nodes_j[c];
    }
    record.wear_i = in.wear_function_i;
    record.wear_j = in.wear_function_j;
  }
  return r.contact ? call.tri_j : 0;
}

// The pair with its record added at once.
int32_t pair_now(const CsupPairCall& call, const CsupListCall* list, const CsupPairArrays& a,
                 double& distance) {
  CsupPairRecord record;
  bool shared = false;
  const int32_t flag = pair(call, list, a, distance, record, shared);
  if (shared) apply(record, a);
  return flag;
}

}  // namespace

int32_t csup_triangle_to_triangle_(const CsupPairCall& call, const CsupPairArrays& a,
                                   double& distance) {
  return pair_now(call, nullptr, a, distance);
}

int32_t csup_triangle_to_triangle_record_(const CsupPairCall& call, const CsupPairArrays& a,
                                          double& distance, CsupPairRecord& record, bool& shared) {
  return pair(call, nullptr, a, distance, record, shared);
}

void csup_apply_pair_record_(const CsupPairRecord& record, const CsupPairArrays& a) {
  apply(record, a);
}

int32_t csup_triangle_to_triangle_gpu_(const CsupPairCall& call, const CsupListCall& list,
                                       const CsupPairArrays& a, double& distance) {
  return pair_now(call, &list, a, distance);
}

double csup_mscale_factor_of_(int32_t element, int32_t family) {
  const double m = element_mscale_(element, family);
  const double s = sms_factor_contact_(element, family);
  return std::sqrt(1.0 + s) * std::max(m, 1.0);
}

double csup_mscale_factor_(int32_t triangle) {
  return csup_mscale_factor_of_(db_at(slot::ip_csup_element, 2LL * triangle - 1),
                                db_at(slot::ip_csup_element, 2LL * triangle));
}

void csup_clear_pass_energies_() {
  pass_energies().clear();
}

double csup_book_failed_face_energy_() {
  const auto element = db_view(slot::ip_csup_element);
  const auto failed = [&](int32_t t) {
    if (t < 1 || 2 * int64_t{t} > static_cast<int64_t>(element.size())) return false;
    const int32_t index = element[2 * (t - 1)], family = element[2 * (t - 1) + 1];
    return index >= 1 && element_fail_(index, family) != 0;
  };
  const int32_t commands = ig(kContactCount);
  const double* x = db_view(slot::ip_node_coord).data();
  const DbView<float> fdamp = db_view(slot::ip_csup_fdamp);
  PairList& departed = departed_pairs();
  const PairList& pass = pass_energies();
  double booked = 0.0;
  for (const PairEnergy& p : pass.pairs) {
    if (p.cid < 1 || p.cid > commands || !(failed(p.tri_i) || failed(p.tri_j))) continue;
    contact_rdat(p.cid, csup_rdat::kDampingEnergy) += p.energy;
    booked += p.energy;
    // The pair's force works over the step after, which the next pass no
    // longer sees: the pair waits for that step here, and its point keeps
    // no force of this cycle for the next pass to book again.
    PairEnergy left = p;
    left.first = static_cast<int64_t>(departed.shares.size());
    for (int64_t s = p.first; s < p.first + p.count; ++s)
      departed.shares.push_back(pass.shares[static_cast<size_t>(s)]);
    share_position(left, departed.shares, x, left.start);
    departed.pairs.push_back(left);
    if (p.point >= 1 && 10 * int64_t{p.point} <= static_cast<int64_t>(fdamp.size()))
      std::fill_n(fdamp.data() + 10 * int64_t{p.point - 1} + 5, 5, 0.0f);
  }
  // Booked once: a later erosion of the cycle finds the list empty.
  pass_energies().clear();
  return booked;
}

double csup_book_departed_pair_work_() {
  PairList& departed = departed_pairs();
  if (departed.pairs.empty()) return 0.0;
  const double* x = db_view(slot::ip_node_coord).data();
  double booked = 0.0;
  for (const PairEnergy& p : departed.pairs) {
    double now[3];
    share_position(p, departed.shares, x, now);
    // As a parting spring's force: half its work over the step's relative
    // motion leaves the pair's account (the first half went with the
    // energy the spring held).
    double work = 0.0;
    for (int d = 0; d < 3; ++d) work += p.force[d] * (now[d] - p.start[d]);
    if (!std::isfinite(work)) continue;
    contact_rdat(p.cid, csup_rdat::kDampingEnergy) -= 0.5 * work;
    booked -= 0.5 * work;
  }
  departed.clear();
  return booked;
}

void csup_publish_contact_variables_(const CsupContactVariables& v) {
  expression_variable(kVarPressure) = v.pressure;
  set_evaluation_position_(v.position, v.initial_position);
  expression_variable(kVarTemperature) = v.temperature;
  expression_variable(kVarSlidingSpeed) = v.sliding_speed;
  for (int d = 0; d < 3; ++d) expression_variable(kVarVx + d) = v.velocity[d];
}

CsupPairArrays csup_pair_arrays_(int32_t step_parity) {
  const bool odd = (step_parity & 1) != 0;
  CsupPairArrays a;
  a.ncontact = ig(kContactCount);
  a.time = expression_clock();
  a.time_step = rg(kTimeStep);
  a.start_time = rg(kStartTime);
  a.min_time_step = rg(kTimeStepMin);
  a.idat = db_view(slot::ip_csup_idat).data();
  a.rdat = db_view(slot::ip_csup_rdat).data();
  a.conn = db_view(slot::ip_csup_conn).data();
  a.edge = db_view(slot::ip_csup_edge).data();
  a.element = db_view(slot::ip_csup_element).data();
  a.h1 = db_view(slot::ip_csup_h1).data();
  a.h2 = db_view(slot::ip_csup_h2).data();
  a.h3 = db_view(slot::ip_csup_h3).data();
  a.crv = db_view(slot::ip_csup_crv).data();
  a.dens = db_view(slot::ip_csup_dens).data();
  a.parloc = db_view(slot::ip_csup_parloc).data();
  a.slide = db_view(slot::ip_csup_slide).data();
  a.dt = db_view(slot::ip_csup_dt).data();
  a.xc = db_view(odd ? slot::ip_csup_xc0 : slot::ip_csup_xc).data();
  a.xc0 = db_view(odd ? slot::ip_csup_xc : slot::ip_csup_xc0).data();
  a.xi = db_view(slot::ip_csup_xi).data();
  a.qw = db_view(slot::ip_csup_qw).data();
  a.pene = db_view(slot::ip_csup_pene).data();
  a.offset = db_view(slot::ip_csup_offset).data();
  a.fvec = db_view(slot::ip_csup_fvec).data();
  a.fdamp = db_view(slot::ip_csup_fdamp).data();
  a.dmin = db_view(slot::ip_csup_dmin).data();
  a.face_1 = db_view(slot::ip_face_1).data();
  a.xf = db_view(odd ? slot::ip_csup_xf0 : slot::ip_csup_xf).data();
  a.xf0 = db_view(odd ? slot::ip_csup_xf : slot::ip_csup_xf0).data();
  // The worker's own face temperatures and heat buffer (the heat step works
  // on the model's while the worker runs).
  double* face_t = nullptr;
  if (contact_face_heat_buffers_(face_t, a.face_dq)) {
    a.face_t = face_t;
  } else {
    a.face_t = db_view(slot::ip_face_t).data();
    a.face_dq = db_view(slot::ip_face_dq).data();
  }
  a.mscale = db_view(slot::ip_csup_mscale).data();
  a.fwear = db_view(slot::ip_cont_fwear).data();
  a.face_cforce = db_view(slot::ip_face_cforce).data();
  a.node_i2u = db_view(slot::ip_node_i2u).data();
  a.node_coord = db_view(slot::ip_node_coord).data();
  a.node_norm = db_view(slot::ip_node_norm).data();
  a.node_ini_coord = db_view(slot::ip_node_ini_coord).data();
  a.force = db_view(slot::ip_csup_force).data();
  a.pressure = db_view(slot::ip_csup_pressure).data();
  a.friction = db_view(slot::ip_csup_friction).data();
  a.npene = db_view(slot::ip_csup_npene).data();
  a.wear = db_view(slot::ip_cont_wear).data();
  a.part_rdata = db_view(slot::ip_part_rdata).data();
  return a;
}
