#include "gpu_entry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "globals.h"
#include "gpu/device_handler.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "gpu_element_entry.h"
#include "gpu_memory.h"
#include "keyword_ids.h"
#include "messages.h"
#include "particles_entry.h"
#include "sms.h"
#include "solid_elements.h"
#include "util.h"

namespace {

// The note after a device of the device list: its run-time limit, or the
// devices it reaches peer-to-peer.
std::string device_list_note(DeviceHandler& handler, const DevicePlan& plan,
                             const std::vector<DevicePlan>& devices) {
  if (plan.unsafe == 1) return "(unsafe)";
  if (devices.size() < 2) return "";
  const std::vector<int> peers = handler.getPeerDevices(plan, devices);
  if (peers.empty()) return "";
  std::string note = peers.size() == 1 ? "(P2P access with device " : "(P2P access with devices ";
  for (std::size_t i = 0; i < peers.size(); ++i) {
    if (i > 0) note += ", ";
    note += std::to_string(peers[i]);
  }
  return note + ")";
}

}  // namespace

GpuCreateRecord gpu_create_record_;
std::unique_ptr<KestromSolver> kestrom_solver;

namespace {

std::string nul_ended_text(std::span<const char> text) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return std::string(text.begin(), end);
}

// Writes the driver's buffered gpu.info text at process exit. A driver still
// alive then (a run stopped inside the set-up or by a CUDA error) is left to
// the process's end rather than torn down during the exit.
void gpu_print_remaining_buffer_() {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->printRemainingBuffer();
  static_cast<void>(kestrom_solver.release());
}

}  // namespace

void gpu_create_(int32_t nodes, std::span<const char> version, std::span<const char> folder,
                 int32_t gpu_level, int32_t device_number, int32_t priority,
                 std::span<const int32_t> module_devices, int32_t debug_level, int32_t beta,
                 int32_t benchmark, int32_t log_files) {
  gpu_create_record_ = {gpu_create_record_.calls + 1, nodes, gpu_level, device_number, priority};
  if (kestrom_solver != nullptr) return;
  std::array<int32_t, kGpuModuleDeviceTableSize> table;
  table.fill(-1);
  std::copy_n(module_devices.begin(), std::min<size_t>(module_devices.size(), table.size()),
              table.begin());
  kestrom_solver = std::make_unique<KestromSolver>(
      nodes, gpu_level, table.data(), device_number, priority, debug_level, beta, benchmark,
      log_files, nul_ended_text(version), nul_ended_text(folder));
  static bool registered = false;
  if (!registered) registered = std::atexit(gpu_print_remaining_buffer_) == 0;
}

