// Built-ins that look something up: curves and functions (crv, fcn, dfcn),
// tables, maps, history values, user functions and Python calls, and the
// queries of the running model (nodes, parts, geometries, face sets, the
// nearest exterior face, waves and buried charges) under the phase rules of
// the model build. Queries whose data no stage writes yet (contacts, rigid
// bodies, joints, reactions, part energies) stop with a
// message naming the built-in.
#include <algorithm>
#include <array>
#include <cmath>

#include "analyses_entry.h"
#include "database.h"
#include "element_state.h"
#include "input/expressions/expr_machine.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_queries.h"
#include "numerics.h"
#include "output/sensors/sections.h"
#include "output/sensors/sensor_records.h"
#include "output/sensors/thickness_sensors.h"
#include "parameters.h"
#include "particles_entry.h"
#include "path_projection.h"
#include "python_engine.h"
#include "util.h"

namespace expr {
namespace {

constexpr int32_t kFunctionKeyword = 76;  // "FUNCTION": context of evaluator messages
constexpr int32_t kOpDfcn = 262;
constexpr int32_t kOpMap = 264;
constexpr int32_t kOpTable = 265;
constexpr int32_t kOpTableFcn = 284;
constexpr int32_t kOpSpecimen = 439;
constexpr int32_t kOpFuser = 454;
constexpr int32_t kOpHist = 456;
constexpr int32_t kOpVolfs = 226;
constexpr int32_t kOpDistSurf = 242;
constexpr int32_t kOpPathProj = 607;
constexpr int32_t kOpXn = 203;  // xn, yn, zn 203-205; vxn, vyn, vzn 206-208; vn 209
constexpr int32_t kOpVn = 209;
constexpr int32_t kOpAiryVp = 237;
constexpr int32_t kOpAiry = 238;
constexpr int32_t kOpAiryVn = 239;
constexpr int32_t kOpMineDry = 240;
constexpr int32_t kOpSigEff = 253;
constexpr int32_t kOpVolGeo = 254;
constexpr int32_t kOpVolGeo0 = 255;
constexpr int32_t kOpDvolGeo = 263;
constexpr int32_t kOpMpp = 433;
constexpr int32_t kOpMpa = 434;
constexpr int32_t kOpSlabx = 481;  // slabx, slaby, slabz 481-483
constexpr int32_t kOpSlabz = 483;
constexpr int32_t kOpXmaxP = 484;
constexpr int32_t kOpEpspPart = 486;
constexpr int32_t kOpPresPart = 487;
constexpr int32_t kOpDmgp = 601;
constexpr int32_t kOpVmaxP = 604;
constexpr int32_t kOpDmgPart = 605;
constexpr int32_t kOpCrrPart = 606;
constexpr int32_t kOpThicks = 485;
constexpr int32_t kOpVmaxDp = 490;  // vmax_dp(sub-domain ID, component)
constexpr int32_t kOpHists = 491;   // hists(id, k); epsxxs ... epszzs 492-494

constexpr int32_t kOpFxsec = 446;  // fxsec ... tsec 446-453
constexpr int32_t kOpTsec = 453;

// Built-ins that read one value of a point sensor's record by its ID.
bool sensor_code(int32_t code) {
  return code == 256 || (code >= 401 && code <= 420) || (code >= 436 && code <= 438) ||
         code == 455 || (code >= 461 && code <= 463) || code == 489;
}
constexpr int32_t kPartRecordMass = 10;  // part record words 10, 11: mass and added mass

int32_t nearest(double x) {
  return static_cast<int32_t>(std::lround(x));
}

// placeholder: queries whose data no stage writes yet stop with message 186 and the name.
[[noreturn]] void needs_model(int32_t code) {
  fail(kMsgInvalidOperation, operation_name(code), 1);
}

// A curve ID that names nothing: against the *FUNCTION being evaluated, or
// in the caller's context for other slots.
[[noreturn]] void missing_curve(const Machine& m, int32_t id) {
  if (m.function_record) {
    error1_(kFunctionKeyword, m.slot - ig(kCurveCount), -1, -1, kMsgFunctionInvalidCurveId, 1,
            record_word(m.slot, kRecordUserId), 0, 0);
  } else {
    error1_(-1, -1, -1, -1, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
  }
  stop_code_(1);
}

// A node ID that names no node: message 274 against the *FUNCTION being
// evaluated, else message 16 in the caller's context.
[[noreturn]] void missing_node(const Machine& m, int32_t id) {
  if (m.function_record) {
    error1_(kFunctionKeyword, m.slot - ig(kCurveCount), -1, -1, kMsgFunctionInvalidNodeId, 1,
            record_word(m.slot, kRecordUserId), 0, 0);
  } else {
    error1_(-1, -1, -1, -1, kMsgInvalidNodeId, 1, id, 0, 0);
  }
  stop_code_(1);
}

// A part ID that names no part: message 273 against the *FUNCTION being
// evaluated, else message 1 in the caller's context.
[[noreturn]] void missing_part(const Machine& m, int32_t id) {
  if (m.function_record) {
    error1_(kFunctionKeyword, m.slot - ig(kCurveCount), -1, -1, kMsgFunctionInvalidPartId, 1,
            record_word(m.slot, kRecordUserId), 0, 0);
  } else {
    error1_(-1, -1, -1, -1, kMsgInvalidPartId, 1, id, 0, 0);
  }
  stop_code_(1);
}

// A section ID that names no section: message 210 against the *FUNCTION
// being evaluated, else in the caller's context.
[[noreturn]] void missing_section(const Machine& m, int32_t id) {
  if (m.function_record) {
    error1_(kFunctionKeyword, m.slot - ig(kCurveCount), -1, -1, kMsgInvalidRigidBodyJointId, 1,
            record_word(m.slot, kRecordUserId), 0, 0);
  } else {
    error1_(-1, -1, -1, -1, kMsgInvalidRigidBodyJointId, 1, id, 0, 0);
  }
  stop_code_(1);
}

int32_t part_index(const Machine& m, int32_t id) {
  const int32_t p = ig(kPartCount) > 0 ? part_u2i_(id, 0) : 0;
  if (p == 0) missing_part(m, id);
  return p;
}

bool run_phase() {
  return ig(kModelBuildPhase) == 0;
}

// xn ... vn of a node by its ID in the run phase: current coordinate,
// velocity component or speed.
double node_query(const Machine& m, int32_t code, int32_t id) {
  const int32_t n = node_u2i_(id, 0);
  if (n == 0) missing_node(m, id);
  const int64_t base = 3LL * (n - 1);
  if (code <= kOpXn + 2) return db_at(slot::ip_node_coord, base + 1 + (code - kOpXn));
  if (code < kOpVn) return db_at(slot::ip_node_velo, base + 1 + (code - kOpXn - 3));
  const double vx = db_at(slot::ip_node_velo, base + 1), vy = db_at(slot::ip_node_velo, base + 2),
               vz = db_at(slot::ip_node_velo, base + 3);
  return std::sqrt(vx * vx + vy * vy + vz * vz);
}

// xn, yn, zn before the model exists: while the keywords are read and a
// parameter is defined (context 20000 of the parameter command, or the
// "PARAMETER" context of its definition lines), the coordinates of the
// deck's node record; elsewhere, as in the deck merge before any node is
// read, the position keeps its value, as do vxn ... vn.
void node_query_setup(Machine& m, int32_t code, int32_t p) {
  const int32_t context = ig(kMessageKeywordId);
  const bool defining = context == kMessageKeywordSilent ||
                        (context == kMessageKeywordParameter && keyword_reading_());
  if (code > kOpXn + 2 || !defining) return;
  const int32_t id = nearest(m.value[p]);
  int32_t position = 0;
  std::array<double, 3> x{};
  get_node_coordinate_init_(id, position, x);
  if (position == 0) error1_(kMessageKeywordParameter, -1, -1, -1, kMsgInvalidNodeId, 1, id, 0, 0);
  m.value[p] = x[static_cast<size_t>(code - kOpXn)];
}

// One-argument part, geometry and face-set queries: the argument and the
// result share position p.
bool one_argument_query(Machine& m, int32_t code, int32_t p) {
  const int32_t id = nearest(m.value[p]);
  double value = 0.0;
  if (sensor_code(code)) {
    m.value[p] = sensor_builtin_value_(code, id);
    return true;
  }
  if (code == kOpThicks) {
    m.value[p] = thickness_sensor_builtin_(id);
    return true;
  }
  if (code >= kOpFxsec && code <= kOpTsec) {
    if (run_phase() && (ig(kSectionCount) < 1 || section_u2i_(id) == 0)) missing_section(m, id);
    m.value[p] = section_builtin_value_(code, id);
    return true;
  }
  switch (code) {
    case kOpVolfs:
      value = m.aux != 0 ? 0.0 : face_set_volume_(id);
      break;
    case kOpDvolGeo:
      value = geo_volume_rate_(id);
      break;
    case kOpMpp:
    case kOpMpa:
      if (run_phase()) {
        double mass = 0.0, added = 0.0;
        get_part_mass_(part_index(m, id), mass, added);
        value = code == kOpMpp ? mass : added;
      } else if (const int32_t q = ig(kPartCount) > 0 ? part_u2i_(id, 0) : 0;
                 q != 0 && db_capacity(kPoolR, slot::ip_part_rdata) >= 1000LL * q) {
        value = db_at(slot::ip_part_rdata, 1000LL * (q - 1) + kPartRecordMass + code - kOpMpp);
      }
      break;
    case kOpDmgp:
      if (run_phase()) get_part_damage_(part_index(m, id), value);
      break;
    case kOpSigEff:
      // Once the part table exists; before it there is no stress to scan.
      if (ig(kPartCount) > 0) value = part_sig_eff_(part_index(m, id));
      break;
    default:
      return false;
  }
  m.value[p] = value;
  return true;
}

// Argument-list queries of parts, geometries, the nearest face, waves and
// buried charges.
bool list_query(Machine& m, const int32_t* r) {
  const int32_t code = r[3];
  const bool part_query =
      code == kOpEpspPart || code == kOpPresPart || code == kOpDmgPart || code == kOpCrrPart;
  const bool listed = (code >= kOpAiryVp && code <= kOpMineDry) || code == kOpVolGeo ||
                      code == kOpVolGeo0 || (code >= kOpSlabx && code <= kOpXmaxP) ||
                      code == kOpVmaxP || part_query;
  if (!listed) return false;
  double a[kMaxArguments] = {};
  const int32_t n = gather(m, r[0], r[1], a, true);
  const std::span<const double> args(a, static_cast<size_t>(n));
  double value = 0.0;
  if (code == kOpAiryVp) {
    airy_particle_velocity_(args, value);
  } else if (code == kOpAiry) {
    airy_wave_(args, value);
  } else if (code == kOpAiryVn) {
    airy_relative_velocity_(args, value);
  } else if (code == kOpMineDry) {
    mine_dry_(args, value, n);
  } else if (code == kOpVolGeo || code == kOpVolGeo0) {
    value = geo_volume_(nearest(a[0]), code == kOpVolGeo0 ? 1 : 0, a[1], nearest(a[2]));
    if (value == -1e20) value = 0.0;
  } else if (part_query) {
    if (ig(kPartDataReady) == 0) {
      const int32_t id = nearest(a[0]), component = nearest(a[1]);
      // An unknown part answers 0 for the value and stops for a position.
      if (component != 0) part_index(m, id);
      if (code == kOpEpspPart) value = epsp_part_(id, component);
      if (code == kOpPresPart) value = pres_part_(id, component);
      if (code == kOpDmgPart) value = dmg_part_(id, component);
      if (code == kOpCrrPart) value = crr_part_(id, component, a[2]);
    }
  } else if (run_phase()) {
    const int32_t id = nearest(a[0]);
    part_index(m, id);
    const std::array<double, 3> d{a[1], a[2], a[3]};
    if (code == kOpXmaxP) {
      value = part_xmax_(id, d);
    } else if (code == kOpVmaxP) {
      value = part_vmax_(id, d);
    } else {
      // slabx, slaby, slabz: the centre of the box face that faces the direction.
      std::array<double, 3> centre{}, extents{};
      std::array<double, 9> axes{};
      part_bounding_box_(id, centre, extents, axes);
      int32_t best = 0;
      double best_dot = 0.0;
      for (int32_t k = 0; k < 3; ++k) {
        const double s = dot_(&axes[static_cast<size_t>(3 * k)], d.data());
        if (k == 0 || std::abs(s) > std::abs(best_dot)) best = k, best_dot = s;
      }
      const int32_t i = code - kOpSlabx;
      const double sign = best_dot < 0.0 ? -1.0 : 1.0;
      value = centre[static_cast<size_t>(i)] + 0.5 * extents[static_cast<size_t>(best)] * sign *
                                                   axes[static_cast<size_t>(3 * best + i)];
    }
  }
  m.set(r[2], value);
  return true;
}

// dist_surf([dx, dy, dz]) at the point of the variables x, y, z.
void distance_query(Machine& m, const int32_t* r) {
  double a[kMaxArguments] = {};
  const int32_t n = gather(m, r[0], r[1], a, true);
  if (m.aux != 0) {
    m.set(r[2], 1e20);
    return;
  }
  const std::array<double, 3> point{expression_variable(kVarX), expression_variable(kVarY),
                                    expression_variable(kVarZ)};
  const std::array<double, 3> direction{a[0], a[1], a[2]};
  double distance = 1e20;
  int32_t face = 0;
  dist_surf_(point, distance, n >= 3 ? 1 : 0, direction, face);
  m.set(r[2], distance);
}

// crv(id [, x]) and fcn(id [, x]).
double curve_call(Machine& m, const double* a, int32_t n) {
  if (n < 1) fail(kMsgInvalidExpression, "crv", 1);
  const double x = n >= 2 ? a[1] : expression_clock();
  const int32_t id = nearest(a[0]);
  publish(evaluator_word(kReferencedCurveId), id);
  const int32_t phase = ig(kModelBuildPhase);
  if (phase == -1) return -id;  // while the deck is read the call names its curve
  const int32_t field = ig(kFieldValueCount) > 0 ? field_u2i_(id) : 0;
  if (field != 0) return phase == 1 ? -id : expression_variable(kVarFieldBase + field);
  const int32_t c = curve_u2i_(id, 0);
  if (c == 0) missing_curve(m, id);
  const bool own_integrated = m.function_record && record_word(m.slot, kRecordSwitch) != 0;
  const bool other_integrated = record_word(c, kRecordSwitch) != 0;
  const bool itself = m.function_record && c == m.slot;  // the scratch slot is no record
  double value = 0.0;
  if (!own_integrated && !other_integrated && !itself) {
    value = curve_value(c, x);
    publish(evaluator_word(kReferencedCurveId), id);
    publish(evaluator_word(kEvaluatedFunction), m.slot);
  } else {
    value = record_real(c, kRecordLastValue);  // a function calling itself: its previous value
  }
  // The calling function depends on what the called one depends on. The
  // record is shared by every thread: it is written only when that raises it.
  if (m.function_record) {
    int32_t& kind = record_word(m.slot, kRecordKind);
    const int32_t called =
        std::atomic_ref<int32_t>(record_word(c, kRecordKind)).load(std::memory_order_relaxed);
    if (called > std::atomic_ref<int32_t>(kind).load(std::memory_order_relaxed))
      publish(kind, called);
  }
  return value;
}

// Table and map lookups; a table cell holding text ends the evaluation.
double store_lookup(Machine& m, int32_t code, const double* a, int32_t n) {
  double result[kMaxArguments] = {};
  const std::span<const double> arguments(a, static_cast<size_t>(n));
  if (code == kOpMap) {
    get_map_value_(arguments, result, 1);
    return result[0];
  }
  if (code == kOpTable) get_table_value_(arguments, result);
  if (code == kOpTableFcn) get_table_fcn_value_(arguments, result);
  if (result[0] == kTextCellMarker) {
    if (!m.result.empty()) m.result[0] = kTextCellMarker;
    m.finished = true;
  }
  return result[0];
}

// Vector calls: the values of f3..f6 in, the result at f3, f3+1..f6 cleared.
void vector_call(Machine& m, const int32_t* r) {
  const int32_t code = r[3];
  double a[kMaxArguments] = {};
  int32_t n = 0;
  for (int32_t p = r[2]; p <= r[5]; ++p)
    if (is_value(m.type[p])) {
      if (n >= kMaxArguments) fail(kMsgInvalidExpression);
      a[n++] = m.value[p];
    }
  double value = 0.0;
  if (is_python(code)) {
    const std::span<const double> arguments(a, static_cast<size_t>(n));
    if (m.expected > 1) {
      int32_t count = m.expected;
      python_engine_run_(code - kPythonBase, n, arguments, count, m.result);
      value = m.result.empty() ? 0.0 : m.result[0];
    } else {
      double out[1] = {};
      int32_t count = 1;
      python_engine_run_(code - kPythonBase, n, arguments, count, out);
      value = out[0];
    }
  } else if (code == kOpFuser) {
    // User function 1 returns its first argument; the others need the model.
    if (ig(kModelBuildPhase) == 0) {
      const int32_t which = nearest(a[0]);
      if (which == 1)
        value = a[1];
      else if (which == 2)
        needs_model(code);
    }
  } else if (code == kOpHists) {
    value = sensor_history_builtin_(nearest(a[0]), nearest(a[1]));
  } else if (code > kOpHists && code <= kOpHists + 3) {
    value = sensor_builtin_value_(code, nearest(a[0]));
  } else if (code == kOpHist) {
    if (expression_variable(kVarElement) != 0.0) needs_model(code);
    const int32_t k = nearest(a[0]);
    if (k < 1 || kVarHistoryBase + k > kExpressionVariableCount)
      fail(kMsgInvalidExpression, "hist", 1);
    value = expression_variable(kVarHistoryBase + k);
  } else {
    needs_model(code);
  }
  if (r[9] == 1) {
    value = -value;
    if (!m.result.empty() && is_python(code)) m.result[0] = value;
  }
  for (int32_t p = r[2] + 1; p <= r[5]; ++p) m.clear(p);
  m.set(r[2], value);
}

}  // namespace

bool run_lookup_builtin(Machine& m, const int32_t* r) {
  const int32_t code = r[3];
  const OperationInfo info = operation_info(code);
  if (info.family == Family::kVectorCall) {
    vector_call(m, r);
    return true;
  }
  double a[kMaxArguments] = {};
  if (code == kOpDistSurf) {
    distance_query(m, r);
    return true;
  }
  // path_proj(id, s, component): once the part data are ready; 0 before.
  if (code == kOpPathProj) {
    gather(m, r[0], r[1], a, true);
    m.set(r[2], ig(kPartDataReady) == 0 ? path_proj_(nearest(a[0]), a[1], nearest(a[2])) : 0.0);
    return true;
  }
  // Node queries: the model's nodes in the run phase, the deck's before.
  if (code >= kOpXn && code <= kOpVn) {
    if (run_phase())
      m.value[r[2]] = node_query(m, code, nearest(m.value[r[0]]));
    else
      node_query_setup(m, code, r[2]);
    return true;
  }
  if (info.family == Family::kOneArgument && one_argument_query(m, code, r[2])) return true;
  if (list_query(m, r)) return true;
  // vmax_dp(sub-domain ID, component) over the particle domain.
  if (code == kOpVmaxDp) {
    gather(m, r[0], r[1], a, true);
    m.set(r[2], vmax_dp_(nearest(a[0]), nearest(a[1])));
    return true;
  }
  if (info.model_query) needs_model(code);
  switch (code) {
    case kOpCurve: {
      const int32_t n = gather(m, r[0], r[1], a, true);
      m.set(r[2], curve_call(m, a, n));
      return true;
    }
    case kOpDfcn: {
      if (gather(m, r[0], r[1], a, true) < 1) fail(kMsgInvalidExpression, "dfcn", 1);
      const int32_t c = curve_u2i_(nearest(a[0]), kFunctionKeyword);
      m.set(r[2], record_real(c, kRecordRate));
      return true;
    }
    case kOpFld:
      publish(evaluator_word(kReferencedCurveId), -nearest(m.value[r[0]]));
      return true;
    case kOpMap:
    case kOpTable:
    case kOpTableFcn: {
      const int32_t n = gather(m, r[0], r[1], a, true);
      const double value = store_lookup(m, code, a, n);
      if (!m.finished) m.set(r[2], value);
      return true;
    }
    case kOpSpecimen: {
      gather(m, r[0], r[1], a, true);
      // The table exists from the model build on; the build's early
      // evaluations read 0.
      double value = 0.0;
      if (ig(kModelBuildPhase) == 0) {
        if (ig(kSpecimenCount) != 1) {
          error_note_(" The expression built-in \"specimen\" reads the table of the deck's one"
                      " *SPECIMEN command.");
          fail(kMsgInvalidOperation, "specimen", 1);
        }
        specimen_function_(a[0], value);
      }
      m.set(r[2], value);
      return true;
    }
    default:
      return false;  // codes the compiler never writes do nothing
  }
}

}  // namespace expr
