// Prologue of the model build: command counts, GPU switches, the progress
// table, the unit system, the random seed, the single-command switches and
// their echoes, and the shape-function tables of the solid classes.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "build_internal.h"
#include "build_placeholders.h"
#include "contact_entry.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "parameters.h"
#include "python_engine.h"
#include "shape_functions.h"
#include "startup.h"
#include "units.h"
#include "units_system.h"

namespace {

// Entry k - 1 names build step k, and progress_flags sets its flags by those same step numbers.
// For example, the ninth entry, "Initializing GPU", goes with f[9]. Inserting or moving a label
// therefore means renumbering the flags in the same edit.
constexpr std::string_view kLabels[kProgressLabels] = {
    "Element connectivity",
    "Faces and edges",
    "Element properties - pass 1",
    "Initial velocities",
    "Contact",
    "Boundary conditions",
    "External loads - pass 1",
    "Generate welds",
    "Initializing GPU",
    "Selective mass scaling",
    "Frequency cut-off",
    "Particle domain",
    "Particle domain - fill",
    "Particle domain - set locations",
    "Particle domain - set velocities",
    "Particle domain - cleanup",
    "External loads - pass 2",
    "Connector SPR",
    "Connector dampers",
    "Added mass",
    "Rebars",
    "Glue line",
    "Glue surfaces",
    "Spotwelds",
    "Cross section output",
    "Regularization",
    "Vulnerable area assessment",
    "Computational fluid dynamics",
    "Merge connectivity - pass 1",
    "Element properties - pass 2",
    "Initializing HAZ",
    "Element properties - pass 3",
    "Merge connectivity - pass 2",
    "Path projection",
};

int32_t count(int32_t kw) {
  return command_count(kw);
}

// Fills the count words that later steps of the prologue read instead of asking the keyword store
// again. current_progress_counts, contact_ids, switch_commands and the analysis-type echo depend
// on them, so this has to run before any of those.
void copy_command_counts() {
  ig(kBcMotionCount) = count(kKeywordBcMotion);
  ig(kBcTemperatureCount) = count(kKeywordBcTemperature);
  ig(kContactCount) = count(kKeywordContact);
  ig(kLoadPressureCount) = count(kKeywordLoadPressure);
  ig(kLoadForceCount) = count(kKeywordLoadForce);
  ig(kLoadAirBlastCount) = count(kKeywordLoadAirBlast);
  ig(kLoadDampingCount) = count(kKeywordLoadDamping);
  ig(kLoadCentrifugalCount) = count(kKeywordLoadCentrifugal);
  ig(kSmsClusterCount) = count(kKeywordSmsCluster);
  ig(kSmsRollingCount) = count(kKeywordSmsRolling);
  ig(kBcPeriodicCount) = count(kKeywordBcPeriodic);
  ig(kFrequencyCutoffCount) = count(kKeywordFrequencyCutoff);
  ig(kParticleDomainCount) = count(kKeywordParticleDomain);
  ig(kSprCount) = count(kKeywordConnectorSpr);
  ig(kDamperCount) = count(kKeywordConnectorDamper);
  ig(kAddedMassCount) = count(kKeywordAddMass);
  ig(kGlueLineCount) = count(kKeywordConnectorGlueLine);
  ig(kGlueSurfaceCount) = count(kKeywordConnectorGlueSurface);
  // Two different commands feed one word: three of the first and two of the second give 5.
  ig(kSpotWeldCount) = count(kKeywordConnectorSpotWeld) + count(kKeywordPropSpotWeld);
  ig(kSectionCount) = count(kKeywordOutputSection);
  // Holds the number of commands, not a plain 0 or 1. With the check-run option it is forced to 0,
  // and the echo then names the run "Transient explicit" even if the deck has the command.
  ig(kVulnerableAreaMode) =
      ig(kCheckRunOptionFlag) == 1 ? 0 : count(kKeywordVulnerableAreaAssessment);
  ig(kMergeCount) = count(kKeywordMerge);
  ig(kFragmentCleanupCount) = count(kKeywordFragmentCleanup);
  ig(kPathProjectionCount) = count(kKeywordPathProject);
  require_single(kKeywordCfdDomain);
  // The test is for exactly one command, so a repeated command, which require_single reports,
  // leaves the switch at 0.
  ig(kCfdOn) = count(kKeywordCfdDomain) == 1 ? 1 : 0;
  if (ig(kCfdOn) == 1) ig(kGpuSwitchFirst) = 0;
}

// Looks at eight consecutive switch words from kGpuSwitchFirst on. The words must stay contiguous,
// and a zero or negative word counts as off.
bool any_gpu_module() {
  for (int word = kGpuSwitchFirst; word < kGpuSwitchFirst + 8; ++word)
    if (ig(word) > 0) return true;
  return false;
}

// Takes some counts from the words set by copy_command_counts and the others straight from the
// keyword store. progress_flags tests the numeric ones only for being above zero, so the sums
// merely join commands that share one step.
ProgressCounts current_progress_counts() {
  ProgressCounts c;
  // Widening the first operand makes the whole sum 64-bit, so two large 32-bit counts cannot
  // overflow when added. The other sums below use the same form.
  c.nodes_and_components = int64_t{count(kKeywordNode)} + count(kKeywordComponent);
  c.contacts = ig(kContactCount);
  c.boundary_conditions = int64_t{count(kKeywordBcTemperature)} + count(kKeywordConnectorRigid) +
                          count(kKeywordBcMotion);
  c.loads_pass1 = int64_t{count(kKeywordLoadPressure)} + count(kKeywordLoadForce) +
                  count(kKeywordLoadShear) + count(kKeywordLoadAirBlast) +
                  count(kKeywordBcPeriodic);
  c.welds = count(kKeywordWeld);
  c.gpu_on = any_gpu_module();
  c.mass_scaling =
      int64_t{count(kKeywordSmsRolling)} + count(kKeywordSmsCluster) + count(kKeywordSms);
  c.frequency_cutoffs = ig(kFrequencyCutoffCount);
  c.particle_domains = ig(kParticleDomainCount);
  c.loads_pass2 = int64_t{count(kKeywordLoadDamping)} + count(kKeywordLoadGravity) +
                  count(kKeywordLoadCentrifugal);
  c.connector_spr = ig(kSprCount);
  c.connector_dampers = ig(kDamperCount);
  c.added_mass = ig(kAddedMassCount);
  // The larger of the two counts is enough here, since either command alone must switch the rebar
  // step on.
  c.rebars = std::max(count(kKeywordElementRebar), count(kKeywordComponentRebar));
  c.glue_lines = ig(kGlueLineCount);
  c.glue_surfaces = ig(kGlueSurfaceCount);
  c.spot_welds = ig(kSpotWeldCount);
  c.section_outputs = ig(kSectionCount);
  c.regularize = count(kKeywordRegularize);
  c.vaa = ig(kVulnerableAreaMode);
  c.check_run = ig(kCheckRunFlag) == 1;
  c.cfd_on = ig(kCfdOn);
  c.merges = ig(kMergeCount);
  c.haz = count(kKeywordInitialStateHaz);
  c.path_projections = ig(kPathProjectionCount);
  return c;
}

// The flags come first because the step size is derived from them. The percentage starts at one
// full step rather than at 0.
void set_up_progress(BuildState& state) {
  state.active = progress_flags(current_progress_counts());
  ig(kModelBuildProgressStep) = progress_step_size(state.active, any_gpu_module());
  state.percent = ig(kModelBuildProgressStep);
}

// Context-free messages 107 and 110: the run ends outside a check run; in a
// check run they are recorded and the build goes on to the input-error check.
void context_free_error(int32_t message) {
  error_code_(0, 0, 0, 0);
  error_(0, message, 0, 0);
}

// Handles three cases: one command sets the system, none is an error only if something in the deck
// needs units, and several are refused. Both words are zeroed first, so they stay 0 whenever no
// single command is given.
void unit_system() {
  ig(kModelUnitSystem) = 0;
  ig(kTemperatureScale) = 0;
  const int32_t commands = count(kKeywordUnitSystem);
  if (commands == 0) {
    if (ig(kMaterialLibraryUsed) != 0) context_free_error(kMsgFreeMaterialLibraryNeedsUnitSystem);
    if (ig(kMaterialObjectsUsed) != 0) context_free_error(kMsgFreeMaterialObjectsNeedUnitSystem);
  }
  if (commands == 1) {
    ig(kModelUnitSystem) = command_integer(kKeywordUnitSystem, 1);
    int32_t has_title = 0;
    set_title_(command_text(kKeywordUnitSystem, 1, kUnitNameWidth), unit_string_.temperature,
               has_title, kUnitNameWidth);
    unit_system_scale_factors_();
    // Read after unit_system_scale_factors_, so the letter is the one that call leaves in place.
    // Only capital C and F are recognised; any other first character keeps the temperature scale
    // at 0.
    const char first = unit_string_.temperature[0];
    if (first == 'C') ig(kTemperatureScale) = 1;
    if (first == 'F') ig(kTemperatureScale) = 2;
  } else if (commands == 0) {
    // Each of these commands that is present gets its own error, so a deck with all three and no
    // unit system raises the message three times.
    for (int32_t kw : {kKeywordFragmentCleanup, kKeywordPblastAir, kKeywordPsoil})
      if (count(kw) > 0) error0_(kw, 1, 0, 0, kMsgUnitSystemRequired, 1);
  } else {
    error0_(kKeywordUnitSystem, 2, 0, 0, kMsgTooManyUnitSystemCommands, 1);
  }
}

void particle_contact() {
  // Clearing first gives all eight values a defined 0 when the command is absent. Words count from
  // 0 and command fields from 1, so k = 0 takes field 1.
  for (int k = 0; k < 8; ++k) rg(kParticleContactFirst + k) = 0.0;
  require_single(kKeywordParticleContact);
  if (count(kKeywordParticleContact) == 1)
    for (int k = 0; k < 8; ++k)
      rg(kParticleContactFirst + k) = command_real(kKeywordParticleContact, k + 1);
}

// Stores the four caps, with 0 standing for a field not given. Only the two particle caps then
// turn 0 into 1e20, in effect no limit; the node and CFD caps keep the 0, which is what their
// readers see.
void velocity_caps() {
  require_single(kKeywordVelocityCap);
  const bool given = count(kKeywordVelocityCap) == 1;
  rg(kNodeVelocityCap) = given ? command_real(kKeywordVelocityCap, 1) : 0.0;
  rg(kParticleVelocityCap) = given ? command_real(kKeywordVelocityCap, 2) : 0.0;
  rg(kGasParticleVelocityCap) = given ? command_real(kKeywordVelocityCap, 3) : 0.0;
  rg(kCfdVelocityCap) = given ? command_real(kKeywordVelocityCap, 4) : 0.0;
  if (rg(kParticleVelocityCap) == 0.0) rg(kParticleVelocityCap) = 1e20;
  if (rg(kGasParticleVelocityCap) == 0.0) rg(kGasParticleVelocityCap) = 1e20;
}

// Sets the starting values that the commands then override. It must run before switch_commands and
// rebar_contact: run later, it would wipe the added-mass, beta, rigid-body and rebar-contact
// switches read from the deck.
void reset_run_state() {
  ig(kCycleCounter) = -1;
  ig(kRunCycleCounter) = -1;
  // The contact step starts as "no limit": the first cycle's contact step is
  // smoothed against it, and a zero would cut that step to a hundredth.
  for (int word : {kSphTimeStepLimit, kThermalTimeStepLimit, kJointTimeStepLimit, kRebarTimeStep,
                   kContactTimeStep, kConnectorTimeStep})
    rg(word) = 1e20;
  for (int word : {kAddedMassOn, kBetaSwitch, kRigidBodyUpdate, kRebarContact, kNodeSplittingOn,
                   kElementTablesReady, kRebarGroupCount, kRebarNodeCount, kRebarTrussCount,
                   kBrittleDamageArrays, kLargestPartId})
    ig(word) = 0;
  ig(kExprFunctionGuard) = 1;
  // Without exactly one such command the termination time keeps the value it already had.
  if (count(kKeywordTime) == 1) rg(kTerminationTime) = command_real(kKeywordTime, 1);
}

void switch_commands() {
  ig(kAddedMassOn) = ig(kAddedMassCount) > 0 ? 1 : 0;
  require_single(kKeywordBeta);
  if (count(kKeywordBeta) == 1) ig(kBetaSwitch) = command_integer(kKeywordBeta, 1);
  require_single(kKeywordDebug);
  // The debug level is not among the words reset_run_state clears, so without the command its
  // earlier value stands.
  if (count(kKeywordDebug) == 1) ig(kDebugLevel) = command_integer(kKeywordDebug, 1);
  require_single(kKeywordSpeed);
  // All eight option words are written either way, so a deck without the command clears them
  // instead of leaving old values.
  for (int k = 0; k < 8; ++k)
    ig(kSpeedOptionFirst + k) =
        count(kKeywordSpeed) == 1 ? command_integer(kKeywordSpeed, k + 1) : 0;
  // Repeated commands are accepted here, unlike the three single-command switches above.
  if (count(kKeywordRigidBodyUpdate) >= 1)
    ig(kRigidBodyUpdate) = command_integer(kKeywordRigidBodyUpdate, 1);
}

void contact_ids() {
  if (ig(kContactCount) <= 0) return;
  // Reserves 100 entries per contact, before init_csup_id_ runs. The LL suffix makes the product
  // 64-bit: 30 million contacts would need 3 billion entries, more than a 32-bit integer holds.
  create_array(slot::ip_csup_idat, 100LL * ig(kContactCount));
  init_csup_id_();
}

void echo_analysis_type_and_caps() {
  ig(kAnalysisType) = 900;
  // The third argument is the length of the text, 17 characters here, so rewording a literal
  // heading means changing its number too.
  write_iinfo_("[ ANALYSIS TYPE ]", 0, 17, 0);
  write_blank_();
  const std::string_view type =
      ig(kVulnerableAreaMode) > 0 ? "  Vulnerable area assessment" : "  Transient explicit";
  write_iinfo_(type, 0, static_cast<int32_t>(type.size()), 0);
  write_blank_();
  // The caps are echoed only if the deck has the command, although velocity_caps has set the words
  // in either case. A particle cap left at 0 in the command shows here as 1e20.
  if (count(kKeywordVelocityCap) == 0) return;
  write_iinfo_("[ VELOCITY CAP ]", 0, 16, 0);
  write_blank_();
  write_rinfo_(info_label("  Nodes"), rg(kNodeVelocityCap), kInfoLabelWidth);
  write_rinfo_(info_label("  DP (soil/SPH)"), rg(kParticleVelocityCap), kInfoLabelWidth);
  write_rinfo_(info_label("  DP (gas)"), rg(kGasParticleVelocityCap), kInfoLabelWidth);
  write_rinfo_(info_label("  CFD"), rg(kCfdVelocityCap), kInfoLabelWidth);
  write_blank_();
}

// Names the thread count the run's parallel loops use and where it came
// from, on the screen and in the info file.
void echo_threads(int32_t threads, std::string_view source) {
  const std::string line = "Threads: " + std::to_string(threads) + " (" + std::string(source) + ")";
  list_write(kUnitScreen, line);
  write_iinfo_("[ THREADS ]", 0, 11, 0);
  write_blank_();
  write_iinfo_(info_label("  Threads in use"), threads, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  Set by"), source, kInfoLabelWidth,
               static_cast<int32_t>(source.size()));
  const std::string wait = openmp_wait_policy_text();
  write_cinfo_(info_label("  Waiting threads"), wait, kInfoLabelWidth,
               static_cast<int32_t>(wait.size()));
  write_blank_();
}

// Where the OpenMP default comes from when no SMP command sets the count.
std::string_view default_thread_source() {
  const char* text = std::getenv("OMP_NUM_THREADS");
  // A variable that is set but empty counts as not set.
  return text != nullptr && *text != '\0' ? "OMP_NUM_THREADS" : "the default, one per core";
}

// Settles the thread count in order of precedence: Python expressions force 1, then the last SMP
// command with a positive count, then the OpenMP default. The stored word stays 1 in the default
// case, while the echo reports what OpenMP will use.
void smp_threads() {
  ig(kThreadCount) = 1;
  const int32_t commands = count(kKeywordSmp);
  if (commands >= 1) {
    const int32_t last = command_record_integer(kKeywordSmp, commands, 1);
    // Far more threads than any machine has cores only exhaust the thread
    // stacks (a count of tens of thousands ends the run in the OpenMP
    // library): refused, naming the command.
    constexpr int32_t kLargestThreadCount = 1024;
    // 1024 itself is still accepted. The error names the last command, the one whose value counts.
    if (last > kLargestThreadCount)
      error1_(kKeywordSmp, commands, 0, 1, kMsgInvalidNumber, 1, last, 0, 0);
    // A count of 0 or less leaves the OpenMP setting untouched and is echoed as the default.
    if (last > 0) {
      ig(kThreadCount) = last;
      // Every parallel region of the run from here on uses the deck's count;
      // without the command the run keeps the OpenMP default.
      omp_set_num_threads(last);
    }
  }
  // Tested after the deck's count is stored, so that it overrides that count.
  if (python_engine_keep_main_thread_()) {
    ig(kThreadCount) = 1;
    echo_threads(1, "Python functions in expressions run on the main thread");
  } else if (commands >= 1 && command_record_integer(kKeywordSmp, commands, 1) > 0)
    echo_threads(ig(kThreadCount), "*SMP");
  else
    echo_threads(omp_get_max_threads(), default_thread_source());
  if (commands > 1) {
    write_iattention_("Multiple SMP commands defined, using the last one.", 0, 50, 0);
    write_iattention_("  flag: ", commands, 8, 10);
    write_battention_();
  }
  for (auto& slot_flags : user_variable_.flags)
    std::fill(std::begin(slot_flags), std::end(slot_flags), 0);
}

// Without the command the switch keeps the 0 from reset_run_state. Only 0 and 1 are valid; another
// value is stored first and then reported.
void rebar_contact() {
  const int32_t commands = count(kKeywordContactRebar);
  if (commands > 1) error0_(kKeywordContactRebar, 2, 0, 0, kMsgMaximumOneCommandAllowed, 1);
  if (commands == 1) {
    ig(kRebarContact) = command_integer(kKeywordContactRebar, 1);
    if (ig(kRebarContact) < 0 || ig(kRebarContact) > 1)
      error0_(kKeywordContactRebar, 1, 0, 1, kMsgInvalidNumber, 1);
  }
}

// Runs whatever element classes the deck uses, so no table depends on the mesh.
void shape_function_tables() {
  tetl_dn_dxi_();
  hexl_dn_dxi_();
  tetq_dn_dxi_();
  hexq_dn_dxi_();
  tetc_dn_dxi_();
  hexc_dn_dxi_();
  pril_dn_dxi_();
  priq_dn_dxi_();
  pric_dn_dxi_();
}

}  // namespace