namespace {

// The contact algorithm code of the model build; the records carry no other.
constexpr int32_t kContactAlgorithmCode = 900;

int32_t* int_array(slot::I s) {
  return db_view(s).data();
}
float* float_array(slot::S s) {
  return db_view(s).data();
}
double* real_array(slot::R s) {
  return db_view(s).data();
}

// The polygon module and, with contact definitions, the contact module over
// the contact triangles of the model build.
void create_contact_modules(bool polygons, bool contact) {
  const int32_t algorithm = kContactAlgorithmCode;
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  const int32_t triangles = ig(kContactTriangleCount), points = ig(kContactPointCount);
  const int32_t slots = ig(kCandidatesPerContactPoint);
  if (polygons)
    gpu_polygon_create_(&algorithm, &nodes, &faces, &triangles, &points, &slots,
                        int_array(slot::ip_csup_conn), int_array(slot::ip_csup_edge),
                        int_array(slot::ip_csup_gpu_part), int_array(slot::ip_csup_face),
                        int_array(slot::ip_face_1), int_array(slot::ip_part_matid),
                        int_array(slot::ip_mat_type), int_array(slot::ip_csup_ptr_pene),
                        float_array(slot::ip_csup_parloc));
  if (contact)
    gpu_contact_create_(&algorithm, &nodes, &faces, &triangles, &points, &slots,
                        int_array(slot::ip_csup_conn), int_array(slot::ip_csup_edge),
                        int_array(slot::ip_csup_gpu_part), int_array(slot::ip_csup_face),
                        int_array(slot::ip_face_1), int_array(slot::ip_csup_ptr_pene),
                        float_array(slot::ip_csup_parloc), real_array(slot::ip_csup_xi));
}

// The particle set-up's hand-over to the GPU particle module. The module
// reads each 10-word sub-part record from its kind code (code, count, ...,
// collision groups in its sixth word): the table is handed over from its
// second word, past the sub-domain ID (the 500 spare records cover the
// one word read past the last record).
void create_particle_module() {
  constexpr int kLargestSmoothingFactor = 11530;
  // The curve records the particle models read (curves, functions and
  // integrals, 10 words each) with their pairs.
  init_particles_gpu_(
      ig(kParticleStructureContact), ig(kParticleCount), ig(kParticleContactListLength),
      ig(kCurveRecordCount), ig(kContactTriangleCount), ig(kFaceCount), ig(kNodeCount),
      ig(kPartCount), rg(kLargestSmoothingFactor), int_array(slot::ip_pdomain_leak),
      float_array(slot::ip_pdomain_coord), float_array(slot::ip_pdomain_xi),
      float_array(slot::ip_pdomain_cmat_soil), float_array(slot::ip_pdomain_cmat_sph),
      ig(kParticleSubdomainCount), int_array(slot::ip_pdomain_ipart) + 1,
      int_array(slot::ip_pdomain_idata), float_array(slot::ip_pdomain_rdata),
      int_array(slot::ip_pdomain_isph), float_array(slot::ip_pdomain_reactant),
      float_array(slot::ip_pdomain_oxygen), float_array(slot::ip_pdomain_relrate),
      float_array(slot::ip_pdomain_threshold), real_array(slot::ip_mat_parm),
      float_array(slot::ip_pdomain_pres), float_array(slot::ip_pdomain_stress),
      float_array(slot::ip_pdomain_hist), int_array(slot::ip_lc_idat), real_array(slot::ip_lc_val));
}

// The element arrays the GPU element module starts from: every present
// class's rotations, then strains and stretches (the inverse stretches are
// formed from the stretches where needed); the
// internal energies when the stresses are updated on the GPU. A run
// continued from a dump also sends the dumped deformation gradients: the
// device recomputes them only for live elements, so an eroded element keeps
// the one it had when it eroded, as in the uninterrupted run.
void upload_element_arrays() {
  if (ig(kGpuElementProcessing) > 0) {
    std::vector<int32_t> codes = {kGpuArrayRotation, kGpuArrayStrain, kGpuArrayUmat};
    if (dump_flag_ == 1) codes.push_back(kGpuArrayFmat);
    for (int32_t code : codes) {
      for (int32_t c = 1; c <= 9; ++c) {
        if (solid_element_count(c) == 0) continue;
        const SolidArrays a = solid_arrays_(c);
        const double* host = code == kGpuArrayRotation ? a.rmat
                             : code == kGpuArrayStrain ? a.strain
                             : code == kGpuArrayUmat   ? a.umat
                                                       : a.fmat;
        gpu_set_memory_double_(c, code, host);
      }
    }
  }
  if (ig(kStressOnGpu) == 1) {
    for (int32_t c = 1; c <= 9; ++c)
      if (solid_element_count(c) != 0)
        gpu_set_memory_float_(c, kGpuArrayInternalEnergy, db_view(class_arrays(c).eint).data());
  }
}

// The scaled mass matrix is stored in the device's layout (both triangles,
// zero-based rows): a restart finds the layout the dump was written in.
bool sms_matrix_in_gpu_layout() {
  return db_capacity(kPoolI, slot::ip_sms_row) > ig(kNodeCount) &&
         db_view(slot::ip_sms_row)[0] == 0;
}

// Steps 6 and 7: the conjugate gradient for a model with selective mass
// scaling whose matrix is in the device's layout, and the time integration.
// The solve of a matrix in the host's layout stays on the host.
void create_nodal_modules() {
  const bool selective = ig(kSelectiveMassScaling) == 1;
  if (selective) sms_select_gpu_layout_(sms_matrix_in_gpu_layout());
  if (!gpu_nodal_stages_allowed()) {
    // The host's solve cannot read the device's layout of the matrix (built
    // for switch 1, or read from a dump of such a run).
    if (selective && sms_gpu_layout_()) error0_(kKeywordSms, 1, 0, 0, kMsgCommandNotAvailable, 1);
    return;
  }
  if (selective && sms_gpu_layout_())
    gpu_conjugate_create_(float_array(slot::ip_sms_val), int_array(slot::ip_sms_row),
                          int_array(slot::ip_sms_col), ig(kSmsEntryCount) - 1, 3 * ig(kNodeCount));
  const int32_t levels = ig(kMergeLevelCount);
  const int32_t merged_entries = levels > 0 && db_capacity(kPoolI, slot::ip_jcon_ptr_node) > levels
                                     ? db_view(slot::ip_jcon_ptr_node)[levels] - 1
                                     : 0;
  // The lumped accelerations of a selectively scaled model before the
  // scaling starts come from the device too.
  const bool solved = selective && rg(kSmsStartTime) <= rg(kCurrentTime);
  const std::array<int32_t, kTimeIntegrationInitValues> values = {
      ig(kNodeCount),
      ig(kMergeFailureCount),
      levels,
      ig(kPetrifyCount),
      ig(kRebarTrussCount) > 0 ? 1 : 0,
      ig(kDampingOn) != 0 ? 1 : 0,
      ig(kDamperCount) > 0 ? 1 : 0,
      merged_entries,
      std::max(ig(kContactCount), 0),
      ig(kSplitRecordCount),
      solved ? 1 : 0,
      ig(kDirectionalAddedMass) == 1 ? 1 : 0,
      ig(kContactRebarFirstInt) != 0 ? 1 : 0,
      ig(kSymmetryPlaneFirst),
      ig(kSymmetryPlaneFirst + 1),
      ig(kSymmetryPlaneFirst + 2),
      ig(kParticleContactFlag) == 1 ? 1 : 0};
  gpu_time_integration_create_(
      int_array(slot::ip_split_ptr), int_array(slot::ip_split_list), int_array(slot::ip_jcon_free),
      int_array(slot::ip_jcon_node), int_array(slot::ip_node_rigid), int_array(slot::ip_icon1),
      int_array(slot::ip_icon2), real_array(slot::ip_rcon2), int_array(slot::ip_jcon1),
      int_array(slot::ip_jcon2), real_array(slot::ip_scon2), int_array(slot::ip_symm_plane_node),
      real_array(slot::ip_symm_plane_dir), real_array(slot::ip_symm_plane_coord), values);
}

// The gas module over the gas domain's arrays; coupled to the particles when
// the deck has particle domains.
void create_gas_module() {
  const int32_t zero = 0, domains = ig(kParticleDomainCount);
  gpu_cfd_create_(float_array(slot::ip_cfd_rdata), int_array(slot::ip_cfd_idata),
                  int_array(slot::ip_cfd_block), float_array(slot::ip_cfd_densg),
                  float_array(slot::ip_cfd_pres), float_array(slot::ip_cfd_enrg),
                  float_array(slot::ip_cfd_prop), float_array(slot::ip_cfd_ohm),
                  float_array(slot::ip_cfd_eoff), float_array(slot::ip_cfd_tdet),
                  float_array(slot::ip_cfd_eta), float_array(slot::ip_cfd_velo),
                  float_array(slot::ip_cfd_dbuf), float_array(slot::ip_cfd_ebuf),
                  int_array(slot::ip_pdomain_leak), float_array(slot::ip_pdomain_coord), &zero,
                  &domains);
}

}  // namespace

