// The face-load stage: every face-load record (pressure, shear, air blast,
// bolt pre-stress) integrated over its face in every cycle, the consistent
// nodal forces, the load columns, the face pressures, the per-command
// totals and the rows of "load_pressure.out".
//
// A cycle runs in four steps. (1) On the main thread, in record order: the
// curves that are no field functions are read once per (curve, local time),
// and the records whose curve is a field function run their body there,
// since the expression evaluator's state is global. (2) The other records
// run their body in parallel, each into its own result slots (one per face
// node). (3) Every node gathers its slots in record order. (4) The face
// pressures and the command totals are summed in record order. The results
// are the same for any number of threads.
#include "loads/face_loads.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "load_history.h"
#include "loads.h"
#include "loads_internal.h"
#include "shape_functions.h"

namespace {

// Expression variables of a loaded point that have no name elsewhere.
constexpr int kVarNormalVelocity = 158;   // vnorm
constexpr int kVarTangentialSpeed = 169;  // vtang
constexpr int32_t kImpulseRequested = 2;  // set by "mine_dry"

constexpr int64_t kMinParallelRecords = 256;
constexpr int64_t kMinParallelNodes = 4096;

// How a record is treated in a cycle.
enum RecordState : uint8_t {
  kInactive = 0,  // face not exterior, or outside the time window
  kParallel = 1,  // active; its body runs in the parallel pass
  kMain = 2,      // active with a field function; its body ran on the main thread
};

FaceRules build_face_rules() {
  // Triangles: area coordinates and weights as double literals.
  constexpr double kTriPoint[6][2] = {{0.108104, 0.445948}, {0.445948, 0.108104},
                                      {0.445948, 0.445948}, {0.816848, 0.091576},
                                      {0.091576, 0.816848}, {0.091576, 0.091576}};
  constexpr double kTriWeight[6] = {0.2233815, 0.2233815, 0.2233815,
                                    0.1099517, 0.1099517, 0.1099517};
  // Quadrilaterals: the single-precision values of the decimals.
  constexpr float kQuadPoint[4] = {-0.8611f, -0.34f, 0.34f, 0.8611f};
  constexpr float kCorner = 0.12069f, kCentre = 0.42598f, kMixed = 0.22666f;
  FaceRules rules;
  for (int32_t type = 1; type <= 6; ++type) {
    FaceRule& r = rules.type[type];
    r.nodes = kFaceTypeNodes[type];
    r.triangle = is_triangle_face_type(type);
    r.corners = r.triangle ? 3 : 4;
    double values[kMaxFaceNodes], dn[2 * kMaxFaceNodes];
    if (r.triangle) {
      r.points = 6;
      for (int g = 0; g < 6; ++g) {
        double pt[3] = {kTriPoint[g][0], kTriPoint[g][1], 0.0};
        shapefun_tri_(values, dn, pt, type);
        r.weight[g] = kTriWeight[g];
        for (int k = 0; k < r.nodes; ++k) {
          r.n[g][k] = values[k];
          r.ds[g][k] = dn[k];
          r.dt[g][k] = dn[10 + k];
        }
      }
      continue;
    }
    r.points = 16;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int g = 4 * j + i;  // xi varies fastest
        const double pt[3] = {kQuadPoint[i], kQuadPoint[j], 0.0};
        shapefun_quad_(values, dn, pt, type);
        const bool outer_i = i == 0 || i == 3, outer_j = j == 0 || j == 3;
        const float w = outer_i && outer_j ? kCorner : !outer_i && !outer_j ? kCentre : kMixed;
        r.weight[g] = static_cast<double>(w);
        for (int k = 0; k < r.nodes; ++k) {
          r.n[g][k] = values[k];
          r.ds[g][k] = dn[k];
          r.dt[g][k] = dn[16 + k];
        }
      }
  }
  return rules;
}

// A field function evaluated at one integration point: the point's state is
// published to the evaluator, the curve read at the command's local time.
struct FieldCurve {
  static constexpr bool kField = true;
  int32_t curve;
  double tau;
  double operator()(const FacePoint& p) const {
    set_evaluation_position_(p.x, p.x0);
    for (int d = 0; d < 3; ++d) {
      expression_variable(kVarVx + d) = p.v[d];
      expression_variable(kVarXnorm + d) = p.n[d];
    }
    expression_variable(kVarNormalVelocity) = p.normal_velocity;
    if (p.tangential) expression_variable(kVarTangentialSpeed) = p.tangential_speed;
    expression_variable(kVarDistance) = p.distance;
    return curve_at_local_time(curve, tau);
  }
};

