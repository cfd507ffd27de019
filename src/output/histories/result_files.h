// The ASCII result files opened at start-up: the table of the 60 files
// (order, stream, activity, opening kind) and the catalogue of their column
// records and title boxes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace result_files {

// Model facts that decide which files are active and which column records
// carry the plotting marker "#!". Features not built yet stay 0.
struct Facts {
  int32_t contact_commands = 0;     // CONTACT (with its alias CONTACT_SUPER)
  int32_t contact_rebar_first = 0;  // first field of CONTACT_REBAR
  int32_t rigid_bodies = 0;         // rigid parts and rigid connectors
  int32_t rigid_connectors = 0;
  int32_t output_nodes = 0;
  int32_t output_elements = 0;
  int32_t parts = 0;
  int32_t discrete_particles = 0;  // PARTICLE_DOMAIN commands, +1 for powder burn without CFD
  int32_t particle_domain_setup = 0;
  int32_t sph_particles = 0;
  int32_t fe_sensors = 0;
  int32_t particle_sensors = 0;
  int32_t rebar_sensors = 0;
  int32_t sph_sensors = 0;
  int32_t air_blast_sensors = 0;
  int32_t cfd_sensors = 0;
  int32_t merges = 0;
  int32_t rebars = 0;
  int32_t rebar_elements = 0;
  int32_t powder_burn = 0;
  int32_t spot_welds = 0;
  int32_t cfd_domain = 0;
  int32_t cfd_contact_cells = 0;  // sixth integer of the CFD domain data
  int32_t bolt_failures = 0;
  int32_t reactive_particles = 0;
  int32_t sph_pressure_loads = 0;
  int32_t chemical_energy = 0;
  int32_t fracture_energy = 0;
  int32_t finite_elements = 0;
  int32_t heat_transfer = 0;
  int32_t impulse_output = 0;
  int32_t node_splitting = 0;
  int32_t creep = 0;                 // creep switch
  int32_t phase_transformation = 0;  // phase-transformation switch
  // Command counts of the deck, by keyword.
  int32_t bc_motion = 0, connector_spr = 0, connector_spring = 0, sph_sensor_pressure = 0,
          sph_sensor_water_level = 0, rigid_body_joint = 0, connector_rigid = 0, bc_temperature = 0,
          coordinate_system = 0, sph_sensor_flow = 0, add_mass = 0, load_force = 0,
          load_pressure = 0, glue_surface = 0, glue_line = 0, output_section = 0, j_integral = 0,
          load_thermal_surface = 0, sensor_thickness = 0, sensor_part = 0, connector_damper = 0,
          force_interact = 0, load_thermal_body = 0, particle_sph_jet = 0, witness_plate = 0,
          contact_force = 0, apollo = 0, undex = 0, frequency_cutoff = 0, particle_sph_jet_lsc = 0,
          load_em_cable = 0;
  // Particle counts of the particle domain per kind: air, HE, soil, SPH.
  int32_t domain_kinds[4] = {0, 0, 0, 0};
};

// The facts of the model built in this run.
Facts model_facts();

// When a column record carries "#!" rather than "#.".
enum class Form : uint8_t {
  kAlways,
  kChemical,
  kFracture,
  kDiscrete,
  kDiscreteUnburned,  // also changes the text
  kSph,
  kJointOrDamper,
  kPointConnector,
  kCfd,
  kFiniteElements,
  kContactOrDiscrete,
  kSpring,
  kHeat,
  kJoint,
  kRebar,
  kDamper,
  kImpulse,
  kCracks,
  kCreep,                // a material with creep
  kPhaseTransformation,  // a material with a martensite phase transformation
  // Particle kinds of the domain: more than 0 particles, or not 0.
  kAirParticles,
  kHeParticles,
  kSoilParticles,
  kSphParticles,
  kAirParticlesSet,
  kHeParticlesSet,
  kSoilParticlesSet,
  kSphParticlesSet,
};

struct ColumnRecord {
  std::string_view text;  // with its "#!", "#." or "#$" marker
  int32_t quantity;       // unit-text code, 0 without unit
  Form form;
};

// Column records and title box of one file.
struct FileHeader {
  std::string_view name;
  int32_t stream;
  std::span<const ColumnRecord> columns;
  std::span<const std::string_view> title_box;
};
std::span<const FileHeader> global_file_headers();
// The headers of the sensor files.
std::span<const FileHeader> sensor_file_headers();
// The headers of the particle-domain files.
std::span<const FileHeader> particle_file_headers();
// The header of a file of the catalogue; nullptr for files whose header is
// not built.
const FileHeader* file_header(std::string_view name);

// The text of a column record as written for the facts, "*" not included.
std::string column_text(const ColumnRecord& record, const Facts& facts);

// How a file is opened (see write_ascii_file_headers_).
enum class Opening : uint8_t { kA, kANew, kB, kC };

struct ResultFile {
  int slot;  // file-name slot
  int32_t stream;
  Opening opening;
  bool (*active)(const Facts&);
};
// The 60 files in the order they are handled.
std::span<const ResultFile> result_file_table();

// Writes the headers of every active file: restart 0 for a new run, 1 for a
// continued one. An active file whose header is not built stops the run.
void write_headers(int32_t restart, const Facts& facts);

}  // namespace result_files
