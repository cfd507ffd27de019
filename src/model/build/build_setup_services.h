// Set-ups of other subsystems that the contact, load-and-output and
// mass-scaling phases of the model build call. Each reads its commands from
// the keyword store and fills its named arrays through the catalogue; pass
// words are 1 (count) and 2 (fill), count words return what pass 1 found.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// ---- contact (src/contact) ----------------------------------------------------------
// Mode 1 raises the per-face accuracy table (two words per face) to the
// CONTACT_ACCURACY levels; mode 2 writes "[ CONTACT ACCURACY ]".
void init_csup_accuracy_(int32_t mode, std::span<int32_t> accuracy);
// The CONTACT commands: pass 1 writes the records, the part-pair table and
// the automatic stiffness and counts the triangles; pass 2 stores the
// triangles, the contact nodes and the echoes. Both raise the accuracy table
// on the faces they select.
void init_csup_1_(int32_t pass, std::span<int32_t> accuracy);
void init_csup_2_(int32_t pass, std::span<const int32_t> accuracy, int64_t& points);
void read_initial_contact_super_();
void init_output_contact_force_(int32_t pass, int32_t& length);
void init_contact_3_();
// The particle contact record from the command's integer and real fields
// (record: ip_cont_rfree, ten values).
void init_contact_3_(std::span<const int32_t> ints, std::span<const double> reals,
                     std::span<double> record);

// ---- mesh tools, element splitting and components (src/mesh) ------------------------------
// Sets the refine-face entry (ip_face_refine) of the face whose corner nodes
// are the four node IDs of each of the `count` records (a 0 fourth ID: a
// triangle). Entries already set stay set, so several calls add up.
void create_refine_face_list_(std::span<const int32_t> records, int32_t count);
void define_element_free_component_2_(int32_t count);
void generate_weld_();
void init_trim_(int32_t pass);
void init_trim_slab_();
void init_forming_1_();
void init_forming_2_();
void initial_sheet_thickness_();

// ---- rigid bodies and merges (src/connectors) --------------------------------------
void init_rigid_1_(int32_t& node_list_length);
void init_rigid_2_();
void init_rigid_add_nodes_(int32_t flag);
void init_rigid_3_();
void init_rigid_4_();
void init_merge_3_(std::span<const int32_t> merge_work);

// ---- loads (src/loads) -------------------------------------------------------------------
void init_bc_periodic_(int32_t pass, int32_t& pairs);
// Counts into ig(kFaceLoadCount); sph_loads and activity_requests return the
// SPH pressure loads and the commands that need ip_cont_active.
void init_load_face_(int32_t pass, int32_t& sph_loads, int32_t& activity_requests);
void init_undex_(int32_t pass, int32_t& length);
void init_load_shear_(int32_t pass, int32_t& records);
void init_force_interact_(int32_t pass, int32_t& c1, int32_t& c2, int32_t& c3, int32_t& c4);
void init_load_em_cable_(int32_t pass, int32_t& side_a, int32_t& side_b);
// work: one zeroed word per face.
void init_load_air_blast_(int32_t pass, std::span<int32_t> work, int32_t& records);
void init_teleport_();

// ---- heat transfer (src/thermal) ------------------------------------------------------
void init_bc_temperature_(int32_t pass, int32_t& records);
void init_load_thermal_face_(int32_t pass, int32_t& records);
// The same with the two node lists of the element splitting (the first
// count entries of each): faces whose corners all lie in them take no load.
void init_load_thermal_face_(int32_t pass, int32_t& records, const std::vector<int32_t>& list1,
                             int32_t count1, const std::vector<int32_t>& list2, int32_t count2);
void init_radiation_(int32_t pass, int32_t& list1, int32_t& list2, int32_t& pairs);

// ---- sensors and user outputs (src/output) -----------------------------------------------
void init_output_sensor_();
void init_output_sensor_thickness_();
void init_output_user_(int32_t pass, int32_t& records);
void init_output_user_collection_(int32_t pass, int32_t& length);
void init_output_sensor_part_(int32_t pass, int32_t& nodes, int32_t& elements);

// ---- selective mass scaling and frequency cut-off (src/elements) ---------------------------
void init_sms_1_();
void init_sms_2_(int32_t pass, int32_t& entries);
void sms_gpu_init_();
void init_sms_cluster_(int32_t pass, int32_t& length);
void init_sms_rolling_(int32_t pass, int32_t& length);
void init_freq_cut_(int32_t pass, int32_t& length, int32_t& entities);

// ---- powder burn (src/materials; the gas-solver variant in src/cfd) ------------------------
void init_slowburn_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass);
void init_slowburn_cfd_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass);
