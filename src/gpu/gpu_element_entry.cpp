// GPU driver entries of the element module: the records of the element
// module packed from the model database's arrays, and the per-cycle passes.
#include "gpu_element_entry.h"

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"
#include "material_layout.h"
#include "materials/material_dispatch.h"
#include "shape_functions.h"
#include "solid_elements.h"

namespace {

// Connects the model database's element arrays to the driver's element module, one element class
// at a time. gpu_element_processing_create_main_ walks the classes, gathers each one's arrays and
// sizes, and passes them to gpu_element_processing_create_, which builds the record for the
// driver. Afterwards three passes (deformation gradient, stress update, internal forces) go
// through the same driver method, runElementProcessing, and are told apart by the type of their
// record. The records hold pointers into host arrays, not copies made here. Without a driver the
// create and run entries return without effect.
template <class T>
uint32_t* unsigned_words(T* p) {
  // The const_cast compiles only for int32_t, const or not, so no other element type can slip
  // through. The words are reinterpreted in place, not converted: a stored -1 reads as 4294967295.
  return reinterpret_cast<uint32_t*>(const_cast<int32_t*>(p));
}

}  // namespace

// True only when the driver exists and also holds element modules; a driver alone is not enough.
bool gpu_element_module_exists() {
  return kestrom_solver != nullptr && kestrom_solver->hasElementModules();
}

// Builds the start-up record of one class. The array sizes are not checked here apart from the two
// optional arrays below, so elements, points and the other counts must match what the pointers
// cover. The unnamed argument is ignored, and the main entry passes null for it.
void gpu_element_processing_create_(
    int32_t cls, int32_t* node, double* dxi_dy, double* ini_fmat, double* /*uinv*/, double* inivol,
    double* umat, double* stress, double* strain, double* size_sf, double* esize, double* stiffness,
    double* history, float* damp_data, float* damp_stress, int32_t* lc_idat, double* lc_rdat,
    double* lc_val, int32_t* pid, int32_t* state_variables, int32_t* part_matid, int32_t* mat_type,
    double* part_rdata, int32_t* part_eosid, int32_t* lochis, double* shape_derivatives,
    double* weights, int32_t elements, int32_t history_words, int32_t stress_on_gpu,
    int32_t nodes_per_element, int32_t points, int32_t nodes, int32_t curves, int32_t materials,
    int32_t stiffness_damping, int32_t return_fmat) {
  if (kestrom_solver == nullptr) return;
  // Designated initializers must follow the declaration order of ElemProcessInitParam, so a new
  // field has to go in at its matching place.
  ElemProcessInitParam record{
      .connectivity = unsigned_words(node),
      .dxiDyRef = dxi_dy,
      .defGradInit = ini_fmat,
      .volumeInit = inivol,
      .shapeDerivatives = shape_derivatives,
      .weights = weights,
      .stretch = umat,
      .stress = stress,
      .strain = strain,
      .sizeFactors = size_sf,
      .elementSize = esize,
      .elementStiffness = stiffness,
      .history = history,
      .dampingData = damp_data,
      .dampingStress = damp_stress,
      .curveDirectory = unsigned_words(lc_idat),
      .curveReals = lc_rdat,
      .curveValues = lc_val,
      .elementPart = unsigned_words(pid),
      .stateVariableCounts = state_variables,
      .partMaterial = unsigned_words(part_matid),
      .materialType = unsigned_words(mat_type),
      .partReals = part_rdata,
      .partEos = unsigned_words(part_eosid),
      .historyStart = unsigned_words(lochis),
      .numElements = elements,
      .historyLength = history_words,
      .stressOnGpu = stress_on_gpu,
      .nodesPerElement = nodes_per_element,
      .pointsPerElement = points,
      .numNodes = nodes,
      .numCurves = curves,
      .numMaterials = materials,
      .firstElement = 0,
      .stiffnessDamping = stiffness_damping,
      .returnDefGrad = return_fmat,
      .initialDefGradFlags = const_cast<int32_t*>(solid_arrays_(cls).inifmat_flg)};
  // The elements restored from a state, when the class's restart array
  // covers its elements (as the host stage reads it).
  const slot::I restart = class_arrays(cls).restart;
  // An array too short for the class leaves restoredFlags at its default instead of exposing
  // another array's words.
  if (db_capacity(kPoolI, restart) >= elements) record.restoredFlags = db_view(restart).data();
  // The equation-of-state data the run starts from, when the class keeps
  // them (pressures, then the energies after all the class's points).
  const slot::R eos = class_arrays(cls).eosdata;
  // Widened before multiplying, so that a large element count cannot overflow 32 bits.
  const int64_t words = int64_t{elements} * points;
  // Both halves must fit: 1000 elements of 8 points give 8000 words and need a capacity of 16000.
  // The test for words > 0 keeps an empty class from passing with a capacity of 0.
  if (db_capacity(kPoolR, eos) >= 2 * words && words > 0) {
    record.eosData = db_view(eos).data();
    // The offset from a point's pressure to its energy; with 8000 words the first energy is at
    // index 8000.
    record.eosHalf = static_cast<uint64_t>(words);
  }
  kestrom_solver->createElementProcessing(cls, record);
}

namespace {

// With the stresses on the device the host reads the points' damage from
// the copy each stress pass hands back (gpu_dmg); until the first pass it
// holds the damage of the history the run starts from.
void seed_damage_copy(int32_t c, int32_t n) {
  const slot::S copy = class_arrays(c).gpu_dmg;
  // Nothing is seeded unless the stresses are on the device and the copy has room for each point
  // of the class, since the loops below write without further checks.
  if (ig(kStressOnGpu) != 1 || db_capacity(kPoolS, copy) < int64_t{n} * kClassPoints[c]) return;
  // Elements and points are numbered from 1 here, as point_value_index is given them.
  for (int32_t e = 1; e <= n; ++e)
    for (int32_t p = 1; p <= kClassPoints[c]; ++p)
      db_at(copy, point_value_index(c, e, p, 1, 1)) = static_cast<float>(damage_level_(e, c, p));
}

}  // namespace

