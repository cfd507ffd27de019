// Build phase of rigid bodies, boundary conditions, loads and outputs: rigid
// bodies, prescribed motion and temperatures, periodic conditions, the face,
// thermal, radiation, underwater-explosion, shear, nodal, interaction and
// cable loads, the element and node outputs with the stress-on-GPU decision,
// sensors and user outputs, and the first update of the coordinate systems.
#include <unistd.h>

#include <cmath>
#include <string>

#include "build_class_arrays.h"
#include "build_internal.h"
#include "build_placeholders.h"
#include "build_setup_services.h"
#include "coordinate_systems.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "loads.h"
#include "logs.h"
#include "messages.h"
#include "model_entry.h"
#include "model_masses.h"
#include "units.h"

namespace {

int64_t count(int32_t kw) {
  return command_count(kw);
}
int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}

// Step 1-2: rigid bodies and rigid connectors.
void rigid_bodies() {
  // The length starts at zero and is returned by the first pass. The body count is likewise read
  // after that call, so the arrays below take the size the pass leaves behind.
  int32_t node_list = 0;
  init_rigid_1_(node_list);
  const int64_t r = ig(kRigidBodyCount);
  create_array(slot::ip_rigid_rdata, 100 * r);
  create_array(slot::ip_rigid_rload, 600 * r);
  create_array(slot::ip_rigid_force, 6 * r);
  create_array(slot::ip_rigid_idata, 10 * r);
  create_array(slot::ip_rigid_nptr, r + 1);
  create_array(slot::ip_rigid_node, node_list);
  create_array(slot::ip_rigid_pid, r);
  create_array(slot::ip_rigid_iload, 600 * r);
  // The extra six entries keep this array from being empty in a model without rigid bodies: r = 0
  // gives 6 entries, r = 2 gives 18.
  create_array(slot::ip_rigid_ptr_pre, 6 * r + 6);
  init_rigid_2_();
  if (count(kKeywordRigidBodyAddNodes) > 0) init_rigid_add_nodes_(1);
}

// Step 4: prescribed motion of nodes and rigid bodies. Without BC_MOTION and
// rigid connectors no prescribed-motion array exists.
void prescribed_motion() {
  // Cleared ahead of the early return, so that a model without prescribed motion is left with zero
  // records and not with an older value.
  ig(kPrescribedNodeRecords) = 0;
  int32_t rigid_records = 0;
  if (ig(kBcMotionCount) <= 0 && count(kKeywordConnectorRigid) <= 0) return;
  // Pass 1 supplies the sizes: the rigid-body records come back through the argument, the node
  // records through the global word. That is why p and q are read after it and not at the top.
  init_bc_motion_(rigid_records, 1);
  const int64_t p = ig(kPrescribedNodeRecords), q = rigid_records, b = ig(kBcMotionCount);
  create_array(slot::ip_node_ipresc, 10 * p);
  create_array(slot::ip_node_rpresc, 10 * p);
  // Commands and rigid-body records share this table and the ID table below: with b = 3 and q = 2
  // they get 500 and 5 entries.
  create_array(slot::ip_presc_data, 100 * (b + q));
  create_array(slot::ip_presc_id, b + q);
  create_array(slot::ip_rigid_ipresc, 10 * q);
  create_array(slot::ip_rigid_rpresc, 10 * q);
  init_bc_motion_(rigid_records, 2);
}

// Steps 5-6: prescribed temperatures.
void prescribed_temperature() {
  // Created before the test on the command count, so the table of 101 entries exists even in a
  // model without prescribed temperatures.
  create_array(slot::ip_pre_temp_ptr, 101);
  const int64_t n = ig(kBcTemperatureCount);
  if (n <= 0) return;
  create_array(slot::ip_bc_rtherm, 2 * n);
  int32_t records = 0;
  init_bc_temperature_(1, records);
  // The 10LL factor makes the product 64-bit; in 32 bits it would overflow from 214,748,365
  // records on.
  create_array(slot::ip_pre_temp_idata, 10LL * records);
  create_array(slot::ip_pre_temp_rdata, 10LL * records);
  init_bc_temperature_(2, records);
}

