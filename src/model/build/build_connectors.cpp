// Build phase after the particle domain: rigid-body joints, gravity,
// centrifugal loads and damping, rivets and dampers, heat flux, pre-stressed
// bolts and bolt failure, thermal body loads, element activation, added mass,
// the exterior-face marks, rebars, path projections, glue and spot welds, and
// at its end the heat-transfer switch and the node and element count echo.
#include "build_class_arrays.h"
#include "build_internal.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "logs.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "thermal_entry.h"

namespace {

int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}

// Step 1: joints between rigid bodies.
void joints() {
  const int64_t n = ig(kJointCount) = command_count(kKeywordRigidBodyJoint);
  if (n == 0) return;
  create_array(slot::ip_joint_idata, 100 * n);
  create_array(slot::ip_joint_rdata, 100 * n);
  create_array(slot::ip_joint_title, 80 * n);
  init_joint_();
}

// Step 3: up to three gravity slots.
void gravity() {
  for (int32_t b = 1; b <= kGravitySlots; ++b) gravity_direction(b) = 0;
  const int32_t n = command_count(kKeywordLoadGravity);
  if (n == 0) return;
  init_gravity_();
  if (n > kGravitySlots) error0_(kKeywordLoadGravity, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
}

// Step 4: centrifugal loads, two passes over the solid elements they load.
void centrifugal() {
  const int64_t n = ig(kLoadCentrifugalCount);
  if (n <= 0) return;
  create_array(slot::ip_cent_idata, 10 * n);
  create_array(slot::ip_cent_rdata, 10 * n);
  create_array(slot::ip_cent_ptr, n + 1);
  int32_t pairs = 0;
  init_centrifugal_(pairs, 1);
  create_array(slot::ip_cent_node, 2LL * pairs);
  init_centrifugal_(pairs, 2);
}

// Step 5: damping, with the per-class arrays of stiffness damping.
void damping() {
  const int64_t n = ig(kLoadDampingCount);
  if (n <= 0) return;
  create_array(slot::ip_damp_idata, 10 * n);
  create_array(slot::ip_damp_rdata, 10 * n);
  create_array(slot::ip_damp_ptr, n + 1);
  if (ig(kParticleDomainCount) != 0) create_array(slot::ip_pdomain_damp, ig(kParticleCount));
  int32_t list = 0;
  init_damping_(list, 1);
  create_array(slot::ip_damp_list, list);
  create_array(slot::ip_node_dforce, 3 * nodes());
  if (ig(kStiffnessDamping) == 1) {
    const auto data = KESTROM_CLASS_SLOTS(damp_data);
    const auto stress = KESTROM_CLASS_SLOTS(damp_stress);
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      create_array(static_cast<slot::S>(data[c]), 2 * class_count(c));
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      create_array(static_cast<slot::S>(stress[c]), 6 * class_points(c) * class_count(c));
  }
  init_damping_(list, 2);
}

// Steps 6 and 7: rivets and dampers, slave and master node lists.
template <class Init>
void two_sided(BuildState& state, int label, int64_t n, int64_t words_i, int64_t words_r,
               slot::I idata, slot::R rdata, slot::I ptr_s, slot::I ptr_m, Init init, slot::I snode,
               slot::I mnode, auto sforce, auto mforce, slot::R sfun, slot::R mfun) {
  if (n <= 0) return;
  progress_step(state, label);
  create_array(idata, words_i * n);
  create_array(rdata, words_r * n);
  create_array(ptr_s, n + 1);
  create_array(ptr_m, n + 1);
  int32_t s = 0, m = 0;
  init(s, m, 1);
  create_array(sforce, 3LL * s);
  create_array(mforce, 3LL * m);
  create_array(snode, s);
  create_array(mnode, m);
  create_array(sfun, s);
  create_array(mfun, m);
  init(s, m, 2);
}

// Step 8: heat conduction lists, in every build. Returns the element record count.
int32_t heat_flux() {
  int32_t elements = 0, face_records = 0;
  init_heat_flux_(elements, face_records, 1);
  create_array(slot::ip_hflux_ielement, 22LL * elements);
  create_array(slot::ip_hflux_relement, 10LL * elements);
  create_array(slot::ip_hflux_iface, 10LL * face_records);
  create_array(slot::ip_hflux_rface, 10LL * face_records);
  init_heat_flux_(elements, face_records, 2);
  return elements;
}

// Step 9: pre-stressed bolts become face-load records after those already there.
void prestressed_bolts() {
  const bool plain = command_count(kKeywordPrestressBolt) > 0;
  const bool blind = command_count(kKeywordPrestressBlindHoleBolt) > 0;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    int32_t face_loads = 0, bolts = 0;
    if (plain) init_prestress_(face_loads, bolts, pass);
    if (blind) init_prestress_blind_(face_loads, bolts, pass);
    if (face_loads == 0) continue;
    if (pass == 1) {
      create_array(slot::ip_load_iface, 10LL * face_loads);
      create_array(slot::ip_load_rface, 10LL * face_loads);
      create_array(slot::ip_bolt_idata, 10LL * bolts);
      create_array(slot::ip_bolt_rdata, 10LL * bolts);
    } else {
      ig(kFaceLoadCount) = checked_count(int64_t{ig(kFaceLoadCount)} + face_loads);
    }
  }
}

