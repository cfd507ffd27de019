#include "file_names.h"

#include <algorithm>
#include <cstring>

#include "globals.h"

FileNames file_names_{};

namespace {
// Base names in slot order; nullptr marks the slots that are never filled.
constexpr const char* kBaseNames[kFileNameSlots] = {
    "energy.out", "contact.out", "rigid.out", "prescribed.out", "node.out",
    "element.out", "part.out", "pblast_contact.out", "pblast.out",
    "force_displacement.out", "kestrom.info", ".kestrom.merge", "kestrom.launcher",
    "kestrom.memory", "dt.out", "kestrom_database0.bin", "kestrom_state0.k", nullptr,
    nullptr, "sph_contact.out", "spr.out", "spring.out", "merge.out", "kestrom.att",
    "sph_sensor_pressure.out", "sph_sensor_water_level.out", "rigid_body_joint.out",
    "list.info", "kestrom.bnfo", nullptr, "sensor.out", "connector_rigid.out",
    "prescribed_thermal.out", "coordinate_system.out", "kestrom_state0.bin",
    "pblast_sensor.out", "kestrom.err", "psoil.out", "psoil_contact.out",
    "contact_part_forces.out", "sensor_rebar.out", "rebar.out", "kestrom.idx",
    "eroded_elements.info", "slowburn.out", "sph_sensor_flow.out",
    "kestrom_state_blast0.bin", "fragment_list_0000.info", "kestrom_cfile.k",
    "add_mass.out", "particle_domain.out", "particle_sub_domain.out",
    "kestrom_state_velo0.bin", "particle_contact.out", "particle_sensor.out",
    "kestrom_state_particle0.bin", "load_force.out", "load_pressure.out",
    "kestrom_state_bolt0.k", "glue_surface.out", "sph_sensor.out", "spot_weld.out",
    "glue_line.out", "section.out", "kestrom_state_rebar0.k", "J_integral.out",
    "load_thermal_surface.out", "load_thermal_body.out", "sensor_thickness.out",
    "sensor_part.out", "damper.out", "force_interact.out", "kestrom_state_merge0.k",
    "kestrom_state_sensor0.k", "particle_sph_jet_", "particle_sph_jet.out",
    "solution_errors.out", "design_variables.out", "witness.out", "contact_force.out",
    "va.out", "kestrom_interact.log", "kestrom_interact.txt", "apollo.out", "undex.out",
    "sensor_air_blast.out", "kestrom_state_mesh0.k", "kestrom_state_contact0.k",
    "frequency_cutoff.out", "particle_sph_jet_lsc.out", "cfd_sensor.out", "cfd.out",
    "kestrom_state_cfd0.bin", "_node_merge_project.k", "_command_file.k",
    "_contact_wear.k", "kestrom_state_spring0.k", "bolt_force.out",
    "cfd_reactive_particle.out", "_node_contact_project_", "load_pressure_sph.out",
    "cfd_contact.out", "load_em_cable.out",
};
}  // namespace

void set_output_folder(std::string_view folder) { set_fixed_text(file_names_.folder, folder); }

void output_file_names_() {
  auto& t = file_names_;
  int32_t length = 0;
  for (int i = 0; i < kFileNameWidth; ++i)
    if (t.folder[i] != ' ' && t.folder[i] != '\0') length = i + 1;
  // The start-up keeps at most 198 characters in the folder, so the "/" fits.
  if (length > 0 && length < kFileNameWidth) {
    t.folder[length] = '/';
    ++length;
  }
  t.folder_length = length;
  for (int k = 0; k < kFileNameSlots; ++k) {
    if (kBaseNames[k] == nullptr) continue;
    char* s = t.slot[k];
    std::memcpy(s, t.folder, static_cast<size_t>(length));
    const size_t room = static_cast<size_t>(kFileNameWidth - length);
    const size_t n = std::min(room, std::strlen(kBaseNames[k]));
    std::memcpy(s + length, kBaseNames[k], n);
    std::fill(s + length + n, s + kFileNameWidth, ' ');
  }
}

std::string file_name_slot(int k) {
  return std::string(trimmed_fixed_text(file_names_.slot[k - 1]));
}

std::string output_folder_prefix() {
  std::string_view folder(file_names_.folder, kFileNameWidth);
  const size_t first = folder.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  folder = trimmed_fixed_text(file_names_.folder);
  return std::string(folder.substr(first));
}