// Step 8: periodic conditions.
void periodic_conditions() {
  const int64_t n = ig(kBcPeriodicCount);
  if (n <= 0) return;
  create_array(slot::ip_bc_periodic_idata, 100 * n);
  create_array(slot::ip_bc_periodic_rdata, 100 * n);
  create_array(slot::ip_bc_periodic_ptr, n + 1);
  // The three arrays above depend on the command count and are in place before pass 1. The list
  // has to wait until that pass has returned the number of pairs, at two entries per pair.
  int32_t pairs = 0;
  init_bc_periodic_(1, pairs);
  create_array(slot::ip_bc_periodic_list, 2LL * pairs);
  init_bc_periodic_(2, pairs);
}

// Grows the shared face-load table by `records` records of ten words.
void grow_face_loads(int64_t records) {
  // Relies on create_array adding to what the slot already holds: pressure records come first,
  // shear records follow, and air_blast in the mass-scaling phase appends its own later. Replacing
  // the contents instead would lose the earlier loads.
  create_array(slot::ip_load_iface, 10 * records);
  create_array(slot::ip_load_rface, 10 * records);
}

// Steps 9-11: load outputs, pressure loads and face shielding.
void pressure_loads(BuildState& state) {
  // One output record per command of the four kinds, air blast included although its face records
  // are made in a later phase. With 2 force, 3 pressure and 1 shear command, l is 6 and both
  // arrays get 60 entries.
  const int64_t l = ig(kLoadForceCount) + ig(kLoadPressureCount) + count(kKeywordLoadShear) +
                    ig(kLoadAirBlastCount);
  if (l > 0) {
    create_array(slot::ip_load_ioutput, 10 * l);
    create_array(slot::ip_load_routput, 10 * l);
  }
  // Reset even when there are no pressure loads. With them, pass 1 leaves the number of face
  // records here, and the table is grown by that number before pass 2 runs.
  ig(kFaceLoadCount) = 0;
  if (ig(kLoadPressureCount) > 0) {
    int32_t sph_loads = 0, activity_requests = 0;
    init_load_face_(1, sph_loads, activity_requests);
    grow_face_loads(ig(kFaceLoadCount));
    if (sph_loads > 0) {
      create_array(slot::ip_sph_load_iface, 100LL * sph_loads);
      create_array(slot::ip_sph_load_rface, 100LL * sph_loads);
    }
    // Another step may have created this per-node array already. The capacity test keeps a second
    // create_array call from growing it by another node count.
    if (activity_requests >= 1 && db_capacity(kPoolI, slot::ip_cont_active) == 0)
      create_array(slot::ip_cont_active, nodes());
    init_load_face_(2, sph_loads, activity_requests);
    // Kept in the build state for use after this function; without pressure loads the field is not
    // touched.
    state.sph_pressure_loads = sph_loads;
  }
}