// Step 10: bolt failure; its pointer arrays are capped at 100,000 entries.
void bolt_failure() {
  if (command_count(kKeywordBoltFailure) == 0) return;
  const int64_t pointers = std::min<int64_t>(nodes() + 1, 100000);
  create_array(slot::ip_bforce_eptr, pointers);
  create_array(slot::ip_bforce_nptr, pointers);
  int32_t node_list = 0, element_list = 0;
  init_bolt_failure_(node_list, element_list, ig(kBoltFailureCount), 1);
  const int64_t b = ig(kBoltFailureCount);
  create_array(slot::ip_bforce_idata, 20 * b);
  create_array(slot::ip_bforce_rdata, 20 * b);
  create_array(slot::ip_bforce_nlist, node_list);
  create_array(slot::ip_bforce_elist, 2LL * element_list);
  init_bolt_failure_(node_list, element_list, ig(kBoltFailureCount), 2);
}

// Step 12: thermal body loads. Returns the command count.
int32_t thermal_body_loads() {
  const int32_t n = command_count(kKeywordLoadThermalBody);
  if (n == 0) return 0;
  create_array(slot::ip_load_therm_idata, 10LL * n);
  create_array(slot::ip_load_therm_rdata, 10LL * n);
  int32_t records = 0;
  init_load_thermal_body_(records, 1);
  create_array(slot::ip_load_itherm, 5LL * records);
  create_array(slot::ip_load_rtherm, 5LL * records);
  init_load_thermal_body_(records, 2);
  return n;
}

// Step 13: element activation.
void activation() {
  if (command_count(kKeywordActivateElement) == 0) return;
  int32_t records = 0;
  init_activate_(records, 1);
  create_array(slot::ip_activate_idata, 6LL * records);
  create_array(slot::ip_activate_rdata, 3LL * records);
  init_activate_(records, 2);
}

// Step 14: added mass.
void added_mass(BuildState& state) {
  const int64_t n = ig(kAddedMassCount);
  if (n < 1) {
    ig(kAddedMassOn) = 0;
    return;
  }
  progress_step(state, kProgressAddedMass);
  ig(kAddedMassOn) = 1;
  create_array(slot::ip_addmass_idata, 10 * n);
  create_array(slot::ip_addmass_rdata, 10 * n);
  int32_t list = 0;
  init_added_mass_(list, 1);
  create_array(slot::ip_addmass_list, list);
  // Directional masses, three per node, where a command spreads its mass so.
  if (ig(kDirectionalAddedMass) == 1 && db_capacity(kPoolR, slot::ip_node_vecmass) == 0)
    create_array(slot::ip_node_vecmass, 3LL * ig(kNodeCount));
  init_added_mass_(list, 2);
}