// Curves read in one call: each (curve, local time) once.
class CurveMemo {
 public:
  void clear() { entries_.clear(); }
  double value(int32_t curve, double tau) {
    for (const Entry& e : entries_)
      if (e.curve == curve && e.tau == tau) return e.value;
    entries_.push_back({curve, tau, curve_at_local_time(curve, tau)});
    return entries_.back().value;
  }

 private:
  struct Entry {
    int32_t curve;
    double tau, value;
  };
  std::vector<Entry> entries_;
};

// The result slots of the records and, per node, its slots in record order;
// built once for a record table and rebuilt when the table changes.
struct Plan {
  int32_t records = -1, nodes = -1;
  std::vector<int32_t> faces;         // per record: its face (to see the table change)
  std::vector<int64_t> start;         // per record + 1: first slot
  std::vector<int32_t> slot_record;   // per slot
  std::vector<int64_t> node_start;    // per node + 1
  std::vector<int64_t> node_slots;    // slots of each node, ascending
  std::vector<double> force, weight;  // per slot
  std::vector<double> value, flow, face_pressure, area;  // per record
  std::vector<uint8_t> state, impulse;
  CurveMemo memo;
};

Plan& plan() {
  static Plan p;
  return p;
}

// The slots fit the table: the same records on the same faces, each face
// with as many nodes as it had.
bool plan_current(const Plan& p, int32_t records, int32_t nodes, int32_t faces,
                  const FaceLoadArrays& a) {
  if (p.records != records || p.nodes != nodes) return false;
  const FaceRules& rules = face_rules();
  for (int32_t r = 0; r < records; ++r) {
    const int32_t f = a.iface[kFaceLoadWords * r];
    if (p.faces[r] != f) return false;
    int32_t count = 0;
    if (f >= 1 && f <= faces) {
      const int32_t type = a.face1[6LL * (f - 1) + 4];
      count = type >= 1 && type <= 6 ? rules.type[type].nodes : 0;
    }
    if (p.start[r + 1] - p.start[r] != count) return false;
  }
  return true;
}

void build_plan(Plan& p, int32_t records, int32_t nodes, int32_t faces, const FaceLoadArrays& a) {
  const FaceRules& rules = face_rules();
  p.records = records;
  p.nodes = nodes;
  p.faces.assign(records, 0);
  p.start.assign(static_cast<size_t>(records) + 1, 0);
  std::vector<int32_t> slot_node;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t f = a.iface[kFaceLoadWords * r];
    p.faces[r] = f;
    FaceNodeList fn;
    if (f >= 1 && f <= faces) face_node_list(rules, a, f, fn);
    p.start[r + 1] = p.start[r] + fn.count;
    for (int k = 0; k < fn.count; ++k) slot_node.push_back(fn.node[k]);
  }
  const int64_t slots = p.start[records];
  p.slot_record.assign(slots, 0);
  for (int32_t r = 0; r < records; ++r)
    std::fill(p.slot_record.begin() + p.start[r], p.slot_record.begin() + p.start[r + 1], r);
  // Counting sort of the slots by node: ascending slots, so record order.
  p.node_start.assign(static_cast<size_t>(nodes) + 1, 0);
  for (int32_t node : slot_node) ++p.node_start[node];
  for (int32_t k = 0; k < nodes; ++k) p.node_start[k + 1] += p.node_start[k];
  p.node_slots.assign(slots, 0);
  std::vector<int64_t> next(p.node_start.begin(), p.node_start.end() - 1);
  for (int64_t s = 0; s < slots; ++s) p.node_slots[next[slot_node[s] - 1]++] = s;
  p.force.assign(3 * slots, 0.0);
  p.weight.assign(slots, 0.0);
  p.value.assign(records, 0.0);
  p.flow.assign(3LL * records, 0.0);
  p.face_pressure.assign(records, 0.0);
  p.area.assign(records, 0.0);
  p.state.assign(records, kInactive);
  p.impulse.assign(records, 0);
}

template <class T>
T* data_or_null(DbView<T> view, int64_t needed) {
  return view.size() >= needed ? view.data() : nullptr;
}