// Reports the second command when there is more than one; none at all is accepted. It returns no
// verdict, so callers still test the count before they read a field.
void require_single(int32_t kw) {
  if (command_count(kw) > 1) error0_(kw, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
}

// Steps count from 1. Zero, a negative number or one past the last label gives an empty view
// instead of reading outside the table.
std::string_view progress_label(int k) {
  return k >= 1 && k <= kProgressLabels ? kLabels[k - 1] : std::string_view{};
}

std::array<bool, kProgressLabels + 1> progress_flags(const ProgressCounts& c) {
  // Has one element more than there are labels, so step numbers index it directly. Element 0 stays
  // false.
  std::array<bool, kProgressLabels + 1> f{};
  const bool mesh = c.nodes_and_components > 0;
  // These six steps depend on the mesh alone: any node or component command turns them all on.
  f[1] = f[2] = f[3] = f[4] = f[30] = f[32] = mesh;
  f[5] = c.contacts > 0;
  f[6] = c.boundary_conditions > 0;
  f[7] = c.loads_pass1 > 0;
  f[8] = c.welds > 0;
  f[9] = c.gpu_on;
  f[10] = c.mass_scaling > 0;
  f[11] = c.frequency_cutoffs > 0;
  for (int k = 12; k <= 16; ++k) f[static_cast<size_t>(k)] = c.particle_domains > 0;
  f[17] = c.loads_pass2 > 0;
  f[18] = c.connector_spr > 0;
  f[19] = c.connector_dampers > 0;
  f[20] = c.added_mass > 0;
  f[21] = c.rebars > 0;
  f[22] = c.glue_lines > 0;
  f[23] = c.glue_surfaces > 0;
  f[24] = c.spot_welds > 0;
  f[25] = c.section_outputs > 0;
  f[26] = c.regularize > 0;
  // The assessment step is left out of the progress in a check run, even if its mode word is set.
  f[27] = c.vaa > 0 && !c.check_run;
  f[28] = c.cfd_on > 0;
  f[29] = f[33] = c.merges > 0;
  f[31] = c.haz > 0;
  f[34] = c.path_projections > 0;
  return f;
}

// Shares 100 percent among the active steps plus one, or plus two with a GPU. With 12 active steps
// and no GPU, 100 / 13 = 7.69 rounds to 8; with a GPU, 100 / 14 = 7.14 rounds to 7. The divisor is
// at least 1, so no active step gives 100. Because of the rounding, steps may add up to more than
// 100: 13 times 8 is 104.
int32_t progress_step_size(const std::array<bool, kProgressLabels + 1>& flags, bool gpu_on) {
  const int active = static_cast<int>(std::count(flags.begin() + 1, flags.end(), true));
  const double divisor = active + (gpu_on ? 2 : 1);
  return static_cast<int32_t>(std::lround(100.0 / divisor));
}

// The order matters. The counts come first because most later steps read them, set_gpu_flags_
// precedes the progress set-up that looks at the GPU words, and the resets precede the commands
// that change the same words.
void build_prologue(BuildState& state) {
  copy_command_counts();
  set_gpu_flags_();
  set_up_progress(state);
  unit_system();
  // Addition binds tighter than the comparison, so the word becomes 1 if either command is present
  // and 0 otherwise.
  ig(kMaterialDirectionsGiven) =
      count(kKeywordInitialMaterialDirection) + count(kKeywordMaterialDirectionFamily) > 0;
  initialize_random_number_generator_(0);
  remove_duplicated_command_(kKeywordMat);
  remove_duplicated_command_(kKeywordPart);
  ig(kLargestNodeId) = 0;
  particle_contact();
  velocity_caps();
  reset_run_state();
  switch_commands();
  contact_ids();
  echo_analysis_type_and_caps();
  smp_threads();
  rebar_contact();
  shape_function_tables();
}
