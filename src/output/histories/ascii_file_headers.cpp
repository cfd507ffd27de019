// Opening of the ASCII result files at start-up and their self-describing
// headers: unit-system records, column records and title box.
#include <string>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "output_entry.h"
#include "result_files.h"
#include "units.h"
#include "util.h"

namespace result_files {
namespace {

constexpr int32_t kMaterialTypeCreep = 24;
constexpr int32_t kMaterialTypeTrip = 48;

bool any(int32_t value) {
  return value != 0;
}

bool pblast(const Facts& f) {
  return any(f.discrete_particles) && f.particle_domain_setup == 0;
}
bool domain(const Facts& f) {
  return any(f.particle_domain_setup);
}

// The files in the order they are handled, with their file-name slots.
constexpr ResultFile kTable[] = {
    {kSlotEnergy, 100, Opening::kA, [](const Facts&) { return true; }},
    {kSlotContact, 101, Opening::kB,
     [](const Facts& f) { return any(f.contact_commands) || any(f.contact_rebar_first); }},
    {kSlotRigid, 102, Opening::kB,
     [](const Facts& f) { return f.rigid_bodies - f.rigid_connectors > 0; }},
    {kSlotPrescribed, 103, Opening::kB, [](const Facts& f) { return any(f.bc_motion); }},
    {kSlotNode, 104, Opening::kA, [](const Facts& f) { return any(f.output_nodes); }},
    {kSlotElement, 105, Opening::kA, [](const Facts& f) { return any(f.output_elements); }},
    {kSlotPart, 106, Opening::kB, [](const Facts& f) { return any(f.parts); }},
    {kSlotPblastContact, 107, Opening::kA, pblast},
    {kSlotTimeStep, 108, Opening::kA, [](const Facts&) { return true; }},
    {kSlotSensor, 109, Opening::kB, [](const Facts& f) { return any(f.fe_sensors); }},
    {kSlotPblast, 110, Opening::kA, pblast},
    {kSlotSphContact, 111, Opening::kA, [](const Facts& f) { return any(f.sph_particles); }},
    {kSlotSpr, 112, Opening::kA, [](const Facts& f) { return any(f.connector_spr); }},
    {kSlotSpring, 113, Opening::kA, [](const Facts& f) { return any(f.connector_spring); }},
    {kSlotMergeOut, 114, Opening::kB, [](const Facts& f) { return any(f.merges); }},
    {kSlotSphSensorPressure, 115, Opening::kA,
     [](const Facts& f) { return any(f.sph_sensor_pressure); }},
    {kSlotSphSensorWaterLevel, 116, Opening::kA,
     [](const Facts& f) { return any(f.sph_sensor_water_level); }},
    {kSlotRigidBodyJoint, 117, Opening::kB, [](const Facts& f) { return any(f.rigid_body_joint); }},
    {kSlotConnectorRigid, 118, Opening::kC, [](const Facts& f) { return any(f.connector_rigid); }},
    {kSlotPrescribedThermal, 119, Opening::kC,
     [](const Facts& f) { return any(f.bc_temperature); }},
    {kSlotCoordinateSystem, 120, Opening::kC,
     [](const Facts& f) { return any(f.coordinate_system); }},
    {kSlotPblastSensor, 121, Opening::kC,
     [](const Facts& f) { return any(f.particle_sensors) && f.particle_domain_setup == 0; }},
    {kSlotSensorRebar, 123, Opening::kC, [](const Facts& f) { return any(f.rebar_sensors); }},
    {kSlotRebar, 124, Opening::kC, [](const Facts& f) { return any(f.rebars); }},
    {kSlotSlowburn, 126, Opening::kC, [](const Facts& f) { return f.powder_burn == 1; }},
    {kSlotSphSensorFlow, 127, Opening::kA, [](const Facts& f) { return any(f.sph_sensor_flow); }},
    {kSlotAddMass, 128, Opening::kC, [](const Facts& f) { return any(f.add_mass); }},
    {kSlotParticleDomain, 129, Opening::kANew, domain},
    {kSlotParticleSubDomain, 130, Opening::kC, domain},
    {kSlotParticleContact, 131, Opening::kB, domain},
    {kSlotParticleSensor, 132, Opening::kC,
     [](const Facts& f) { return any(f.particle_sensors) && domain(f); }},
    {kSlotLoadForce, 133, Opening::kC, [](const Facts& f) { return any(f.load_force); }},
    {kSlotLoadPressure, 134, Opening::kC, [](const Facts& f) { return any(f.load_pressure); }},
    {kSlotGlueSurface, 135, Opening::kC, [](const Facts& f) { return any(f.glue_surface); }},
    {kSlotSphSensor, 136, Opening::kC,
     [](const Facts& f) { return any(f.sph_sensors) && domain(f); }},
    {kSlotSpotWeld, 137, Opening::kC, [](const Facts& f) { return any(f.spot_welds); }},
    {kSlotGlueLine, 138, Opening::kC, [](const Facts& f) { return any(f.glue_line); }},
    {kSlotSection, 139, Opening::kC, [](const Facts& f) { return any(f.output_section); }},
    {kSlotJIntegral, 140, Opening::kC, [](const Facts& f) { return any(f.j_integral); }},
    {kSlotLoadThermalSurface, 141, Opening::kC,
     [](const Facts& f) { return any(f.load_thermal_surface); }},
    {kSlotSensorThickness, 142, Opening::kC,
     [](const Facts& f) { return any(f.sensor_thickness); }},
    {kSlotSensorPart, 143, Opening::kC, [](const Facts& f) { return any(f.sensor_part); }},
    {kSlotDamper, 145, Opening::kC, [](const Facts& f) { return any(f.connector_damper); }},
    {kSlotForceInteract, 146, Opening::kC, [](const Facts& f) { return any(f.force_interact); }},
    {kSlotLoadThermalBody, 147, Opening::kC,
     [](const Facts& f) { return any(f.load_thermal_body); }},
    {kSlotParticleSphJet, 150, Opening::kC, [](const Facts& f) { return any(f.particle_sph_jet); }},
    {kSlotWitness, 151, Opening::kC, [](const Facts& f) { return any(f.witness_plate); }},
    {kSlotContactForce, 152, Opening::kC, [](const Facts& f) { return any(f.contact_force); }},
    {kSlotApollo, 153, Opening::kC, [](const Facts& f) { return any(f.apollo); }},
    {kSlotUndex, 154, Opening::kC, [](const Facts& f) { return any(f.undex); }},
    {kSlotSensorAirBlast, 155, Opening::kC,
     [](const Facts& f) { return any(f.air_blast_sensors); }},
    {kSlotFrequencyCutoff, 156, Opening::kC,
     [](const Facts& f) { return any(f.frequency_cutoff); }},
    {kSlotParticleSphJetLsc, 157, Opening::kC,
     [](const Facts& f) { return any(f.particle_sph_jet_lsc); }},
    {kSlotCfdSensor, 158, Opening::kC,
     [](const Facts& f) { return any(f.cfd_sensors) && any(f.cfd_domain); }},
    {kSlotCfd, 159, Opening::kC, [](const Facts& f) { return any(f.cfd_domain); }},
    {kSlotBoltForce, 160, Opening::kC, [](const Facts& f) { return any(f.bolt_failures); }},
    {kSlotCfdReactiveParticle, 161, Opening::kC,
     [](const Facts& f) { return any(f.reactive_particles); }},
    {kSlotLoadPressureSph, 162, Opening::kC,
     [](const Facts& f) { return any(f.sph_pressure_loads); }},
    {kSlotCfdContact, 163, Opening::kC,
     [](const Facts& f) { return f.cfd_domain > 0 && f.cfd_contact_cells > 0; }},
    {kSlotLoadEmCable, 164, Opening::kC, [](const Facts& f) { return f.load_em_cable > 0; }},
};

bool form_holds(Form form, const Facts& f) {
  switch (form) {
    case Form::kAlways:
      return true;
    case Form::kChemical:
      return f.chemical_energy == 1;
    case Form::kFracture:
      return f.fracture_energy == 1;
    case Form::kDiscrete:
      return any(f.discrete_particles);
    case Form::kDiscreteUnburned:
      return any(f.discrete_particles) && f.powder_burn == 1;
    case Form::kSph:
      return any(f.sph_particles);
    case Form::kJointOrDamper:
      return any(f.rigid_body_joint) || any(f.connector_damper);
    case Form::kPointConnector:
      return any(f.connector_spr) || any(f.spot_welds);
    case Form::kCfd:
      return any(f.cfd_domain);
    case Form::kFiniteElements:
      return any(f.finite_elements);
    case Form::kContactOrDiscrete:
      return any(f.contact_commands) || any(f.discrete_particles);
    case Form::kSpring:
      return any(f.connector_spring) || any(f.rebar_elements) || any(f.spot_welds);
    case Form::kHeat:
      return any(f.heat_transfer);
    case Form::kJoint:
      return any(f.rigid_body_joint);
    case Form::kRebar:
      return any(f.rebar_elements);
    case Form::kDamper:
      return any(f.connector_damper);
    case Form::kImpulse:
      return any(f.impulse_output);
    case Form::kCracks:
      return any(f.node_splitting);
    case Form::kCreep:
      return f.creep == 1;
    case Form::kPhaseTransformation:
      return f.phase_transformation == 1;
    case Form::kAirParticles:
    case Form::kHeParticles:
    case Form::kSoilParticles:
    case Form::kSphParticles:
      return f.domain_kinds[static_cast<int>(form) - static_cast<int>(Form::kAirParticles)] > 0;
    case Form::kAirParticlesSet:
    case Form::kHeParticlesSet:
    case Form::kSoilParticlesSet:
    case Form::kSphParticlesSet:
      return f.domain_kinds[static_cast<int>(form) - static_cast<int>(Form::kAirParticlesSet)] != 0;
  }
  return true;
}

// Stops the run for a file that cannot be opened, naming it.
[[noreturn]] void stop_naming(const std::string& name, int32_t message) {
  list_write(kUnitScreen, "ASCII result file:", name);
  if (unit_is_open(kUnitAttention)) list_write(kUnitAttention, "ASCII result file:", name);
  ig(kMessageKeywordId) = 0;
  error0_(0, 0, 0, 0, message, 1);
  stop_code_(1);
}

void open_or_stop(int32_t stream, const std::string& name, UnitMode mode) {
  if (!unit_open(stream, name, mode)) stop_naming(name, kMsgFreeCannotOpenResultFile);
}

void write_columns_and_box(const FileHeader& header, int32_t stream, const Facts& facts) {
  for (const ColumnRecord& record : header.columns)
    write_ascii_header_line_(stream, column_text(record, facts) + "*", record.quantity);
  for (std::string_view line : header.title_box) unit_write_line(stream, line);
}

}  // namespace

std::span<const ResultFile> result_file_table() {
  return kTable;
}

const FileHeader* file_header(std::string_view name) {
  for (const FileHeader& h : global_file_headers())
    if (h.name == name) return &h;
  for (const FileHeader& h : sensor_file_headers())
    if (h.name == name) return &h;
  for (const FileHeader& h : particle_file_headers())
    if (h.name == name) return &h;
  return nullptr;
}

std::string column_text(const ColumnRecord& record, const Facts& facts) {
  if (form_holds(record.form, facts)) return std::string(record.text);
  if (record.form == Form::kDiscreteUnburned) return "#. Discrete particle - unburned energy";
  return "#." + std::string(record.text.substr(2));
}

Facts model_facts() {
  Facts f;
  auto kw = [](int32_t id) { return keyword_command_count(id); };
  f.contact_commands = kw(kKeywordContact);
  f.contact_rebar_first = ig(kContactRebarFirstInt);
  f.rigid_bodies = ig(kRigidBodyCount);
  f.rigid_connectors = kw(kKeywordConnectorRigid);
  f.output_nodes = ig(kOutputNodeCount);
  f.output_elements = ig(kOutputElementCount);
  f.parts = ig(kPartCount);
  f.discrete_particles = kw(kKeywordParticleDomain);
  if (ig(kPowderBurnPresent) == 1 && ig(kCfdOn) == 0) f.discrete_particles += 1;
  f.particle_domain_setup = ig(kParticleDomainPresent);
  if (f.particle_domain_setup != 0 && db_capacity(kPoolI, slot::ip_pdomain_idata) >= 4)
    for (int k = 0; k < 4; ++k) f.domain_kinds[k] = db_at(slot::ip_pdomain_idata, k + 1);
  f.sph_particles = ig(kSphPresent);
  f.fe_sensors = ig(kFeSensorCount);
  f.particle_sensors = ig(kParticleSensorCount);
  f.rebar_sensors = ig(kRebarSensorCount);
  f.sph_sensors = ig(kSphSensorCount);
  f.cfd_sensors = ig(kCfdSensorCount);
  f.air_blast_sensors = ig(kAirBlastSensorCount);
  for (int32_t m = 1; m <= ig(kMaterialCount); ++m) {
    if (mat_type_(m) == kMaterialTypeCreep) f.creep = 1;
    if (mat_type_(m) == kMaterialTypeTrip) f.phase_transformation = 1;
  }
  f.merges = ig(kMergeCount);
  f.rebars = ig(kRebarGroupCount);
  f.rebar_elements = ig(kRebarTrussCount);
  f.powder_burn = ig(kPowderBurnPresent);
  f.spot_welds = ig(kSpotWeldCount);
  f.bolt_failures = ig(kBoltFailureCount);
  f.cfd_domain = ig(kCfdOn);
  if (f.cfd_domain != 0 && db_capacity(kPoolI, slot::ip_cfd_idata) >= 6)
    f.cfd_contact_cells = db_at(slot::ip_cfd_idata, 6);
  f.chemical_energy = ig(kChemicalEnergy);
  f.fracture_energy = ig(kFractureEnergy);
  f.finite_elements = ig(kElementCount);
  f.heat_transfer = ig(kHeatConduction);
  f.impulse_output = ig(kNodeImpulseOutput);
  f.node_splitting = ig(kNodeSplitting);
  f.bc_motion = kw(kKeywordBcMotion);
  f.connector_spr = kw(kKeywordConnectorSpr);
  f.connector_spring = kw(kKeywordConnectorSpring);
  f.sph_sensor_pressure = kw(kKeywordSphSensorPressure);
  f.sph_sensor_water_level = kw(kKeywordSphSensorWaterLevel);
  f.rigid_body_joint = kw(kKeywordRigidBodyJoint);
  f.connector_rigid = kw(kKeywordConnectorRigid);
  f.bc_temperature = kw(kKeywordBcTemperature);
  f.coordinate_system = kw(kKeywordCoordinateSystem);
  f.sph_sensor_flow = kw(kKeywordSphSensorFlow);
  f.add_mass = kw(kKeywordAddMass);
  f.load_force = kw(kKeywordLoadForce);
  // The air-blast commands report their force in the file of the pressure
  // loads.
  f.load_pressure = kw(kKeywordLoadPressure) + kw(kKeywordLoadAirBlast);
  f.sph_pressure_loads = static_cast<int32_t>(db_capacity(kPoolI, slot::ip_sph_load_iface) / 100);
  f.glue_surface = kw(kKeywordConnectorGlueSurface);
  f.glue_line = kw(kKeywordConnectorGlueLine);
  f.output_section = kw(kKeywordOutputSection);
  f.j_integral = kw(kKeywordOutputJIntegral);
  f.load_thermal_surface = kw(kKeywordLoadThermalSurface);
  f.sensor_thickness = kw(kKeywordOutputSensorThickness);
  f.sensor_part = kw(kKeywordOutputSensorPart);
  f.connector_damper = kw(kKeywordConnectorDamper);
  f.force_interact = kw(kKeywordLoadForceInteract);
  f.load_thermal_body = kw(kKeywordLoadThermalBody);
  f.particle_sph_jet = kw(kKeywordParticleSphJet);
  f.witness_plate = kw(kKeywordOutputWitnessPlate);
  f.contact_force = kw(kKeywordOutputContactForce);
  f.apollo = kw(kKeywordCouplingApollo);
  f.undex = kw(kKeywordLoadUndex);
  f.frequency_cutoff = kw(kKeywordFrequencyCutoff);
  f.particle_sph_jet_lsc = kw(kKeywordParticleSphJetLsc);
  f.load_em_cable = kw(kKeywordLoadEmCable);
  if (f.cfd_domain > 0) f.reactive_particles = kw(kKeywordCfdReactiveParticle);
  return f;
}

void write_headers(int32_t restart, const Facts& facts) {
  for (const ResultFile& file : kTable) {
    if (!file.active(facts)) continue;
    const std::string name = file_name_slot(file.slot);
    const FileHeader* header = file_header(name.substr(output_folder_prefix().size()));
    if (header == nullptr) stop_naming(name, kMsgFreeResultFileNotBuilt);
    const bool created_here = file.opening == Opening::kA || file.opening == Opening::kANew;
    bool appended = false;
    if (restart == 1) {
      appended = unit_open(file.stream, name, UnitMode::kOldAppend);
      if (!appended && !created_here) {
        open_or_stop(file.stream, name, UnitMode::kNew);
        if (file.opening == Opening::kC) write_unit_system_out_(file.stream);
      }
    }
    if (appended) continue;
    if (created_here) {
      open_or_stop(file.stream, name,
                   file.opening == Opening::kANew ? UnitMode::kNew : UnitMode::kWrite);
      write_unit_system_out_(file.stream);
    }
    write_columns_and_box(*header, file.stream, facts);
  }
}

}  // namespace result_files

void write_ascii_file_headers_(int32_t restart) {
  result_files::write_headers(restart, result_files::model_facts());
}
