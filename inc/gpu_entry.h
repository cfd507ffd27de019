// Entry points of the solver core into the GPU driver.
#pragma once

#include <cstdint>
#include <span>

// Reads the GPU commands into the eight GPU module switches (words 30-37),
// the requested device, the priority and the module device table. A
// "GPU_ADVANCED" card listing more devices than it has slots stops the run
// naming the command.
void set_gpu_flags_();
// Ends the run (exit code 1) when the installed CUDA driver cannot run the
// program's GPU code.
void gpu_check_cuda_compatibility_();
// Module device table: 7 rows of 10 device numbers (-1 none), set by set_gpu_flags_.
inline constexpr int kGpuModuleDeviceTableSize = 70;
std::span<const int32_t> gpu_module_device_table();
// Creates the single GPU driver object near the end of the model build (only
// when a GPU module switch is positive): node count, NUL-ended engine version
// and output folder texts (their lengths are the spans' sizes), GPU level,
// requested device, priority, module device table, debug level, BETA switch,
// benchmark mode and log-files switch. A later call keeps the first driver.
void gpu_create_(int32_t nodes, std::span<const char> version, std::span<const char> folder,
                 int32_t gpu_level, int32_t device_number, int32_t priority,
                 std::span<const int32_t> module_devices, int32_t debug_level, int32_t beta,
                 int32_t benchmark, int32_t log_files);
// The calls of gpu_create_ so far and the node count and GPU level of the last.
struct GpuCreateRecord {
  int32_t calls = 0, nodes = 0, gpu_level = 0, device_number = 0, priority = 0;
};
extern GpuCreateRecord gpu_create_record_;
// Creates, sizes and fills the GPU modules after the model build (not in a
// check run).
void create_gpu_modules_();
// Create entries of the polygon, contact and discrete-particle modules: the
// counts are read at the call (the penetration count from entry n + 1 of
// ptr_pene, n the polygon count), the arrays are kept by address. The four
// small arrays of gpu_particles_create_ (small_reals, box_reals, small_ints,
// pair_reals) need only last the call.
void gpu_polygon_create_(const int32_t* contact_algorithm, const int32_t* nodes,
                         const int32_t* faces, const int32_t* polygons, const int32_t* setup_count,
                         const int32_t* slots_per_polygon, int32_t* conn, int32_t* edge,
                         int32_t* gpu_part, int32_t* face, int32_t* face1, int32_t* part_matid,
                         int32_t* mat_type, const int32_t* ptr_pene, float* parloc);
void gpu_contact_create_(const int32_t* contact_algorithm, const int32_t* nodes,
                         const int32_t* faces, const int32_t* polygons, const int32_t* setup_count,
                         const int32_t* slots_per_polygon, int32_t* conn, int32_t* edge,
                         int32_t* gpu_part, int32_t* face, int32_t* face1, int32_t* ptr_pene,
                         float* parloc, double* xi);
void gpu_particles_create_(const int32_t* domain_setting, const int32_t* particles,
                           const int32_t* domain_level, const int32_t* curves,
                           const int32_t* polygons, const int32_t* faces, const int32_t* nodes,
                           const int32_t* parts, const double* domain_real, float* small_reals,
                           float* box_reals, int32_t* small_ints, const int32_t* domain_count_sum,
                           int32_t* ipart, int32_t* isph, double* mat_parm, int32_t* leak,
                           float* coord, float* xi, float* pair_reals, float* cmat_soil,
                           float* cmat_sph, float* reactant, float* oxygen, float* relrate,
                           float* threshold, float* pres, float* stress, float* hist,
                           int32_t* lc_idat, double* lc_val);
// Creates the vulnerable-area GPU module (its three arguments are not used).
void gpu_vaa_create_(const int32_t* idata, const double* sdata, int32_t nodes);
// The driver's memory set-up: device planning, memory check, module placement.
void gpu_allocate_set_memory_();
// Releases the GPU driver (timing report, every GPU module) when it exists;
// does nothing otherwise. Stopping errors call it before the process ends.
void gpu_destroy_();
// Uploads the current nodal coordinates to every planned GPU.
void gpu_set_init_coord_();
// Uploads the contact triangles' flag words, corner lists, edges and
// parametric corners to every GPU copy of the contact polygons.
void gpu_set_contact_active_list_(std::span<const int32_t> active, std::span<const int32_t> conn,
                                  std::span<const int32_t> edge, std::span<const float> parloc);
