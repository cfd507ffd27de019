// Removal of the result files of an earlier run before a new run builds its
// model, so that no file of the output folder mixes two runs.
#include <filesystem>
#include <span>
#include <system_error>

#include "file_names.h"
#include "output_entry.h"

namespace {

// Result files a new run starts afresh, in ascending slot order. The logs, the
// launcher file, the run-time command file, the dumps and state files and the
// special exports stay.
constexpr int kOldResultSlots[] = {
    kSlotEnergy,
    kSlotContact,
    kSlotRigid,
    kSlotPrescribed,
    kSlotNode,
    kSlotElement,
    kSlotPart,
    kSlotPblastContact,
    kSlotPblast,
    kSlotTimeStep,
    kSlotSphContact,
    kSlotSpr,
    kSlotSpring,
    kSlotMergeOut,
    kSlotSphSensorPressure,
    kSlotSphSensorWaterLevel,
    kSlotRigidBodyJoint,
    kSlotSensor,
    kSlotConnectorRigid,
    kSlotPrescribedThermal,
    kSlotCoordinateSystem,
    kSlotPblastSensor,
    kSlotPsoil,
    kSlotPsoilContact,
    kSlotSensorRebar,
    kSlotRebar,
    kSlotSlowburn,
    kSlotSphSensorFlow,
    kSlotAddMass,
    kSlotParticleDomain,
    kSlotParticleSubDomain,
    kSlotParticleContact,
    kSlotParticleSensor,
    kSlotLoadForce,
    kSlotLoadPressure,
    // glue_surface.out is a result file as well, though its set-up appends.
    kSlotGlueSurface,
    kSlotSphSensor,
    kSlotSpotWeld,
    kSlotGlueLine,
    kSlotSection,
    kSlotJIntegral,
    kSlotLoadThermalSurface,
    kSlotLoadThermalBody,
    // So are sensor_thickness.out, particle_sph_jet.out, apollo.out, undex.out
    // and particle_sph_jet_lsc.out.
    kSlotSensorThickness,
    kSlotSensorPart,
    kSlotDamper,
    kSlotForceInteract,
    kSlotParticleSphJet,
    kSlotWitness,
    kSlotContactForce,
    kSlotApollo,
    kSlotUndex,
    kSlotSensorAirBlast,
    kSlotFrequencyCutoff,
    kSlotParticleSphJetLsc,
    kSlotCfdSensor,
    kSlotCfd,
    kSlotNodeMergeProject,
    kSlotContactWear,
    kSlotBoltForce,
    kSlotCfdReactiveParticle,
    kSlotNodeContactProjectPrefix,
    kSlotLoadPressureSph,
    kSlotCfdContact,
    kSlotLoadEmCable,
};

}  // namespace

std::span<const int> old_result_file_slots() {
  return kOldResultSlots;
}

void delete_old_out_files_() {
  namespace fs = std::filesystem;
  for (int slot : kOldResultSlots) {
    const fs::path path = file_name_slot(slot);
    if (path.empty()) continue;
    // A folder of that name is not a result file and stays; every failure
    // (missing or write-protected folder) leaves the file as it is.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) continue;
    fs::remove(path, error);
  }
}
