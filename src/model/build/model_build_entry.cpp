// Model build entries called by the start-up: the build driver
// process_input_data_ and the restart entry.
//
// The driver is a list of phases, each in its own file: the prologue of global
// settings, the history layout, the model tables up to the per-class element
// arrays (with TIME and OUTPUT in between) and the mesh topology. A deck with
// a command whose builder does not exist yet stops before the first phase with
// a message that names the command, so no model is run with part of its input
// left out.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "build_internal.h"
#include "cfd_entry.h"
#include "clocks.h"
#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu/gpu_flags.h"
#include "gpu_entry.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "model_tables.h"
#include "output/sensors/sensor_setup.h"
#include "particles/particle_domain.h"
#include "sph/build/sph_explosive_rows.h"
#include "sph/build/sph_row_build.h"
#include "sph/solver/run_sph.h"
#include "units.h"
#include "util.h"

namespace {

// Keywords whose commands the build turns into model data. Each builder that
// lands adds its keyword here.
// clang-format off
constexpr int32_t kBuiltKeywords[] = {
    kKeywordTime,  kKeywordOutput, kKeywordCurve,      kKeywordPath,        kKeywordFunction,
    kKeywordTable, kKeywordMap,    kKeywordUnitSystem, kKeywordVelocityCap, kKeywordSmp,
    // Node, part and equation-of-state tables, their edits, part and element sets.
    kKeywordNode, kKeywordPart, kKeywordEos, kKeywordChangePartId, kKeywordInitialDisplacement,
    kKeywordRelocateNode, kKeywordSetPart, kKeywordSetElement, kKeywordSetNode,
    // Geometries, geometry sets and face sets.
    kKeywordGeometry, kKeywordSetGeometry, kKeywordSetFace,
    // Solid elements of the linear classes and the initial velocities.
    kKeywordElementLtet, kKeywordElementSolid, kKeywordElementLprism, kKeywordInitialVelocity,
    // Material properties (materials themselves are built per type), the
    // regularisation records and the pressure smoothing of damage.
    kKeywordPropDamage, kKeywordPropThermal, kKeywordRegularize, kKeywordSmoothPressure,
    // Initial and prescribed temperatures.
    kKeywordInitialTemperature, kKeywordBcTemperature,
    // Body and surface heat loads and radiation.
    kKeywordLoadThermalBody, kKeywordLoadThermalSurface, kKeywordLoadThermalRadiation,
    // Prescribed motion, nodal forces and the node and element outputs.
    kKeywordBcMotion, kKeywordLoadForce, kKeywordOutputNode, kKeywordOutputElement,
    kKeywordLoadAirBlast,
    // Symmetry planes, periodic conditions and teleports.
    kKeywordBcSymmetry, kKeywordBcPeriodic, kKeywordBcTeleport,
    kKeywordLoadPressure, kKeywordLoadShear,  // face loads
    // Paired and coupled loads.
    kKeywordLoadForceInteract, kKeywordLoadUndex, kKeywordLoadEmCable, kKeywordCouplingApollo,
    // Body loads.
    kKeywordLoadGravity, kKeywordLoadCentrifugal, kKeywordLoadDamping, kKeywordAddMass,
    // Local coordinate systems.
    kKeywordCoordinateSystem,
    // Generated meshes of boxes, pipes and bolt sets.
    kKeywordComponent,
    // Weld beads written to a keyword file (the run ends after them).
    kKeywordWeld,
    // Element sets chosen at the end of the run; paths laid on surfaces.
    kKeywordDefineElementSet, kKeywordPathProject,
    // Higher-order solid elements and the order change.
    kKeywordElementQtet, kKeywordElementQhex, kKeywordElementCtet, kKeywordElementChex,
    kKeywordElementQprism, kKeywordElementCprism, kKeywordChangePOrder,
    // Curving of generated higher-order nodes onto the smooth surface.
    kKeywordSmoothMesh,
    // Selective mass scaling.
    kKeywordSms, kKeywordSmsLinear, kKeywordSmsRolling, kKeywordSmsCluster,
    kKeywordFrequencyCutoff,
    // Removal of small or slow fragments at a given time.
    kKeywordFragmentCleanup,
    // Initial states of the integration points.
    kKeywordInitialStressFunction, kKeywordInitialPlasticStrainFunction,
    kKeywordInitialStateTexture, kKeywordRemap, kKeywordInitialStateWeldsim, kKeywordInitialStressWeldsim, kKeywordMaterialDirectionFamily,
    // Restart states of the integration points and nodes: text records and binary state files.
    kKeywordInitialState, kKeywordIncludeBinary,
    // Initial damage, yield-stress fields and heat-affected zones.
    kKeywordInitialDamageRandom, kKeywordInitialDamageSurfaceRandom, kKeywordInitialDamageFunction,
    kKeywordInitialYieldStressRandom, kKeywordInitialStateHaz,
    // Element clean-up and damage maps in and out.
    kKeywordCleanupElement, kKeywordInitialDamageMap, kKeywordOutputDamageMap,
    // The vulnerable area assessment (both names of the command).
    kKeywordVulnerableAreaAssessment,
    // Tables of material functions.
    kKeywordFunctionDiscretize,
    // Surface-to-surface contact and its accuracy table.
    kKeywordContact, kKeywordContactAccuracy, kKeywordContactPenetrationRelaxation,
    kKeywordOutputContactForce,
    // Contact forces on free nodes.
    kKeywordContactParticle,
    // Sensors.
    kKeywordOutputSensor, kKeywordOutputSensorPart, kKeywordOutputUser,
    kKeywordOutputUserCollection, kKeywordOutputSensorThickness, kKeywordOutputSection,
    kKeywordOutputWitnessPlate, kKeywordOutputJIntegral, kKeywordExportPressure,
    // Script modules and the sensors that call them.
    kKeywordScriptPython, kKeywordScriptPythonCode, kKeywordOutputSensorExtended,
    // Ignition of powder-burn grains.
    kKeywordPowderBurnIgnite,
    // The keyword-deck restart selection and switches; the initial contact
    // state it writes (the legacy records are read and left unused).
    kKeywordOutputState, kKeywordInitialContact, kKeywordInitialContactLegacy,
    // Spring connectors and curve dampers.
    kKeywordConnectorSpring, kKeywordConnectorDamper,
    // Joints between rigid bodies and self-piercing rivets.
    kKeywordRigidBodyJoint, kKeywordConnectorSpr,
    // Rigid bodies: merges, inertia, added nodes, damping, the update level
    // and rigid connectors.
    kKeywordRigidBodyMerge, kKeywordRigidBodyInertia, kKeywordRigidBodyAddNodes,
    kKeywordRigidBodyDamping, kKeywordRigidBodyUpdate, kKeywordConnectorRigid,
    // Glue lines and glue surfaces.
    kKeywordConnectorGlueLine, kKeywordConnectorGlueSurface,
    // Spot welds at table rows and at nodes, and their properties.
    kKeywordConnectorSpotWeld, kKeywordPropSpotWeld, kKeywordConnectorSpotWeldNode,
    // Pre-stressed bolts with a nut or in a blind hole.
    kKeywordPrestressBolt, kKeywordPrestressBlindHoleBolt,
    // Bolts that fail as a whole at a force or energy limit.
    kKeywordBoltFailure,
    // Tied meshes and the ties a keyword restart writes.
    kKeywordMerge, kKeywordMergeNodeToFace,
    // Failure of the ties.
    kKeywordMergeFailure,
    // The GPU commands (their settings without a GPU module are refused by
    // name) and the debug word of the GPU driver.
    kKeywordGpu, kKeywordGpuAdvanced, kKeywordGpuDevice, kKeywordGpuPriority, kKeywordDebug,
    // Rebar: bars given and generated, their initial state, the coupling
    // command and the rebar contact.
    kKeywordElementRebar, kKeywordComponentRebar, kKeywordInitialStateRebar,
    kKeywordCouplingRebar, kKeywordContactRebar,
    // Elements switched on and off during the run.
    kKeywordActivateElement,
    // Parts held as rigid groups for a period of the run.
    kKeywordPetrify,
    // Parameter fitting and the specimen table of the expressions.
    kKeywordOptimizationGa, kKeywordSpecimen,
    // Element refinement at model build and the interfaces it leaves; the
    // collapsed one-layer mesh of solid parts.
    kKeywordRefine, kKeywordRefineInterface, kKeywordCollapsePartThickness,
    // Build-time mesh edits: merged duplicated nodes, moves by functions and
    // by grading, layers through a part's thickness, holes drilled.
    kKeywordMergeDuplicatedNodes, kKeywordTransformMeshCartesian,
    kKeywordTransformMeshCylindrical, kKeywordRedistributeMeshCartesian,
    kKeywordSubdividePartThickness, kKeywordTrimHole,
    // Planar cuts during the run.
    kKeywordTrimSlab,
    // Trim lines cut during the run.
    kKeywordTrim,
    // Sheet thickness output of forming and the initial sheet thickness.
    kKeywordForming, kKeywordInitialThickness,
    // The damped settling phase after the termination time.
    kKeywordSpringback,
    // The particle domain with its air, HE, soil and SPH sub-domains, their
    // detonation points and structure contact, the prescribed blast-gas
    // states and the clean-up commands.
    kKeywordParticleDomain, kKeywordParticle, kKeywordParticleDetonation,
    kKeywordParticlePrescribeState, kKeywordParticleDomainCleanup,
    // Axial and planar jets of particle SPH sub-domains.
    kKeywordParticleSphJet, kKeywordParticleSphJetLsc,
    // The SPH sensors (refused by name without "SPH").
    kKeywordSphSensorPressure, kKeywordSphSensorWaterLevel, kKeywordSphSensorFlow,
    kKeywordSphSensorState, kKeywordSphSensorShapedCharge,
};
// clang-format on
// Keywords whose tables the build makes but whose stages cannot run yet:
// shells have no element stages, the SPH model has no step yet. Taken in
// check runs only.
constexpr int32_t kCheckRunKeywords[] = {
    kKeywordElementLtet,
    kKeywordElementSolid,
    kKeywordElementLprism,
    kKeywordElementShell,
    kKeywordSph,
    kKeywordSphDomain,
    kKeywordSphEmitter,
};
// Taken in check runs that keep the particle domain (option bit 3): the
// domain is sized and its particles generated, but no particle step runs.
constexpr int32_t kCheckRunParticleKeywords[] = {kKeywordParticleDomain, kKeywordParticleDetonation,
                                                 kKeywordParticle, kKeywordParticleRedistribute,
                                                 kKeywordParticleDomainCleanup};
// The gas domain's commands (CFD_GAS with CFD_HE, CFD_STATE with
// CFD_SOURCE); never with a particle domain, whose coupling to the gas is not
// built.
constexpr int32_t kCfdKeywords[] = {kKeywordCfdDomain, kKeywordCfdGas, kKeywordCfdDetonation,
                                    kKeywordCfdState, kKeywordCfdWindTunnel,
                                    kKeywordCfdReactiveParticle};
// Commands that act in the gas and mean nothing without it.
constexpr int32_t kGasOnlyKeywords[] = {kKeywordCfdReactiveParticle};
// Keywords whose commands the build reads, checks and stores but whose
// run-time stage does not exist yet: the run stops after the build, so the
// whole input is checked first. Taken in check runs.
constexpr std::array<int32_t, 0> kCheckedKeywords{};
// Ids that hold no deck input: the include transformations the reader writes
// and its own line stores.
constexpr int32_t kExemptKeywords[] = {kKeywordTransform, kKeywordTransformEnd,
                                       kKeywordRestartLines, kKeywordInputLines};

bool listed(std::span<const int32_t> ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Commands that act only on the particle domain: without a *PARTICLE_DOMAIN
// they would be read and do nothing.
constexpr int32_t kParticleDomainKeywords[] = {kKeywordParticle,
                                               kKeywordParticleDetonation,
                                               kKeywordParticleRedistribute,
                                               kKeywordParticleDomainCleanup,
                                               kKeywordParticlePrescribeState,
                                               kKeywordParticleSphJet,
                                               kKeywordParticleSphJetLsc};

// The SPH sensors: without an *SPH they would measure nothing.
constexpr int32_t kSphSensorKeywords[] = {kKeywordSphSensorPressure, kKeywordSphSensorWaterLevel,
                                          kKeywordSphSensorFlow, kKeywordSphSensorState,
                                          kKeywordSphSensorShapedCharge};

// Names every command of `ids` when the deck has no command of `host`.
bool refuse_commands_without(int32_t host, std::span<const int32_t> ids, const char* note) {
  if (keyword_command_count(host) > 0) return false;
  bool refused = false;
  for (int32_t id : ids) {
    if (keyword_command_count(id) < 1) continue;
    error_note_(note);
    error0_(id, 1, 0, 0, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  return refused;
}

// Spheres, prepacked spheres and cylinders share the component keyword with
// the built shapes; each such command is named by its own keyword.
bool refuse_unbuilt_component_types() {
  bool refused = false;
  const int32_t n = keyword_command_count(kKeywordComponent);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t type = command_integer(
        kKeywordComponent, keyword_record_length(kPoolI, kKeywordComponent) * (k - 1) + 1);
    if (component_type_built_(type)) continue;
    error0_(2000 + type, k, 0, 0, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  return refused;
}

// Keyword names read under a built keyword id whose own reading no stage
// carries out: ORSA_VELK's eight reals share the section output's id, whose
// set-up reads the integers and reals of OUTPUT_SECTION's card.
struct RefusedName {
  std::string_view name, reason;
};
constexpr RefusedName kRefusedNames[] = {
    {"ORSA_VELK", "no stage reads its cards"}};

struct RefusedCommand {
  std::string_view name;
  int32_t keyword_id, ordinal;
};

std::vector<RefusedCommand>& refused_commands() {
  static std::vector<RefusedCommand> commands;
  return commands;
}

// The commands read under a refused name, each named.
bool refuse_named_commands() {
  for (const RefusedCommand& c : refused_commands()) {
    for (const RefusedName& r : kRefusedNames)
      if (r.name == c.name)
        error_note_(" The command is *" + std::string(c.name) + ": " + std::string(r.reason) + ".");
    error0_(c.keyword_id, c.ordinal, 0, 0, kMsgCommandNotAvailable, 0);
  }
  return !refused_commands().empty();
}

// Names every command whose keyword has no builder yet; any such command ends
// the run with exit code 2 before the first phase.
void refuse_unbuilt_commands() {
  bool refused = refuse_unbuilt_gpu_settings_();
  refused = refuse_named_commands() || refused;
  refused = refuse_commands_without(
                kKeywordParticleDomain, kParticleDomainKeywords,
                " The command acts on the particle domain, and the deck has no *PARTICLE_DOMAIN.") ||
            refused;
  refused = refuse_commands_without(
                kKeywordSph, kSphSensorKeywords,
                " The command measures SPH particles, and the deck has no *SPH.") ||
            refused;
  refused = refuse_commands_without(
                kKeywordCfdDomain, kGasOnlyKeywords,
                " The command acts in the gas domain, and the deck has no *CFD_DOMAIN.") ||
            refused;
  for (int32_t id = 1; id <= kKeywordIdCount; ++id) {
    if (keyword_command_count(id) < 1) continue;
    // Materials are built per type; their damage and equation-of-state links wait.
    if (id == kKeywordMat) {
      refused = refuse_unbuilt_materials_() || refused;
      continue;
    }
    // Sensors of the particle, rebar, SPH and CFD kinds.
    if (id == kKeywordOutputSensor) refused = refuse_unbuilt_sensor_kinds_() || refused;
    // Ties of discrete and SPH particles.
    if (id == kKeywordMerge) refused = refuse_unbuilt_merge_kinds_() || refused;
    // Particle-domain input whose stages wait.
    if (id == kKeywordParticleDomain) refused = refuse_unbuilt_particle_domain_kinds_() || refused;
    // An SPH model runs only with the step of its formulation (check runs
    // build it without stepping).
    if ((id == kKeywordSph || id == kKeywordSphDomain || id == kKeywordSphEmitter) &&
        ig(kCheckRunFlag) != 1 && keyword_command_count(kKeywordSph) > 0) {
      const int32_t code = command_integer(kKeywordSph, 3);
      const int32_t formulation = sph::sph_decode_formulation_(code == 0 ? 1006 : code).first;
      // The 2-D solver (formulation 24) runs its own step, without emitters.
      if (id == kKeywordSph && code == 24) {
        if (keyword_command_count(kKeywordSphEmitter) > 0) {
          error_note_(" The 2-D SPH solver (formulation 24) has no emitters.");
          error0_(kKeywordSphEmitter, 1, 0, 0, kMsgCommandNotAvailable, 0);
          refused = true;
        }
        continue;
      }
      const bool built = code != 24 && formulation != 0 && sph_fluid_step_built_(formulation);
      if (id == kKeywordSph && formulation != 0 && !built) {
        error_note_(" The SPH step of formulation " + std::to_string(formulation) +
                    " is not built yet.");
        error0_(kKeywordSph, 1, 0, 0, kMsgCommandNotAvailable, 0);
        refused = true;
        continue;
      }
      // The Classic and Solid steps have no emitter pass: emitted particles
      // would wait for ever.
      if (id == kKeywordSph && built && !sph_fluid_step_emits_(formulation) &&
          keyword_command_count(kKeywordSphEmitter) > 0) {
        error_note_(" SPH formulation " + std::to_string(formulation) + " has no emitters.");
        error0_(kKeywordSphEmitter, 1, 0, 0, kMsgCommandNotAvailable, 0);
        refused = true;
        continue;
      }
      // The model, its domain walls and its emitter run with the step of
      // their formulation.
      if (built) continue;
    }
    // Component shapes whose generators wait.
    if (id == kKeywordComponent) refused = refuse_unbuilt_component_types() || refused;
    if (listed(kBuiltKeywords, id) || listed(kExemptKeywords, id) || listed(kCfdKeywords, id))
      continue;
    // Read and checked by the build, refused after it (refuse_unrun_commands).
    if (listed(kCheckedKeywords, id)) continue;
    if (ig(kCheckRunFlag) == 1 && listed(kCheckRunKeywords, id)) continue;
    // The detonation points of SPH explosive rows, read by the SPH build
    // (check runs), lighting the rows' charges (runs whose step burns them).
    if (id == kKeywordDetonationPoint && keyword_command_count(kKeywordSph) > 0 &&
        (ig(kCheckRunFlag) == 1 || sph::sph_explosive_rows_()))
      continue;
    if (ig(kCheckRunFlag) == 1 && ig(kCheckRunOptionBitFirst + 3) == 1 &&
        listed(kCheckRunParticleKeywords, id))
      continue;
    // A material is named by its material type (the second integer of the record).
    const int32_t shown = id == kKeywordMat ? 1000 + command_integer(id, 2) : id;
    // Nothing creates particles for the water-entry step, and its solver step
    // moves none: a run would crawl to its end time with the command ignored.
    if (id == kKeywordSphWaterEntryLab)
      error_note_(" The water-entry SPH step has no particles and no solver in this version.");
    error0_(shown, 1, 0, 0, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  if (refused) {
    gpu_destroy_();
    stop_code_(2);
  }
}

// Names every command of kCheckedKeywords once the build has checked the
// input; any such command ends the run with exit code 2.
void refuse_unrun_commands() {
  if (ig(kCheckRunFlag) == 1) return;
  bool refused = false;
  for (const int32_t id : kCheckedKeywords) {
    if (keyword_command_count(id) < 1) continue;
    error_note_(" The command is read and checked, but its run-time stage is not built yet.");
    error0_(id, 1, 0, 0, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  if (!refused) return;
  gpu_destroy_();
  stop_code_(2);
}

// Keyword ids 1..1,000 have arrays in the keyword store.
bool has_store(int32_t kw) {
  return kw >= 1 && kw <= 1000;
}

}  // namespace

bool keyword_name_refused_(std::string_view name) {
  return std::any_of(std::begin(kRefusedNames), std::end(kRefusedNames),
                     [name](const RefusedName& r) { return r.name == name; });
}

void note_refused_command_(std::string_view name, int32_t keyword_id, int32_t ordinal) {
  refused_commands().push_back({name, keyword_id, ordinal});
}

bool component_type_built_(int32_t type) {
  // Boxes, spheres, bolt sets, pipes, cylinders, irregular boxes and
  // prepacked spheres.
  return type >= 1 && type <= 7;
}

bool keyword_built_(int32_t keyword_id) {
  return listed(kBuiltKeywords, keyword_id);
}

bool keyword_accepted_(int32_t keyword_id) {
  // The SPH model, its walls and its emitter run when the step of their
  // formulation is built (and feeds emitters), detonation points with SPH
  // explosive rows, the gas commands without a particle domain
  // (refuse_unbuilt_commands names the others).
  return listed(kBuiltKeywords, keyword_id) || listed(kExemptKeywords, keyword_id) ||
         listed(kCfdKeywords, keyword_id) || keyword_id == kKeywordSph ||
         keyword_id == kKeywordSphDomain || keyword_id == kKeywordSphEmitter ||
         keyword_id == kKeywordDetonationPoint;
}

// ---- Keyword store readers ----------------------------------------------------------

int32_t command_count(int32_t keyword_id) {
  return keyword_command_count(keyword_id);
}
int32_t command_integer(int32_t keyword_id, int64_t k) {
  if (!has_store(keyword_id) || k < 1) return 0;
  const slot::I s = db_sub(slot::ip_ikey, keyword_id);
  return k <= db_filled_length(kPoolI, s) ? db_at(s, k) : 0;
}
double command_real(int32_t keyword_id, int64_t k) {
  if (!has_store(keyword_id) || k < 1) return 0.0;
  const slot::R s = db_sub(slot::ip_rkey, keyword_id);
  return k <= db_filled_length(kPoolR, s) ? db_at(s, k) : 0.0;
}
double command_function(int32_t keyword_id, int64_t k) {
  if (!has_store(keyword_id) || k < 1) return 0.0;
  const slot::R s = db_sub(slot::ip_rfcn, keyword_id);
  return k <= db_filled_length(kPoolR, s) ? db_at(s, k) : 0.0;
}
int32_t command_record_integer(int32_t keyword_id, int32_t c, int32_t j) {
  const int64_t length = keyword_record_length(0, keyword_id);
  return command_integer(keyword_id, length * (c - 1) + j);
}
double command_record_real(int32_t keyword_id, int32_t c, int32_t j) {
  const int64_t length = keyword_record_length(1, keyword_id);
  return command_real(keyword_id, length * (c - 1) + j);
}
std::string_view command_text(int32_t keyword_id, int64_t first, int64_t n) {
  if (!has_store(keyword_id) || first < 1 || n < 1) return {};
  const slot::C s = db_sub(slot::ip_ckey, keyword_id);
  const int64_t filled = db_filled_length(kPoolC, s);
  if (first > filled) return {};
  n = std::min(n, filled - first + 1);
  return {&db_at(s, first), static_cast<size_t>(n)};
}

// ---- Array sizes ----------------------------------------------------------------------

void stop_build(std::string_view text) {
  for (int unit : {kUnitScreen, kUnitInfo}) list_write(unit, std::string(text));
  gpu_destroy_();
  stop_code_(1);
}

std::vector<int32_t> work_table(int64_t n) {
  if (n < 0 || static_cast<uint64_t>(n) > std::vector<int32_t>().max_size())
    stop_build("Allocation would exceed memory limit");
  try {
    return std::vector<int32_t>(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    stop_build("Allocation would exceed memory limit");
  }
}

int32_t checked_count(int64_t n) {
  if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
    stop_build("Integer overflow when calculating the amount of memory to allocate");
  return static_cast<int32_t>(n);
}

namespace {
template <class Slot>
void grow(Slot k, int64_t n) {
  if (n < 0) stop_build("Integer overflow when calculating the amount of memory to allocate");
  if (n > 0) db_expand(k, n);
}
}  // namespace
void create_array(slot::I k, int64_t n) {
  grow(k, n);
}
void create_array(slot::R k, int64_t n) {
  grow(k, n);
}
void create_array(slot::S k, int64_t n) {
  grow(k, n);
}
void create_array(slot::C k, int64_t n) {
  grow(k, n);
}
void ensure_array(slot::I k, int64_t n) {
  const int64_t have = db_capacity(kPoolI, k);
  if (have < n) db_expand(k, n - have);
}
void ensure_array(slot::R k, int64_t n) {
  const int64_t have = db_capacity(kPoolR, k);
  if (have < n) db_expand(k, n - have);
}
void ensure_array(slot::S k, int64_t n) {
  const int64_t have = db_capacity(kPoolS, k);
  if (have < n) db_expand(k, n - have);
}

// ---- Progress ---------------------------------------------------------------------------

void progress_step(BuildState& state, int k) {
  if (!state.active[static_cast<size_t>(k)]) return;
  print_progress_(state.percent, progress_label(k));
  state.percent += ig(kModelBuildProgressStep);
}

// ---- Driver ----------------------------------------------------------------------------------

void build_model_stages(int32_t& work_size) {
  BuildState state;
  build_prologue(state);
  set_history_layout_();
  build_model_tables_1(state);
  build_time_command();
  build_output_command();
  build_model_tables_2(state);
  build_topology(state);
  check_part_materials_();
  build_geometries_and_sets(state);
  build_initial_states(state);
  build_contact(state);
  build_loads_outputs(state);
  build_mass_scaling(state);
  build_particles(state);
  build_connectors(state);
  build_end(state, work_size);
}

void process_input_data_(int32_t& work_size) {
  ig(kInputPhase) = 1;
  refuse_unbuilt_commands();
  build_model_stages(work_size);
  refuse_unrun_commands();
}