// Steps 12-14: thermal surface loads, radiation and underwater explosions.
void thermal_and_radiation_loads(const BuildState& state) {
  if (const int64_t n = count(kKeywordLoadThermalSurface); n > 0) {
    create_array(slot::ip_load_itsurf, 10 * n);
    create_array(slot::ip_load_rtsurf, 10 * n);
    int32_t records = 0;
    // The split lists and their counts were set up by element_splitting in the model-table phase.
    // They must still be intact here, and both passes have to see the same lists.
    init_load_thermal_face_(1, records, state.split_slave_list, state.split_slave_count,
                            state.split_master_list, state.split_master_count);
    create_array(slot::ip_load_therm_iface, 10LL * records);
    create_array(slot::ip_load_therm_rface, 10LL * records);
    init_load_thermal_face_(2, records, state.split_slave_list, state.split_slave_count,
                            state.split_master_list, state.split_master_count);
  }
  if (const int64_t n = count(kKeywordLoadThermalRadiation); n > 0) {
    create_array(slot::ip_radiation_idata, 100 * n);
    create_array(slot::ip_radiation_rdata, 100 * n);
    int32_t a = 0, b = 0, pairs = 0;
    // Radiation needs three passes. The first returns a and b, which size the two lists and their
    // per-entry values; the pair count is used only after the second, which already works with
    // those arrays; the third runs once the pair array exists.
    init_radiation_(1, a, b, pairs);
    create_array(slot::ip_radiation_list1, 10LL * a);
    create_array(slot::ip_radiation_list2, 10LL * b);
    // Sized by the faces of the whole model, unlike its neighbours, which follow the two list
    // lengths.
    create_array(slot::ip_radiation_face, faces());
    create_array(slot::ip_radiation_q1, a);
    create_array(slot::ip_radiation_q2, b);
    create_array(slot::ip_radiation_t1, a);
    create_array(slot::ip_radiation_t2, b);
    create_array(slot::ip_radiation_r1, a);
    init_radiation_(2, a, b, pairs);
    create_array(slot::ip_radiation_pair, pairs);
    init_radiation_(3, a, b, pairs);
  }
  if (const int64_t n = count(kKeywordLoadUndex); n > 0) {
    create_array(slot::ip_undex_idata, 100 * n);
    create_array(slot::ip_undex_rdata, 100 * n);
    int32_t length = 0;
    init_undex_(1, length);
    create_array(slot::ip_undex_list, length);
    init_undex_(2, length);
  }
}

// Steps 15-18: shear, nodal, interaction and cable loads.
void mechanical_loads() {
  if (count(kKeywordLoadShear) > 0) {
    int32_t records = 0;
    init_load_shear_(1, records);
    // Shear records go behind the pressure records in the shared table, so this has to run after
    // pressure_loads and before the pass that stores them.
    grow_face_loads(records);
    init_load_shear_(2, records);
  }
  if (ig(kLoadForceCount) > 0) {
    // This pass has no output argument: its count arrives through kNodeLoadCount, which is
    // therefore read after the call.
    init_force_(1);
    create_array(slot::ip_node_iload, 10LL * ig(kNodeLoadCount));
    create_array(slot::ip_node_rload, 10LL * ig(kNodeLoadCount));
    init_force_(2);
  }
  if (const int64_t n = count(kKeywordLoadForceInteract); n > 0) {
    create_array(slot::ip_forcint_idata, 100 * n);
    create_array(slot::ip_forcint_rdata, 100 * n);
    int32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // Four independent lengths come back: c1 and c2 size the node lists of the two sides, c3 and
    // c4 their element lists. The nearest-element and xi arrays below all follow c3, while the
    // pointer and bucket arrays follow c2.
    init_force_interact_(1, c1, c2, c3, c4);
    create_array(slot::ip_forcint_node_1, c1);
    create_array(slot::ip_forcint_node_2, c2);
    create_array(slot::ip_forcint_element_1, 2LL * c3);
    create_array(slot::ip_forcint_element_2, 2LL * c4);
    create_array(slot::ip_forcint_nnear, c1);
    create_array(slot::ip_forcint_enear_1, 2LL * c3);
    create_array(slot::ip_forcint_enear_2, 2LL * c3);
    create_array(slot::ip_forcint_xi_1, 4LL * c3);
    create_array(slot::ip_forcint_xi_2, 4LL * c3);
    create_array(slot::ip_forcint_ptr, c2);
    // Widened before the addition, so that the extra entry cannot overflow a 32-bit count.
    create_array(slot::ip_forcint_buk, int64_t{c2} + 1);
    init_force_interact_(2, c1, c2, c3, c4);
  }
  if (const int64_t n = count(kKeywordLoadEmCable); n > 0) {
    create_array(slot::ip_em_cable_idata, 100 * n);
    create_array(slot::ip_em_cable_rdata, 100 * n);
    int32_t a = 0, b = 0;
    init_load_em_cable_(1, a, b);
    create_array(slot::ip_em_cable_ival_a, 10LL * a);
    create_array(slot::ip_em_cable_ival_b, 10LL * b);
    create_array(slot::ip_em_cable_rval_a, 10LL * a);
    create_array(slot::ip_em_cable_rval_b, 10LL * b);
    init_load_em_cable_(2, a, b);
  }
}