bool gpu_nodal_stages_allowed() {
  // Each of these options acts on the host's working forces, masses or
  // node lists, which the device step does not see.
  return ig(kGpuTimeIntegration) >= 1 && ig(kNodeCount) >= 1 && ig(kMassScalingClusterCount) == 0 &&
         ig(kSmsClusterCount) == 0 && ig(kSmsLinearCount) == 0 && ig(kSmsRollingCount) == 0 &&
         ig(kVulnerableAreaMode) == 0 && ig(kCfdOn) == 0 && ig(kPeriodicPairCount) < 1 &&
         ig(kNodeSplitting) == 0;
}

void create_gpu_modules_() {
  // A check run ("m=" with any value) creates no module and plans no GPU.
  if (ig(kCheckRunFlag) != 0) return;
  const bool polygons = ig(kContactTriangleCount) > 0;
  if ((ig(kGpuParticleDomain) > 0 || ig(kGpuContact) > 0) && polygons)
    create_contact_modules(true, false);
  if (ig(kGpuParticleDomain) > 0 && ig(kParticleDomainPresent) != 0) create_particle_module();
  if (ig(kGpuElementProcessing) < 1)
    ig(kStressOnGpu) = 0;
  else
    gpu_element_processing_create_main_();
  if (ig(kGpuContact) > 0 && ig(kContactCount) > 0) create_contact_modules(false, true);
  create_nodal_modules();
  // The vulnerable-area module, in vulnerable-area mode (exactly one
  // assessment command) on the BETA code that selects its GPU path.
  if (ig(kVulnerableAreaMode) == 1 && ig(kGpuTimeIntegration) == 1 &&
      ig(kBetaSwitch) == kVaaGpuBetaCode)
    gpu_vaa_create_(nullptr, nullptr, 0);
  if (ig(kCfdOn) != 0 && ig(kGpuCfd) == 1) create_gas_module();
  gpu_allocate_set_memory_();
  upload_element_arrays();
}

