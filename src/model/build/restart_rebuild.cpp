// Continuing a run from a restart dump: the model comes whole from the dump;
// this re-creates what the dump does not hold (shape-function tables, the
// GPU driver, the SPH solver, the open user-output files), rebuilds the part
// sets and the restart part list, and applies the TIME, OUTPUT, GPU and
// SPRINGBACK commands of the restart deck.
#include <algorithm>
#include <iostream>

#include "build_class_arrays.h"
#include "build_internal.h"
#include "build_placeholders.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh/forming/springback.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "output_entry.h"
#include "shape_functions.h"
#include "solid_elements.h"
#include "sph_entry.h"
#include "units_system.h"

namespace {

constexpr int kGpuSwitches = 8;
constexpr int kPartSetTitleWidth = 80;

// The array holds exactly n entries' room: the dump's copy is reused when it
// is large enough, never grown on top of it.
void size_to(slot::C k, int64_t n) {
  const int64_t have = db_capacity(kPoolC, k);
  if (have < n) db_expand(k, n - have);
}

void shape_function_tables() {
  for (auto fill : {tetl_dn_dxi_, hexl_dn_dxi_, tetq_dn_dxi_, hexq_dn_dxi_, tetc_dn_dxi_,
                    hexc_dn_dxi_, pril_dn_dxi_, priq_dn_dxi_, pric_dn_dxi_})
    fill();
}

void restart_time() {
  if (command_count(kKeywordTime) < 1) return;
  rg(kTerminationTime) = command_real(kKeywordTime, 1);
  const double scale = command_real(kKeywordTime, 2);
  rg(kTimeStepScaleFactor) = scale == 0.0 ? 0.9 : scale;
  rg(kTimeStepMin) = command_real(kKeywordTime, 3);
}

void restart_output() {
  if (command_count(kKeywordOutput) < 1) return;
  rg(kResultInterval) = command_real(kKeywordOutput, 1);
  rg(kAsciiInterval) = command_real(kKeywordOutput, 2);
  rg(kDumpInterval) = command_real(kKeywordOutput, 3);
  ig(kRestartPartSelection) = command_integer(kKeywordOutput, 3);
  ig(kRestartPartId) = command_integer(kKeywordOutput, 4);
  if (rg(kResultInterval) == 0.0) rg(kResultInterval) = rg(kTerminationTime) / 100.0;
  if (rg(kAsciiInterval) == 0.0) rg(kAsciiInterval) = rg(kTerminationTime) / 1000.0;
  if (rg(kDumpInterval) == 0.0) rg(kDumpInterval) = 1e20;
}

void restart_part_sets() {
  const int32_t sets = command_count(kKeywordSetPart);
  ig(kPartSetCount) = sets;
  if (sets == 0) return;
  size_to(slot::ip_part_set_title, int64_t{kPartSetTitleWidth} * sets);
  ensure_array(slot::ip_part_set_id, sets);
  ensure_array(slot::ip_part_set_ptr, sets + 1LL);
  for (int32_t k = 1; k <= sets + 1; ++k) db_at(slot::ip_part_set_ptr, k) = 0;
  int32_t length = 0;
  init_part_set_(length, 1);
  ensure_array(slot::ip_part_set_list, std::max(length, 1));
  init_part_set_(length, 2);
}

void restart_part_list() {
  if (ig(kRestartPartId) == 0 && ig(kRestartPartSelection) != 100) return;
  init_restart_list_({}, 1);
  ensure_array(slot::ip_restart_list, std::max(ig(kRestartListLength), 1));
  init_restart_list_(db_view(slot::ip_restart_list).span(), 2);
}

void restart_gpu_switches() {
  const int32_t commands = command_count(kKeywordGpu);
  if (commands >= 1)
    for (int k = 0; k < kGpuSwitches; ++k)
      ig(kGpuSwitchFirst + k) = command_integer(kKeywordGpu, k + 1);
  if (commands >= 2) std::cout << "Warning: more than one *GPU command" << std::endl;
  // A vulnerable-area analysis runs only the time integration on the GPU.
  bool any = false;
  for (int k = 0; k < 4; ++k) any = any || ig(kGpuSwitchFirst + k) > 0;
  if (ig(kVulnerableAreaMode) != 0 && any) {
    ig(kGpuSwitchFirst) = 1;
    for (int k = 1; k < 4; ++k) ig(kGpuSwitchFirst + k) = 0;
  }
}

void restart_springback() {
  const int32_t commands = command_count(kKeywordSpringback);
  if (commands == 0) {
    ig(kSpringbackActive) = 0;
    return;
  }
  if (commands > 1) error0_(kKeywordSpringback, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  ig(kSpringbackActive) = 1;
  ensure_array(slot::ip_sback_data, sback::kDataWords);
  ensure_array(slot::ip_sback_coord, 3LL * ig(kNodeCount));
  // The phase starts afresh: the dumped run's state of the phase is dropped.
  for (int k = 1; k <= sback::kDataWords; ++k)
    db_at(slot::ip_sback_data, k) = k <= sback::kCardReals ? command_real(kKeywordSpringback, k) : 0.0;
  for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) db_at(slot::ip_sback_coord, k) = 0.0;
  springback_setup_(db_view(slot::ip_sback_data).span());
}

// The dump keeps the unit-system code but not the unit names: they come back
// from the system and the temperature name of its command, so that a result
// file first created by the continued run carries the names of the run.
void restart_unit_names() {
  for (char* field :
       {unit_string_.mass, unit_string_.length, unit_string_.time, unit_string_.temperature})
    std::fill_n(field, kUnitNameWidth, ' ');
  if (command_count(kKeywordUnitSystem) == 1) {
    int32_t has_title = 0;
    set_title_(command_text(kKeywordUnitSystem, 1, kUnitNameWidth), unit_string_.temperature,
               has_title, kUnitNameWidth);
  }
  set_model_unit_names_();
}

}  // namespace

void process_input_data_dump_() {
  shape_function_tables();
  restart_unit_names();
  // The dump carries only part of the history layout; the rest comes from
  // the material types as in the first run.
  set_history_layout_();
  restart_time();
  restart_output();
  ensure_array(slot::ip_scratch_1, db_capacity(kPoolI, slot::ip_scratch_1) + ig(kPartCount));
  restart_part_sets();
  restart_part_list();
  restart_gpu_switches();
  keep_hexl_reference_inverses_of_dump();
  require_point_arrays_on_continuation();
  create_gpu_solver();
  if (ig(kSphPresent) > 0) restart_sph_from_dump_();
  restart_springback();
  if (ig(kUserOutputCount) + ig(kUserCollectionCount) >= 1)
    output_user_open_and_append_(db_view(slot::ip_output_cdat).span(),
                                 db_view(slot::ip_output_uc_cdata).span());
}