// Called from create_gpu_modules_ only when GPU element processing is on; the upload of rotations,
// strains and stretches follows later, after the device memory has been set up.
void gpu_element_processing_create_main_() {
  // Comes before the loop because kStressOnGpu is read there, both for seeding the damage and as
  // an argument of the create call.
  stress_on_gpu_();
  for (int32_t c : KestromSolver::kElementTypeOrder) {
    const int32_t n = solid_element_count(c);
    // A class without elements gets no module, and its arrays are not touched.
    if (n == 0) continue;
    seed_damage_copy(c, n);
    const SolidArrays a = solid_arrays_(c);
    const ClassArrays& s = class_arrays(c);
    // The device reads the stored reference inverses (only hexl's can be
    // unstored): stop naming the array rather than hand over another's room.
    if (a.dxi_dy == nullptr) db_require_(kPoolR, slot::ip_hexl_dxi_dy, 72LL * n);
    // The curve, part and material arrays are the same for each class; the rest belong to class c.
    // History lengths lie in consecutive globals from kHistoryLengthFirst, so class 1 reads the
    // first and class 3 the one two places on. The const_casts only fit the entry's parameter
    // types.
    gpu_element_processing_create_(
        c, const_cast<int32_t*>(a.node), const_cast<double*>(a.dxi_dy),
        const_cast<double*>(a.ini_fmat), nullptr, const_cast<double*>(a.inivol), a.umat, a.stress,
        a.strain, const_cast<double*>(a.size_sf), a.esize, db_view(s.stiffness).data(), a.history,
        db_view(class_arrays(c).damp_data).data(), db_view(class_arrays(c).damp_stress).data(),
        db_view(slot::ip_lc_idat).data(), db_view(slot::ip_lc_rdat).data(),
        db_view(slot::ip_lc_val).data(), const_cast<int32_t*>(a.pid), number_of_state_variables_,
        db_view(slot::ip_part_matid).data(), db_view(slot::ip_mat_type).data(),
        db_view(slot::ip_part_rdata).data(), db_view(slot::ip_part_eosid).data(),
        db_view(s.lochis).data(), const_cast<double*>(solid_dn_block_(c)),
        const_cast<double*>(solid_device_weights_(c)), n, ig(kHistoryLengthFirst + c - 1),
        ig(kStressOnGpu), kClassNodes[c], kClassPoints[c], ig(kNodeCount), ig(kCurveRecordCount),
        ig(kMaterialCount), ig(kStiffnessDamping), ig(kGpuFmatToHost));
  }
}

void gpu_element_processing_run_(int32_t cls, int32_t* fail, double* coord, double* esize,
                                 double* dxi_dx, double* volume, double* deps, double* history) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runElementProcessing(
      cls, DefgradRuntimeParam{unsigned_words(fail), coord, esize, dxi_dx, volume, deps, history});
}

// Combines the caller's arrays and time steps with values fetched here: the start time, the stress
// range and the part data. The caller therefore need not pass them, but the database must be
// current at each call.
void gpu_stress_update_run_(int32_t cls, int32_t* fail, double* stress, const double* rmat,
                            double* stiffness, const double* mat_parm, const double* eos_parm,
                            double* eosdata, float* gpu_dmg, int32_t heat_flux_count,
                            int32_t host_damage, double previous_dt, double dt, double time) {
  if (kestrom_solver == nullptr) return;
  // eosHalf is filled in afterwards, and only for classes 1 to 9, which keeps kClassPoints from
  // being indexed outside that range. It must equal the offset used at creation: 500 elements of 8
  // points give 4000.
  StressParam param{.elementFail = unsigned_words(fail),
                    .stress = stress,
                    .rotation = const_cast<double*>(rmat),
                    .elementStiffness = stiffness,
                    .materialParameters = const_cast<double*>(mat_parm),
                    .eosParameters = const_cast<double*>(eos_parm),
                    .eosData = eosdata,
                    .damage = gpu_dmg,
                    .thermal = heat_flux_count,
                    .extractDamage = host_damage,
                    .dtPrevious = previous_dt,
                    .dt = dt,
                    .time = time,
                    .startTime = rg(kStartTime),
                    .stressRange = material_stress_range(),
                    .partReals = db_view(slot::ip_part_rdata).data()};
  // The energy half of eosdata follows the pressures of all the class's points.
  if (cls >= 1 && cls <= 9)
    param.eosHalf = static_cast<uint64_t>(solid_element_count(cls)) * kClassPoints[cls];
  kestrom_solver->runElementProcessing(cls, param);
}

// Takes start_time from the caller, unlike the stress pass, which reads it from the globals.
void gpu_internal_forces_run_(int32_t cls, double* stress, double* strain, double* fmat,
                              double* rmat, double* history, double time, double dt,
                              double start_time) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runElementProcessing(
      cls, InternalForcesParam{stress, strain, fmat, rmat, history, time, dt, start_time});
}

void gpu_set_init_force_() {
  if (kestrom_solver != nullptr) kestrom_solver->setInitForce();
}

// A null force skips the whole call, so energy is not updated either.
void gpu_get_total_force_(double* force, double& energy) {
  if (kestrom_solver != nullptr && force != nullptr) kestrom_solver->getTotalForce(force, energy);
}