void gpu_vaa_create_(const int32_t*, const double*, int32_t) {
  if (kestrom_solver != nullptr) kestrom_solver->createVAA(VAAInitParam{});
}

void gpu_allocate_set_memory_() {
  if (kestrom_solver != nullptr) kestrom_solver->setAndAllocateMemory();
}

void gpu_destroy_() {
  // The pointer is cleared first: a stop reached during the teardown finds no
  // driver left to release.
  std::unique_ptr<KestromSolver> solver = std::move(kestrom_solver);
  solver.reset();
}

void gpu_set_init_coord_() {
  if (kestrom_solver == nullptr || ig(kNodeCount) <= 0) return;
  kestrom_solver->setInitCoord(db_view(slot::ip_node_coord).data());
}

void gpu_set_contact_active_list_(std::span<const int32_t> active, std::span<const int32_t> conn,
                                  std::span<const int32_t> edge, std::span<const float> parloc) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->setContactActiveList(
      const_cast<int32_t*>(active.data()), const_cast<int32_t*>(conn.data()),
      const_cast<int32_t*>(edge.data()), const_cast<float*>(parloc.data()));
}

void gpu_contact_pre_(float* force, float* gpu_dist, float* norm, float* slide, int32_t* face_ext,
                      double* xc, double* xc_prev, double* rdat, double& allowance,
                      int32_t contact_changed, int32_t& search_flag, double max_speed, double dt) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runContactPre(packContactPreParam(force, gpu_dist, norm, slide, face_ext, xc,
                                                    xc_prev, rdat, &allowance, &contact_changed,
                                                    &search_flag, &max_speed, &dt));
}

void gpu_polygon_setup_(int32_t* active, int32_t* element, float* gpu_pene, float* gpu_crv,
                        double* node_coord) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runPolygonSetup(
      packPolygonSetupParam(active, element, gpu_pene, gpu_crv, node_coord));
}

void gpu_contact_run_(int32_t* coll, float* gauss, int32_t* active, int32_t* conn,
                      int32_t* gpu_nactive, double* node_coord, float* gpu_crv, float* gpu_pene,
                      float* norm, int32_t* element, double search_budget, int32_t& columns,
                      int32_t& exterior_triangles, int32_t force_search, double dt, double t) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runContact(packContactParam(
      coll, gauss, active, conn, gpu_nactive, node_coord, gpu_crv, gpu_pene, norm, element,
      &search_budget, &columns, &exterior_triangles, &force_search, &dt, &t));
}

void gpu_contact_sync_() {
  if (kestrom_solver != nullptr) kestrom_solver->runContactSync();
}

void gpu_set_contact_prev_coord_(double* coordinates) {
  if (kestrom_solver != nullptr) kestrom_solver->setContactUpdatePrevCoord(coordinates);
}

void gpu_internal_forces_sync_(double* force) {
  if (kestrom_solver != nullptr && force != nullptr) kestrom_solver->getTotalForceSync(force);
}

void gpu_get_allocated_gpu_memory_(int32_t& total_mb) {
  total_mb += static_cast<int32_t>(getUsedMemory());
  if (kestrom_solver == nullptr) return;
  total_mb +=
      static_cast<int32_t>(kestrom_solver->getAllocatedSize() + kestrom_solver->getContextSize());
  total_mb = std::max(total_mb, 1);
}