// Step 16: rebars in their host elements, couplings, contact arrays and hinges.
void rebars(BuildState& state) {
  if (ig(kRebarTrussCount) <= 0) return;
  progress_step(state, kProgressRebars);
  init_rebar_3_();
  init_rebar_4_();
  if (command_count(kKeywordCouplingRebar) > 0) init_rebar_5_(1);
  if (ig(kRebarContact) == 1) {
    const int64_t n = nodes(), f = faces();
    create_array(slot::ip_rebar_cont_idata, 100);
    create_array(slot::ip_rebar_cont_rdata, 100);
    create_array(slot::ip_rebar_cont_idmf, f);
    create_array(slot::ip_rebar_cont_idmn, n);
    create_array(slot::ip_rebar_cont_mfbuk, 6 * f);
    create_array(slot::ip_rebar_cont_buk, 40 * f);
    create_array(slot::ip_rebar_cont_pbuk, f + 1);
    create_array(slot::ip_rebar_cont_vmax, 2 * f);
    create_array(slot::ip_node_cforce, 3 * n);
  }
  init_rebar_hinge_();
}

// Steps 17 and 18: path projections, glue lines and glue surfaces: command
// records first, the point records after the counting pass; `tail_words`
// reals per point follow the real point records.
template <class Init>
void point_records(BuildState& state, int label, int64_t n, slot::I idata, slot::R rdata,
                   int64_t point_words, slot::I ipoint, slot::R rpoint, Init init,
                   int64_t tail_words = 0) {
  if (n <= 0) return;
  progress_step(state, label);
  create_array(idata, 100 * n);
  create_array(rdata, 100 * n);
  int32_t points = 0;
  init(points, 1);
  create_array(ipoint, point_words * points);
  create_array(rpoint, (point_words + tail_words) * points);
  init(points, 2);
}

void spot_welds(BuildState& state) {
  // Node welds take their values from a property: without any property
  // command they still go through the set-up, which refuses their unknown
  // property instead of dropping them unseen.
  if (ig(kSpotWeldCount) <= 0 && command_count(kKeywordConnectorSpotWeldNode) == 0) return;
  progress_step(state, kProgressSpotwelds);
  int32_t welds = 0, points = 0;
  init_spot_weld_(welds, points, 1);
  create_array(slot::ip_sw_idata, 100LL * welds);
  create_array(slot::ip_sw_rdata, 100LL * welds);
  create_array(slot::ip_sw_point_idata, 20LL * points);
  create_array(slot::ip_sw_point_rdata, 20LL * points);
  init_spot_weld_(welds, points, 2);
}

// Step 20: "[ NUMBER OF NODES ]" and "[ NUMBER OF ELEMENTS ]". The headings
// fill a field of their own length: a wider field would right-adjust them.
void count_echo() {
  write_iinfo_("[ NUMBER OF NODES ]", 0, 19, 0);
  write_blank_();
  write_iinfo_("", ig(kNodeCount), 0, 1);
  write_blank_();
  write_iinfo_("[ NUMBER OF ELEMENTS ]", 0, 22, 0);
  write_blank_();
  struct Row {
    const char* label;
    int32_t value;
  };
  const Row rows[] = {
      {"  Linear tetrahedra", ig(kSolidCountFirst + kTetl - 1)},
      {"  Linear pentahedra", ig(kSolidCountFirst + kPril - 1)},
      {"  Linear hexahedra", ig(kSolidCountFirst + kHexl - 1)},
      {"  Quadratic tetrahedra", ig(kSolidCountFirst + kTetq - 1)},
      {"  Quadratic pentahedra", ig(kSolidCountFirst + kPriq - 1)},
      {"  Quadratic hexahedra", ig(kSolidCountFirst + kHexq - 1)},
      {"  Cubic tetrahedra", ig(kSolidCountFirst + kTetc - 1)},
      {"  Cubic pentahedra", ig(kSolidCountFirst + kPric - 1)},
      {"  Cubic hexahedra", ig(kSolidCountFirst + kHexc - 1)},
      {"  Shells", ig(kShellCount)},
      {"  Springs", ig(kSpringCount)},
      {"  Rebar elements", ig(kRebarTrussCount)},
  };
  for (const Row& r : rows) write_iinfo_(info_label(r.label), r.value, kInfoLabelWidth, 1);
  write_blank_();
}

}  // namespace