// Waits for the force download that gpu_get_total_force_ queued and adds the
// other element GPUs' forces, in GPU order, into force (the same array).
// The contact cycle of the device path, in this order: the preparation
// (normals, areas and contact points of the polygons from the uploaded
// coordinates, copied back into norm, slide and the current point buffer;
// the clearing of force and gpu_dist queued on the contact worker; the step
// allowance 1.1 v dt and the search flag), the polygon upload (penetration
// limits and curvature; the owning elements when a search is due), the
// search of the cycle, whose rows and location values are complete after
// gpu_contact_sync_. Each does nothing without a GPU driver.
void gpu_contact_pre_(float* force, float* gpu_dist, float* norm, float* slide, int32_t* face_ext,
                      double* xc, double* xc_prev, double* rdat, double& allowance,
                      int32_t contact_changed, int32_t& search_flag, double max_speed, double dt);
void gpu_polygon_setup_(int32_t* active, int32_t* element, float* gpu_pene, float* gpu_crv,
                        double* node_coord);
// columns: the candidate columns in use, replaced by the width of this
// cycle's rows.
void gpu_contact_run_(int32_t* coll, float* gauss, int32_t* active, int32_t* conn,
                      int32_t* gpu_nactive, double* node_coord, float* gpu_crv, float* gpu_pene,
                      float* norm, int32_t* element, double search_budget, int32_t& columns,
                      int32_t& exterior_triangles, int32_t force_search, double dt, double t);
void gpu_contact_sync_();
// After nodes were moved at once: the next preparation takes the given
// coordinates as the previous ones of every polygon copy and its points.
void gpu_set_contact_prev_coord_(double* coordinates);
void gpu_internal_forces_sync_(double* force);
// Adds the GPU memory in use to the total; with a driver also its own
// buffers and contexts, and the total is then at least 1 MB.
void gpu_get_allocated_gpu_memory_(int32_t& total_mb);
// " Available GPUs:" and one line per usable device (free memory, name, run-time
// limit or peers), then ends the run with code 0; without any device it ends
// with discovery's message and code 1.
[[noreturn]] void gpu_list_available_gpus_();

// ---- Time integration and conjugate-gradient modules ----------------------------
// Whether the model's nodal stages can run on the device: switch 1 on, nodes,
// and none of the host-only nodal options (mass-scaling clusters, linear and
// rolling mass scaling, gas forces, periodic pairs, node splitting, the
// vulnerable-area analysis).
bool gpu_nodal_stages_allowed();
// Whether the time-integration (conjugate-gradient) module was created.
bool gpu_time_integration_module_exists();
bool gpu_conjugate_module_exists();
// Creates the time-integration module: the 14 topology arrays, then the 17
// integers of the record in its order (node count, merge-failure records,
// merge levels, petrify, rebar, damping, jforce, merged-list entries,
// contacts, split records, selective mass scaling, directional mass,
// cforce, the three symmetry planes, cforce on free nodes).
inline constexpr int kTimeIntegrationInitValues = 17;
void gpu_time_integration_create_(int32_t* split_ptr, int32_t* split_list, int32_t* jcon_free,
                                  int32_t* jcon_node, int32_t* node_rigid, int32_t* icon1,
                                  int32_t* icon2, double* rcon2, int32_t* jcon1, int32_t* jcon2,
                                  double* scon2, int32_t* symm_plane_node, double* symm_plane_dir,
                                  double* symm_plane_coord, std::span<const int32_t> values);
// Creates the conjugate-gradient module over the scaled mass matrix
// (zero-based compressed rows).
void gpu_conjugate_create_(float* values, int32_t* row_start, int32_t* column, int32_t non_zeros,
                           int32_t unknowns);
// Hands the per-step force sources to the time-integration module early in
// the acceleration stage.
void gpu_acceleration_setup_(int32_t* node_free, float* contact_force, double* eforce,
                             double* dforce, double* jforce, double* mforce, double* cforce);
// Force summation, merge transfers, masses and lumped accelerations on the
// device; accelerations, summed forces and working masses come back.
void gpu_acceleration_run_(int32_t* jcon_ptr_free, int32_t* jcon_ptr_node, int32_t* split_list,
                           int32_t* split_idata, int32_t* merge_n2f, double* merge_rfail,
                           double* node_mass, double* node_addmass, double* node_vecmass,
                           float* contact_mass, double* node_acc, double* node_force,
                           double* mass_out, int32_t split_changed, int32_t contact_mass_on);