void gpu_list_available_gpus_() {
  DeviceHandler handler;
  std::vector<DevicePlan> devices;
  handler.getAllDevices(devices);
  if (!devices.empty()) {
    std::printf(" Available GPUs:\n\n");
    for (const DevicePlan& plan : devices) {
      std::printf("  Device %d: %5zu MB [%s] %s\n", plan.device,
                  static_cast<std::size_t>(plan.freeMB), plan.name,
                  device_list_note(handler, plan, devices).c_str());
    }
  }
  std::fflush(stdout);
  // A CUDA call that failed during the discovery was reported; the list it
  // left (a device read as 0 MB) is not a success.
  stop_code_(getPendingTermination() ? 1 : 0);
}

bool gpu_time_integration_module_exists() {
  return kestrom_solver != nullptr && kestrom_solver->hasTimeIntegration();
}

bool gpu_conjugate_module_exists() {
  return kestrom_solver != nullptr && kestrom_solver->hasConjugateGradient();
}

void gpu_time_integration_create_(int32_t* split_ptr, int32_t* split_list, int32_t* jcon_free,
                                  int32_t* jcon_node, int32_t* node_rigid, int32_t* icon1,
                                  int32_t* icon2, double* rcon2, int32_t* jcon1, int32_t* jcon2,
                                  double* scon2, int32_t* symm_plane_node, double* symm_plane_dir,
                                  double* symm_plane_coord, std::span<const int32_t> values) {
  if (kestrom_solver == nullptr || values.size() < kTimeIntegrationInitValues) return;
  const int32_t* v = values.data();
  const TimeIntegrationInitParam param{split_ptr,      split_list,
                                       jcon_free,      jcon_node,
                                       node_rigid,     icon1,
                                       icon2,          rcon2,
                                       jcon1,          jcon2,
                                       scon2,          symm_plane_node,
                                       symm_plane_dir, symm_plane_coord,
                                       v[0],           v[1],
                                       v[2],           v[3],
                                       v[4],           v[5],
                                       v[6],           v[7],
                                       v[8],           v[9],
                                       v[10],          v[11],
                                       v[12],          v[13],
                                       v[14],          v[15],
                                       v[16]};
  kestrom_solver->createTimeIntegration(param);
}

void gpu_conjugate_create_(float* values, int32_t* row_start, int32_t* column, int32_t non_zeros,
                           int32_t unknowns) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->createConjugateGradient({values, row_start, column, non_zeros, unknowns});
}

void gpu_acceleration_setup_(int32_t* node_free, float* contact_force, double* eforce,
                             double* dforce, double* jforce, double* mforce, double* cforce) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runAccelerationSetup(
      {node_free, contact_force, eforce, dforce, jforce, mforce, cforce});
}

void gpu_acceleration_run_(int32_t* jcon_ptr_free, int32_t* jcon_ptr_node, int32_t* split_list,
                           int32_t* split_idata, int32_t* merge_n2f, double* merge_rfail,
                           double* node_mass, double* node_addmass, double* node_vecmass,
                           float* contact_mass, double* node_acc, double* node_force,
                           double* mass_out, int32_t split_changed, int32_t contact_mass_on) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runAcceleration({jcon_ptr_free, jcon_ptr_node, split_list, split_idata, merge_n2f,
                                   merge_rfail, node_mass, node_addmass, node_vecmass, contact_mass,
                                   node_acc, node_force, mass_out, split_changed, contact_mass_on});
}

void gpu_conjugate_run_(double* solution, double* right_hand_side, int32_t* mask) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runConjugateGradient({solution, right_hand_side, mask});
}

void gpu_set_mass_matrix_val_(std::span<const float> values) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->setMassMatrixVal(const_cast<float*>(values.data()));
}

void gpu_time_integration_run_(int32_t* jcon_ptr_free, int32_t* jcon_ptr_node, int32_t* node_bc,
                               int32_t* petrify_node, int32_t* merge_n2f, double* acc, double* velo,
                               double* coord, double* old_coord, double* petrify_coord,
                               double* eforce, double* dforce, double* mforce,
                               double* external_work, double* damping_work, double* vabs,
                               double velocity_cap, double previous_step, double step,
                               int32_t petrify_changed, int32_t coord_changed, double* disp) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runTimeIntegration(
      {jcon_ptr_free, jcon_ptr_node,   node_bc,       petrify_node,  merge_n2f,    acc,
       velo,          coord,           old_coord,     petrify_coord, eforce,       dforce,
       mforce,        external_work,   damping_work,  vabs,          velocity_cap, previous_step,
       step,          petrify_changed, coord_changed, disp});
}