// Steps 19-21: element outputs, the stress-on-GPU decision and the device
// damage arrays it needs.
void element_outputs() {
  if (count(kKeywordOutputElement) > 0) {
    init_output_element_(1);
    create_array(slot::ip_output_element, 2LL * ig(kOutputElementCount));
    init_output_element_(2);
    // The flag is raised here but not cleared, so a request made earlier survives. It has to be
    // set before the device arrays are decided on below.
    if (ig(kOutputElementCount) > 0) ig(kElementDamageNeeded) = 1;
  }
  // Called even without element outputs, because its result is read from kStressOnGpu on the next
  // line. The damage arrays are created only when that word and the damage flag are both 1.
  stress_on_gpu_();
  if (ig(kStressOnGpu) != 1 || ig(kElementDamageNeeded) != 1) return;
  const ClassFamily damage{kPoolS, KESTROM_CLASS_SLOTS(gpu_dmg), PerElement::kPoints};
  for (int32_t c = 1; c <= 9; ++c) create_family_array(damage, c);
}

// Largest number of reals the real pool may be asked for: what the machine's
// memory holds.
double memory_limit_reals() {
  // sysconf returns -1 when a value is not available. The fallback is then the 64-bit byte range,
  // about 1.15e18 reals, which still keeps a later conversion to int64_t in range. As an example,
  // 4,194,304 pages of 4096 bytes give 2,147,483,648 reals.
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return 9.2e18 / 8.0;
  return static_cast<double>(pages) * static_cast<double>(page) / 8.0;
}

// Step 22: node outputs and the node-curve record store, sized for the
// samples of the whole run.
void node_outputs() {
  if (count(kKeywordOutputNode) <= 0) return;
  init_output_node_(1);
  const int64_t n = ig(kOutputNodeCount), curves = ig(kNodeMotionExportCount);
  create_array(slot::ip_output_inode, n);
  create_array(slot::ip_output_rnode, 10 * n);
  if (curves > 0) {
    // Kept as a double until the limit has been checked, because a tiny output interval can give a
    // number that no integer type holds.
    const double samples = node_curve_samples(rg(kTerminationTime), rg(kAsciiInterval));
    // The records of every curve and their times, for the whole run.
    if (!(samples * static_cast<double>(curves + 1) <= memory_limit_reals())) {
      // The negated comparison also brings a NaN here, which a plain "greater than" would let
      // through. The product counts one column per curve plus one for the times: 303 samples and 4
      // curves need 1515 reals.
      for (int unit : {kUnitScreen, kUnitInfo})
        list_write(unit, std::string("Error in command *OUTPUT_NODE"));
      write_file_and_line_(kKeywordOutputNode, 1);
      stop_build("Allocation would exceed memory limit");
    }
    // Converted after the limit check, since casting an out-of-range double to an integer is
    // undefined.
    const int64_t s = static_cast<int64_t>(samples);
    create_array(slot::ip_node_icurve, 2 * curves);
    create_array(slot::ip_node_rcurve, s * curves);
    create_array(slot::ip_node_rtime, s);
  }
  init_output_node_(2);
}