// Step 1: curve values, field records and the impulse flags, in record order.
void main_thread_pass(Plan& p, const FaceLoadArrays& a, int32_t faces) {
  const FaceRules& rules = face_rules();
  const double t = a.time;
  p.memo.clear();
  for (int32_t r = 0; r < p.records; ++r) {
    const int32_t* iw = a.iface + kFaceLoadWords * r;
    const double* rw = a.rface + kFaceLoadWords * r;
    p.state[r] = kInactive;
    p.impulse[r] = 0;
    const int32_t f = iw[0];
    if (f < 1 || f > faces || p.start[r + 1] == p.start[r]) continue;
    const bool blast = iw[1] == 0;
    const double start = blast ? 0.0 : rw[1], end = blast ? rw[6] : rw[2];
    if (a.face_ext[f - 1] == 0 || !(t >= start && t <= end)) continue;
    p.state[r] = kParallel;
    if (!blast) {
      const double tau = t - start;
      if (iw[2] == kFaceLoadShear)
        for (int d = 0; d < 3; ++d) {
          const int32_t c = iw[kFaceLoadFlowX - 1 + d];
          double& v = p.flow[3LL * r + d];
          if (c == 0)
            v = 0.0;
          else
            v = function_type_(c) == kCurveField ? curve_at_local_time(c, tau)
                                                 : p.memo.value(c, tau);
        }
      if (function_type_(iw[1]) == kCurveField) {
        p.state[r] = kMain;
        FieldCurve field{iw[1], tau};
        face_load_record(rules, a, r, field);
      } else {
        p.value[r] = p.memo.value(iw[1], tau);
      }
    }
    if (ig(kNodeParticleLoadMode) == kImpulseRequested) {
      p.impulse[r] = 1;
      ig(kNodeParticleLoadMode) = 1;
    }
  }
}

// Step 2: the bodies of the other records.
void parallel_pass(Plan& p, const FaceLoadArrays& a) {
  const FaceRules& rules = face_rules();
  const int64_t records = p.records;
  const uint8_t* state = p.state.data();
  const int64_t* start = p.start.data();
#pragma omp parallel for schedule(static) if (records > kMinParallelRecords)
  for (int64_t r = 0; r < records; ++r) {
    if (state[r] == kMain || start[r + 1] == start[r]) continue;
    FaceCurveValue constant;
    face_load_record(rules, a, r, constant);
  }
}

// Merged-node rule of a record: word 4, always 1 for an air-blast record.
bool spares_merged_nodes(const int32_t* iw) {
  return iw[1] == 0 || iw[3] == 1;
}

// Merge tables: nodes merged to another face.
struct MergeTables {
  const int32_t* merge = nullptr;
  const int32_t* n2f = nullptr;
  bool merged(int64_t k) const {
    return merge != nullptr && n2f != nullptr && merge[k] != 0 && n2f[k] >= 0;
  }
};

// Step 3: every node takes its slots in record order.
void gather(const Plan& p, const FaceLoadArrays& a, const MergeTables& merge, double dt) {
  double* eforce = db_view(slot::ip_node_eforce).data();
  const int64_t n = p.nodes, column = static_cast<int64_t>(ig(kContactCount)) * n;
  float* pressure = data_or_null(db_view(slot::ip_cont_pressure), column + n);
  float* friction = data_or_null(db_view(slot::ip_cont_friction), column + n);
  if (pressure != nullptr) pressure += column;
  if (friction != nullptr) friction += column;
  double* pforce = data_or_null(db_view(slot::ip_node_pforce), 3 * n);
  const int64_t* node_start = p.node_start.data();
  const int64_t* node_slots = p.node_slots.data();
  const int32_t* slot_record = p.slot_record.data();
  const uint8_t* state = p.state.data();
  const uint8_t* impulse = p.impulse.data();
  const double* force = p.force.data();
  const double* weight = p.weight.data();
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) {
    for (int64_t j = node_start[k]; j < node_start[k + 1]; ++j) {
      const int64_t s = node_slots[j];
      const int32_t r = slot_record[s];
      if (state[r] == kInactive) continue;
      const int32_t* iw = a.iface + kFaceLoadWords * static_cast<int64_t>(r);
      if (spares_merged_nodes(iw) && merge.merged(k)) continue;
      const double* fa = force + 3 * s;
      for (int d = 0; d < 3; ++d) eforce[3 * k + d] += fa[d];
      const bool shear = iw[1] != 0 && iw[2] == kFaceLoadShear;
      if (shear && friction != nullptr)
        friction[k] = static_cast<float>(friction[k] + std::fabs(weight[s]));
      if (!shear && pressure != nullptr) pressure[k] = static_cast<float>(pressure[k] - weight[s]);
      if (impulse[r] != 0 && pforce != nullptr) pforce[3 * k] += std::sqrt(dot_(fa, fa)) * dt;
    }
  }
}