// Conjugate-gradient solve of the selectively mass-scaled system: solution,
// right-hand side, mask.
void gpu_conjugate_run_(double* solution, double* right_hand_side, int32_t* mask);
// Copies the selective-mass matrix values to the module that solves the
// accelerations.
void gpu_set_mass_matrix_val_(std::span<const float> values);
// Velocity update (unless rebar made the host do it), coordinate update,
// petrify, symmetry walls, speeds and work terms on the device; resets the
// per-cycle force arrays. disp: the node displacements, advanced too.
void gpu_time_integration_run_(int32_t* jcon_ptr_free, int32_t* jcon_ptr_node, int32_t* node_bc,
                               int32_t* petrify_node, int32_t* merge_n2f, double* acc, double* velo,
                               double* coord, double* old_coord, double* petrify_coord,
                               double* eforce, double* dforce, double* mforce,
                               double* external_work, double* damping_work, double* vabs,
                               double velocity_cap, double previous_step, double step,
                               int32_t petrify_changed, int32_t coord_changed, double* disp);
// The GPU gas module: created from the gas domain's arrays ("ip_cfd_rdata",
// "ip_cfd_idata", "ip_cfd_block", "ip_cfd_densg", "ip_cfd_pres",
// "ip_cfd_enrg", "ip_cfd_prop", "ip_cfd_ohm", "ip_cfd_eoff", "ip_cfd_tdet",
// "ip_cfd_eta", "ip_cfd_velo", "ip_cfd_dbuf", "ip_cfd_ebuf",
// "ip_pdomain_leak", "ip_pdomain_coord"), 0 and the number of particle
// domains; one gas step (the cell arrays, the four energy accounts, the next
// gas step, the step length, the two largest speeds written, the time, a
// setting not read, the geometry update countdown); the particle coupling;
// the state exchange (density, pressure, velocity, eta, energy; a read also
// fills the three momentum values and waits when `wait` is not 0) and the
// material block exchange. Each does nothing without the GPU driver.
void gpu_cfd_create_(float* rdata, int32_t* idata, int32_t* block, float* densg, float* pres,
                     float* enrg, float* prop, float* ohm, float* eoff, float* tdet, float* eta,
                     float* velo, float* dbuf, float* ebuf, int32_t* leak, float* pdomain_coord,
                     const int32_t* zero, const int32_t* particle_domains);
void gpu_cfd_run_(int32_t* block, float* ohm, float* eoff, float* tdet, float* densg, float* enrg,
                  float* dbuf, float* ebuf, double* released_energy, double* boundary_energy,
                  double* internal_energy, double* kinetic_energy, double* next_step,
                  const float* step_length, float* max_sound_speed, float* max_gas_speed,
                  const double* time, const float* unused_setting,
                  const int32_t* geometry_countdown);
void gpu_cfd_pressure_run_(float* ebuf, float* surface_pressure, float* force, const double* dt,
                           const float* elapsed);
// dbuf (when given) also brings the density buffer down; ohm (when given)
// also sends gamma - 1 up.
void gpu_cfd_get_data_(float* densg, float* pres, float* velo, float* eta, float* enrg,
                       float* momentum, const int32_t* wait, float* dbuf = nullptr);
void gpu_cfd_set_data_(float* densg, float* pres, float* velo, float* eta, float* enrg,
                       float* ohm = nullptr);
// The device's pressures of `count` zero-based cells into values.
void gpu_cfd_get_pressure_at_(const int32_t* cells, const int32_t* count, float* values);
void gpu_cfd_get_database_data_(float* properties);
// The GPU particle module's two automatic-surface switches (the caller
// passes one value twice): 1 while the gas module couples to its surface.
void gpu_particles_set_auto_surface_calculation_(const int32_t* automatic, const int32_t* wait);
void gpu_cfd_set_database_data_(float* properties);
// Output copy of the particle GPU module into the host array.
void gpu_particles_surface_calculation_(float* surface);

// ---- Stress update on the GPU ------------------------------------------------------
// Clears the stress-on-GPU switch (word 198) unless the GPU element
// processing is on and every element's material has a GPU model; sets the
// flags of the arrays the CPU material update needs back from the GPU and
// the type-40 flag.
void stress_on_gpu_();
// 1 when the material type has a GPU model, else 0.
int32_t gpu_check_material_model_(int32_t material_type);