// Steps 23-27: sensors and user outputs.
void sensors_and_user_outputs() {
  // The four counts are stored before the tests below, so that an absent keyword leaves a zero in
  // its global word.
  ig(kSensorCount) = static_cast<int32_t>(count(kKeywordOutputSensor));
  ig(kThicknessSensorCount) = static_cast<int32_t>(count(kKeywordOutputSensorThickness));
  ig(kUserCollectionCount) = static_cast<int32_t>(count(kKeywordOutputUserCollection));
  ig(kPartSensorCount) = static_cast<int32_t>(count(kKeywordOutputSensorPart));
  if (const int64_t n = ig(kSensorCount); n > 0) {
    create_array(slot::ip_sensor_idata, 20 * n);
    create_array(slot::ip_sensor_rdata, 100 * n);
    create_array(slot::ip_sensor_title, 80 * n);
    init_output_sensor_();
  }
  if (const int64_t n = ig(kThicknessSensorCount); n > 0) {
    create_array(slot::ip_sensor_thk_idata, 100 * n);
    create_array(slot::ip_sensor_thk_rdata, 100 * n);
    create_array(slot::ip_sensor_thk_face, 1000 * n);
    init_output_sensor_thickness_();
  }
  if (const int64_t n = count(kKeywordOutputUser); n > 0) {
    create_array(slot::ip_output_cdat, 160 * n);
    int32_t records = 0;
    init_output_user_(1, records);
    create_array(slot::ip_output_idat, 10LL * records);
    create_array(slot::ip_output_rdat, 10LL * records);
    init_output_user_(2, records);
  }
  if (const int64_t n = ig(kUserCollectionCount); n > 0) {
    create_array(slot::ip_output_uc_idata, 100 * n);
    create_array(slot::ip_output_uc_rdata, 100 * n);
    create_array(slot::ip_output_uc_cdata, 160 * n);
    int32_t length = 0;
    init_output_user_collection_(1, length);
    create_array(slot::ip_output_uc_list, length);
    create_array(slot::ip_output_uc_val, length);
    init_output_user_collection_(2, length);
  }
  if (const int64_t n = ig(kPartSensorCount); n > 0) {
    create_array(slot::ip_sensor_part_idata, 100 * n);
    create_array(slot::ip_sensor_part_rdata, 100 * n);
    int32_t node_list = 0, elements = 0;
    // Both lengths come from this pass; a node takes one entry in its list, an element two.
    init_output_sensor_part_(1, node_list, elements);
    create_array(slot::ip_sensor_part_nlist, node_list);
    create_array(slot::ip_sensor_part_elist, 2LL * elements);
    init_output_sensor_part_(2, node_list, elements);
  }
}

}  // namespace

// Number of samples reserved per curve, returned as a whole number in a double so that the caller
// can compare it with the memory limit before converting it.
double node_curve_samples(double termination_time, double ascii_interval) {
  // Written as a negation so that zero, negative and NaN intervals all end here. The result equals
  // that of a run shorter than one interval.
  if (!(ascii_interval > 0.0)) return 3.0;
  // Three samples for each started interval: a time of 1.0 with an interval of 0.3 gives
  // trunc(4.33) = 4, hence 12 samples. A termination time of 0 still gives 3.
  return 3.0 * std::trunc(termination_time / ascii_interval + 1.0);
}

// Runs the steps in a fixed order. Pressure loads must precede shear loads, because both append to
// one table, and the element outputs must settle the damage flag before the GPU decision. The
// progress messages depend on sums of counts, while the steps themselves test again whether they
// have work.
void build_loads_outputs(BuildState& state) {
  rigid_bodies();
  if (ig(kBcTemperatureCount) + count(kKeywordConnectorRigid) + ig(kBcMotionCount) > 0)
    progress_step(state, kProgressBoundaryConditions);
  prescribed_motion();
  prescribed_temperature();
  if (ig(kLoadPressureCount) + ig(kLoadForceCount) + count(kKeywordLoadShear) +
          ig(kLoadAirBlastCount) + ig(kBcPeriodicCount) >
      0)
    progress_step(state, kProgressExternalLoadsPass1);
  periodic_conditions();
  pressure_loads(state);
  thermal_and_radiation_loads(state);
  mechanical_loads();
  element_outputs();
  node_outputs();
  sensors_and_user_outputs();
  if (ig(kCoordinateSystemCount) != 0) {
    // Completes the work begun with mode 1 in the model-table phase; the update follows it
    // directly and is skipped together with it when there are no systems.
    init_csys_(4);
    update_csys_(2);
  }
}