// Step 4: face pressures, loaded areas, command forces and work.
void record_totals(const Plan& p, const FaceLoadArrays& a, const MergeTables& merge, double dt) {
  const FaceRules& rules = face_rules();
  float* face_pressure = db_view(slot::ip_face_pressure).data();
  const int64_t faces = db_view(slot::ip_face_pressure).size();
  auto routput = db_view(slot::ip_load_routput);
  for (int32_t r = 0; r < p.records; ++r) {
    const int32_t* iw = a.iface + kFaceLoadWords * static_cast<int64_t>(r);
    const int32_t o = iw[kFaceLoadOutput - 1];
    double* out = o >= 1 && 10LL * o <= routput.size() ? routput.data() + 10LL * (o - 1) : nullptr;
    if (out != nullptr) out[3] += p.area[r];
    if (p.state[r] == kInactive) continue;
    const int32_t f = iw[0];
    if (f <= faces)
      face_pressure[f - 1] = static_cast<float>(face_pressure[f - 1] + p.face_pressure[r]);
    if (out == nullptr) continue;
    FaceNodeList fn;
    face_node_list(rules, a, f, fn);
    for (int k = 0; k < fn.count; ++k) {
      const int64_t node = fn.node[k] - 1;
      if (spares_merged_nodes(iw) && merge.merged(node)) continue;
      const double* fa = p.force.data() + 3 * (p.start[r] + k);
      for (int d = 0; d < 3; ++d) out[d] += fa[d];
      out[4] += dot_(fa, a.velo + 3 * node) * dt;
    }
  }
}

// Rows of "load_pressure.out": one per LOAD_PRESSURE command, then one per
// LOAD_AIR_BLAST command.
void history_rows() {
  if (!load_history_row_due()) return;
  const int32_t first = ig(kLoadForceCount), commands = ig(kLoadPressureCount);
  std::vector<int64_t> records;
  for (int32_t i = 1; i <= commands; ++i) records.push_back(first + i);
  for (int32_t i = 1; i <= ig(kLoadAirBlastCount); ++i)
    records.push_back(air_blast_output_record(i));
  for (const int64_t o : records) {
    if (db_view(slot::ip_load_routput).size() < 10LL * o) return;
    const int64_t b = 10LL * (o - 1);
    const double* out = &db_at(slot::ip_load_routput, b + 1);
    const double f = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    fwrite_unit(kUnitLoadPressure, "(e13.6,i10,6e13.5)",
                {rg(kCurrentTime), db_at(slot::ip_load_ioutput, b + 1), f, out[0], out[1], out[2],
                 out[3], out[4]});
  }
}

}  // namespace

const FaceRules& face_rules() {
  static const FaceRules rules = build_face_rules();
  return rules;
}

void apply_load_face_() {
  const int32_t records = ig(kFaceLoadCount);
  if (records < 1) return;
  // Forces and areas of the LOAD_PRESSURE commands are those of this cycle.
  auto routput = db_view(slot::ip_load_routput);
  const int64_t first = ig(kLoadForceCount), commands = ig(kLoadPressureCount);
  for (int64_t o = first; o < first + commands && 10 * (o + 1) <= routput.size(); ++o)
    std::fill_n(routput.data() + 10 * o, 4, 0.0);
  for (int32_t i = 1; i <= ig(kLoadAirBlastCount); ++i) {
    const int64_t o = air_blast_output_record(i) - 1;
    if (10 * (o + 1) <= routput.size()) std::fill_n(routput.data() + 10 * o, 4, 0.0);
  }

  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  FaceLoadArrays a;
  a.iface = db_view(slot::ip_load_iface).data();
  a.rface = db_view(slot::ip_load_rface).data();
  a.face1 = db_view(slot::ip_face_1).data();
  a.face4 = db_view(slot::ip_face_4).data();
  a.face5 = db_view(slot::ip_face_5).data();
  a.face_ext = db_view(slot::ip_face_ext).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.ini_coord = db_view(slot::ip_node_ini_coord).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.time = rg(kCurrentTime);
  a.blast = blast_model_units();
  Plan& p = plan();
  if (!plan_current(p, records, nodes, faces, a)) build_plan(p, records, nodes, faces, a);
  a.value = p.value.data();
  a.flow = p.flow.data();
  a.slot_start = p.start.data();
  a.force = p.force.data();
  a.weight = p.weight.data();
  a.face_pressure = p.face_pressure.data();
  a.area = p.area.data();

  const double dt = rg(kTimeStep);
  MergeTables merge;
  merge.merge = data_or_null(db_view(slot::ip_node_merge), nodes);
  merge.n2f = data_or_null(db_view(slot::ip_merge_n2f), nodes);
  main_thread_pass(p, a, faces);
  parallel_pass(p, a);
  gather(p, a, merge, dt);
  record_totals(p, a, merge, dt);
  history_rows();
}

void clear_load_columns() {
  const int64_t n = ig(kNodeCount), column = static_cast<int64_t>(ig(kContactCount)) * n;
  for (slot::S s : {slot::ip_cont_pressure, slot::ip_cont_friction}) {
    auto view = db_view(s);
    if (view.size() >= column + n) std::fill_n(view.data() + column, n, 0.0f);
  }
  auto pressure = db_view(slot::ip_face_pressure);
  std::fill_n(pressure.data(), pressure.size(), 0.0f);
}