void build_connectors(BuildState& state) {
  joints();
  if (int64_t{ig(kLoadDampingCount)} + command_count(kKeywordLoadGravity) +
          ig(kLoadCentrifugalCount) >
      0)
    progress_step(state, kProgressExternalLoadsPass2);
  gravity();
  centrifugal();
  damping();
  two_sided(state, kProgressConnectorSpr, ig(kSprCount), 50, 60, slot::ip_spr_idata,
            slot::ip_spr_rdata, slot::ip_spr_ptr_snode, slot::ip_spr_ptr_mnode, init_spr_,
            slot::ip_spr_snode, slot::ip_spr_mnode, slot::ip_spr_sforce, slot::ip_spr_mforce,
            slot::ip_spr_sfun, slot::ip_spr_mfun);
  rg(kDamperTimeStep) = 1e20;
  two_sided(state, kProgressConnectorDampers, ig(kDamperCount), 100, 100, slot::ip_damper_idata,
            slot::ip_damper_rdata, slot::ip_damper_ptr_snode, slot::ip_damper_ptr_mnode,
            init_damper_, slot::ip_damper_snode, slot::ip_damper_mnode, slot::ip_damper_sforce,
            slot::ip_damper_mforce, slot::ip_damper_sfun, slot::ip_damper_mfun);
  const int32_t heat_flux_elements = heat_flux();
  prestressed_bolts();
  bolt_failure();
  if (ig(kParticleLoadSource) != 0) {
    create_array(slot::ip_node_pforce, 3 * nodes());
    create_array(slot::ip_node_impulse, nodes());
  }
  const int32_t thermal_body = thermal_body_loads();
  activation();
  added_mass(state);
  mark_exterior_faces_();
  rebars(state);
  point_records(state, kProgressPathProjection, ig(kPathProjectionCount), slot::ip_path_proj_idata,
                slot::ip_path_proj_rdata, 10, slot::ip_path_proj_ipoint, slot::ip_path_proj_rpoint,
                init_path_project_);
  point_records(state, kProgressGlueLine, ig(kGlueLineCount), slot::ip_glue_line_idata,
                slot::ip_glue_line_rdata, 20, slot::ip_glue_point_idata, slot::ip_glue_point_rdata,
                init_glue_line_, kGlueWorkWords);
  point_records(state, kProgressGlueSurfaces, ig(kGlueSurfaceCount), slot::ip_glue_surf_idata,
                slot::ip_glue_surf_rdata, 20, slot::ip_glue_spoint_idata,
                slot::ip_glue_spoint_rdata, init_glue_surface_, kGlueWorkWords);
  spot_welds(state);
  // Surface heat loads, radiation and contact heat raise the switch as well:
  // without it a model with no conduction element would read them and never
  // apply them.
  const bool heat_loads = command_count(kKeywordLoadThermalSurface) > 0 ||
                          command_count(kKeywordLoadThermalRadiation) > 0 ||
                          ig(kFrictionHeatFlag) == 1;
  ig(kHeatConduction) =
      heat_flux_elements != 0 || thermal_body != 0 || ig(kBcTemperatureCount) != 0 || heat_loads
          ? 1
          : 0;
  // The covered face fractions belong to the heat exchanges.
  if (ig(kHeatConduction) == 1) create_array(slot::ip_face_shield, int64_t{ig(kFaceCount)});
  count_echo();
}
