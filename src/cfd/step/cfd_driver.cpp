// The gas step driver: mode 1 sub-cycles the gas against the structural step
// on the CPU stages or the GPU gas module, mode 2 loads the structure with
// the gas of the previous gas step, mode 3 writes the gas map of a keyword-
// deck restart. On the GPU path the gas lives on the device; the host holds
// a copy only where a host routine reads it, and every host change goes
// back before the next gas step.
#include "cfd/step/cfd_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_coupling.h"
#include "cfd/cfd_gas_map.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_face_loads.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "cfd_entry.h"
#include "database.h"
#include "globals.h"
#include "gpu_entry.h"

namespace cfd::driver {

namespace {

constexpr GpuEntries kDriverEntries = {
    gpu_cfd_run_,
    [](float* densg, float* pres, float* velo, float* eta, float* enrg, float* momentum,
       const int32_t* wait, float* dbuf) {
      gpu_cfd_get_data_(densg, pres, velo, eta, enrg, momentum, wait, dbuf);
    },
    [](float* densg, float* pres, float* velo, float* eta, float* enrg, float* ohm) {
      gpu_cfd_set_data_(densg, pres, velo, eta, enrg, ohm);
    },
    gpu_cfd_get_database_data_,
    gpu_cfd_set_database_data_,
    gpu_cfd_pressure_run_,
    gpu_cfd_get_pressure_at_};

GpuEntries entries = kDriverEntries;

float* cells(slot::S k) {
  return db_view(k).data();
}

int32_t& idata(int k) {
  return db_at(slot::ip_cfd_idata, k);
}
float& rdata(int k) {
  return db_at(slot::ip_cfd_rdata, k);
}

// The four state arrays and the velocity the host consumers read.
void state_to_host(float* dbuf = nullptr) {
  const int32_t wait = 1;
  entries.get_data(cells(slot::ip_cfd_densg), cells(slot::ip_cfd_pres), cells(slot::ip_cfd_velo),
                   cells(slot::ip_cfd_eta), cells(slot::ip_cfd_enrg),
                   &rdata(rdata::kTotalMomentum), &wait, dbuf);
}

// The pressure alone, which is all the face loads read of the gas.
void pressure_to_host() {
  const int32_t wait = 1;
  entries.get_data(nullptr, cells(slot::ip_cfd_pres), nullptr, nullptr, nullptr, nullptr, &wait,
                   nullptr);
}

// The pressures of the cells the face loads' marches visited into the
// host's copy (the rest of the host's field stays as it was).
void sampled_pressures_to_host(const int32_t* list, int64_t count) {
  static std::vector<float> values;
  float* pres = cells(slot::ip_cfd_pres);
  for (int64_t first = 0; first < count;) {
    const auto part =
        static_cast<int32_t>(std::min<int64_t>(count - first, std::numeric_limits<int32_t>::max()));
    // A module that answers nothing (none made, or released) leaves the
    // host's values.
    values.resize(static_cast<size_t>(part));
    for (int32_t k = 0; k < part; ++k) values[k] = pres[list[first + k]];
    entries.get_pressure_at(list + first, &part, values.data());
    for (int32_t k = 0; k < part; ++k) pres[list[first + k]] = values[k];
    first += part;
  }
}

constexpr face_loads::PressureFetch kSampledPressures = {sampled_pressures_to_host,
                                                         pressure_to_host};

// The host's state to the device, gamma - 1 with it: the regions and the
// tunnel change it, and the device step reads it.
void state_to_device() {
  entries.set_data(cells(slot::ip_cfd_densg), cells(slot::ip_cfd_pres), cells(slot::ip_cfd_velo),
                   cells(slot::ip_cfd_eta), cells(slot::ip_cfd_enrg), cells(slot::ip_cfd_ohm));
}

bool particle_coupling() {
  return ig(kParticleDomainPresent) > 0;
}

int32_t soil_particles() {
  if (!particle_coupling() || db_view(slot::ip_pdomain_idata).size() < 3) return 0;
  return db_at(slot::ip_pdomain_idata, 3);
}

// The domain holds reactive particles.
bool reactive_particles() {
  return db_view(slot::ip_cfd_rp_id).size() > 0;
}

// Lagrangian CFD point sensors exist (type 6, switch 1).
bool lagrangian_sensors() {
  if (ig(kCfdSensorCount) == 0) return false;
  const auto words = db_view(slot::ip_sensor_idata);
  for (int64_t s = 0; s + 20 <= static_cast<int64_t>(words.size()); s += 20)
    if (words[s + 19] == 6 && words[s + 18] == 1) return true;
  return false;
}

template <class Slot>
auto first_of(Slot k) {
  const auto v = db_view(k);
  return v.size() > 0 ? v.data() : nullptr;
}

// The particle domain holds SPH particles that the gas couples to.
bool sph_coupling() {
  if (!particle_coupling() || db_view(slot::ip_pdomain_idata).size() < 4) return false;
  return db_at(slot::ip_pdomain_idata, 4) > 0 && db_view(slot::ip_cfd_sph_vec).size() > 0 &&
         db_view(slot::ip_cfd_sph_block).size() > 0 && db_view(slot::ip_cfd_sph_ptr).size() > 0;
}

// The geometry update of a gas step whose countdown reached 0; on the CPU
// path the SPH particles then block their cells again and their surface is
// found anew.
void geometry_update(const step::GasArrays& s) {
  const Grid& g = s.grid;
  float* r = s.rdata;
  cfd_geometry_update_(s.idata, r, db_view(slot::ip_cfd_solid).data(), s.densg, s.eta, s.enrg,
                       s.block, s.ohm, s.dbuf, s.ebuf, db_view(slot::ip_cfd_clock).data(),
                       db_view(slot::ip_face_center).data(), g.nx, g.ny, g.nz,
                       r + rdata::kDomainMin - 1, r + rdata::kDomainMax - 1, g.size.data());
  if (!sph_coupling() || on_gpu()) return;
  const int32_t* pidata = first_of(slot::ip_pdomain_idata);
  const float* coord = first_of(slot::ip_pdomain_coord);
  const int32_t* leak = first_of(slot::ip_pdomain_leak);
  const float* lower = r + rdata::kDomainMin - 1;
  cfd_sph_geometry_block_(s.idata, r, s.block, pidata, coord, leak, g.nx, g.ny, g.nz, lower,
                          g.size.data());
  cfd_sph_surface_update_(s.idata, r, s.block, first_of(slot::ip_cfd_sph_ptr),
                          first_of(slot::ip_cfd_sph_block),
                          first_of(slot::ip_cfd_sph_vec),
                          first_of(slot::ip_cfd_sph_smooth), pidata, coord, leak, g.nx,
                          g.ny, g.nz, lower, g.size.data());
}

// Soil particles and the gas of their cells exchange momentum on the host
// cell arrays.
void soil_exchange(const step::GasArrays& s) {
  cfd_dp_coupling_(first_of(slot::ip_pdomain_idata),
                   first_of(slot::ip_pdomain_coord), first_of(slot::ip_pdomain_velo),
                   first_of(slot::ip_pdomain_leak), s.idata, s.rdata,
                   cells(slot::ip_cfd_velo), s.densg);
}

// Mode 2 on the CPU path: the gas pressure on the SPH surface particles and
// its smoothing between neighbours.
void sph_loads(const step::GasArrays& s) {
  const Grid& g = s.grid;
  const float* lower = s.rdata + rdata::kDomainMin - 1;
  const int32_t* pidata = first_of(slot::ip_pdomain_idata);
  const float* coord = first_of(slot::ip_pdomain_coord);
  const float* velo = first_of(slot::ip_pdomain_velo);
  const int32_t* leak = first_of(slot::ip_pdomain_leak);
  float* force = first_of(slot::ip_pdomain_force);
  const float* vec = first_of(slot::ip_cfd_sph_vec);
  cfd_sph_coupling_(s.idata, s.rdata, s.block, vec, cells(slot::ip_cfd_pres), s.ebuf, pidata,
                    force, velo, coord, leak, first_of(slot::ip_pdomain_surfpres), g.nx,
                    g.ny, g.nz, lower, g.size.data());
  cfd_sph_smooth_force_(s.idata, s.rdata, first_of(slot::ip_cfd_sph_ptr),
                        first_of(slot::ip_cfd_sph_block), vec,
                        first_of(slot::ip_cfd_sph_smooth), pidata, coord, leak, force,
                        velo, lower, rg(kTimeStep));
}

// Step 6 of mode 1: the gas step on the device, then the host consumers on
// a host copy where one is needed.
void gpu_gas_step(const step::GasArrays& s, float a, int32_t d) {
  double* totals = &rg(kCfdEnergyFirst);  // internal, kinetic, undetonated, flux
  const double t = rg(kCurrentTime);
  const float ambient = 100.0f * s.rdata[rdata::kAmbientDensity - 1];
  float sound = 0.0f, speed = 0.0f;
  entries.run(s.block, s.ohm, s.eoff, s.tdet, s.densg, s.enrg, s.dbuf, s.ebuf, &totals[2],
              &totals[3], &totals[0], &totals[1], &rg(kCfdTimeStep), &a, &sound, &speed, &t,
              &ambient, &d);
  if (const double dt_max = rg(kTimeStepMax); dt_max != 0.0)
    rg(kCfdTimeStep) = std::isnan(rg(kCfdTimeStep)) ? dt_max : std::min(rg(kCfdTimeStep), dt_max);
  s.rdata[rdata::kMaxSoundSpeed - 1] = sound;
  s.rdata[rdata::kMaxGasSpeed - 1] = speed;
  const int32_t regions = s.idata[idata::kStateSourceCount - 1];
  const int32_t tunnel = s.idata[idata::kWindTunnelCurve - 1];
  const int32_t soil = soil_particles();
  const bool moving_sensors = lagrangian_sensors();
  const bool particles = reactive_particles();
  const bool copy = regions > 0 || s.idata[idata::kImpulseOutputOn - 1] == 1 ||
                    ig(kPowderBurnPresent) == 1 || tunnel > 0 || soil > 0 || moving_sensors ||
                    particles;
  if (!copy) return;
  state_to_host();
  if (moving_sensors) cfd_sensor_(a);
  if (particles) cfd_reactive_particle_(a);
  if (soil > 0) soil_exchange(s);
  if (regions != 0) step::run_stage(step::Stage::kRegions, s, a);
  if (tunnel != 0) step::run_stage(step::Stage::kWindTunnel, s, a);
  // gamma - 1 goes with the state: the particles' reaction gas changes it.
  if (regions > 0 || tunnel != 0 || soil > 0 || particles) state_to_device();
}

// Step 7 of mode 1: the CPU stages in their order (the buffers empty blocked
// cells only where the structure blocks them, and release at every step as
// the device does), the wind tunnel after the regions, then the Lagrangian
// sensors move as on the GPU path.
void cpu_gas_step(const step::GasArrays& s, float a) {
  cfd_cpu_step_(a);
  if (lagrangian_sensors()) cfd_sensor_(a);
  if (reactive_particles()) cfd_reactive_particle_(a);
  if (soil_particles() > 0) soil_exchange(s);
}

// Mode 1: the gas step of the cycle, when waiting one more cycle would pass
// the scaled stable gas step (and always at t = 0).
void gas_step() {
  const step::GasArrays s = step::GasArrays::named();
  const double dt = rg(kTimeStep), t = rg(kCurrentTime);
  float& accumulator = s.rdata[rdata::kGasTimeAccumulator - 1];
  int32_t& countdown = s.idata[idata::kGeometryUpdateCountdown - 1];
  const int32_t interval = s.idata[idata::kGeometryUpdateInterval - 1];
  const auto a = static_cast<float>(double(accumulator) + dt);
  if (t != 0.0 && !(double(a) + dt > rg(kTimeStepScaleFactor) * rg(kCfdTimeStep))) {
    accumulator = a;
    s.idata[idata::kGasStepped - 1] = 0;
    s.rdata[rdata::kGasStepSize - 1] = a;
    if (countdown <= 0) countdown = interval;
    return;
  }
  s.idata[idata::kGasStepped - 1] = 1;
  s.idata[idata::kGasStepCount - 1] += 1;
  const int32_t d = countdown - 1;
  if (d == 0) geometry_update(s);
  if (on_gpu())
    gpu_gas_step(s, a, d);
  else
    cpu_gas_step(s, a);
  accumulator = 0.0f;
  s.rdata[rdata::kGasStepSize - 1] = a;
  countdown = d > 0 ? d : interval;
}

// Mode 2: the loads of the gas on the structure, from the gas of the last
// gas step.
void structure_loads() {
  if (idata(idata::kGeometryUpdateInterval) < 0) return;
  const bool gpu = on_gpu();
  if (sph_coupling()) {
    const step::GasArrays s = step::GasArrays::named();
    if (gpu) {
      const double dt = rg(kTimeStep);
      entries.pressure_run(s.ebuf, first_of(slot::ip_pdomain_surfpres),
                           first_of(slot::ip_pdomain_force), &dt,
                           &s.rdata[rdata::kGasTimeAccumulator - 1]);
    } else {
      sph_loads(s);
    }
  }
  // The host copy serves the face values, which only a cycle after a gas
  // step computes anew: without a coupled face no host routine reads the
  // gas here, and between gas steps the device's gas is the last copy's.
  // The face loads read the pressure alone, and of it only the cells their
  // marches visit, which they fetch themselves; the whole state comes when
  // a host routine below reads or sends it back (the powder gas, the
  // sources and the impulse output), and every other host reader fetches
  // its own.
  const bool whole = idata(idata::kStateSourceCount) != 0 ||
                     idata(idata::kImpulseOutputOn) == 1 || ig(kPowderBurnPresent) == 1;
  const bool sampled = gpu && !whole && entries.get_pressure_at != nullptr;
  if (gpu && !sampled && idata(idata::kCoupledFaceCount) > 0 &&
      idata(idata::kGasStepped) == 1) {
    if (whole)
      state_to_host();
    else
      pressure_to_host();
  }
  if (gpu && ig(kPowderBurnPresent) == 1) entries.get_database_data(cells(slot::ip_cfd_prop));
  if (sampled)
    face_loads::apply_pressure(&kSampledPressures);
  else
    cfd_apply_pressure_();
  if (gpu && ig(kPowderBurnPresent) == 1) entries.set_database_data(cells(slot::ip_cfd_prop));
  // The battery gas waits in the buffers, which go to the device with the
  // next gas step.
  if (ig(kThermalRunawayCount) != 0) {
    const step::GasArrays s = step::GasArrays::named();
    const Grid& g = s.grid;
    thermal_runaway_(s.idata, s.rdata, s.ebuf, s.dbuf, s.block, g.nx, g.ny, g.nz, g.lower.data(),
                     g.size.data());
  }
  if (gpu && (idata(idata::kStateSourceCount) != 0 || idata(idata::kImpulseOutputOn) == 1 ||
              ig(kPowderBurnPresent) == 1))
    state_to_device();
}

// Mode 3: the gas map of the keyword-deck restart.
void gas_map() {
  if (on_gpu()) {
    state_to_host();
    entries.get_database_data(cells(slot::ip_cfd_prop));
  }
  const Grid g = domain_grid();
  const auto view = [](slot::S k) { return std::span<const float>(db_view(k)); };
  cfd_write_gas_map_bin_(view(slot::ip_cfd_eta), view(slot::ip_cfd_densg), view(slot::ip_cfd_enrg),
                         view(slot::ip_cfd_ohm), view(slot::ip_cfd_velo), view(slot::ip_cfd_rdata),
                         view(slot::ip_cfd_prop), g.nx, g.ny, g.nz, idata(idata::kBcFirst),
                         idata(idata::kBcFirst + 1), idata(idata::kBcFirst + 2), g.lower, g.upper);
  if (idata(idata::kGasMapAscii) == 1)
    cfd_write_gas_map_ascii_(view(slot::ip_cfd_eta), view(slot::ip_cfd_densg),
                             view(slot::ip_cfd_enrg), view(slot::ip_cfd_ohm),
                             view(slot::ip_cfd_velo), g.nx, g.ny, g.nz, g.lower, g.upper);
}

}  // namespace

GpuEntries& gpu_entries() {
  return entries;
}

void reset_gpu_entries() {
  entries = kDriverEntries;
}

bool on_gpu() {
  return ig(kGpuCfd) == 1;
}

void gas_state_to_host() {
  if (ig(kCfdOn) != 1 || !on_gpu() || db_view(slot::ip_cfd_densg).size() == 0) return;
  // The density buffer is not fetched: every gas step brings it back, and
  // the host sources (the battery points) add to the host's copy in between.
  state_to_host();
}

void geometry_update_now() {
  geometry_update(step::GasArrays::named());
}

}  // namespace cfd::driver

void cfd_gas_(int32_t mode) {
  using namespace cfd::driver;
  if (mode == 1)
    gas_step();
  else if (mode == 2)
    structure_loads();
  else if (mode == 3)
    gas_map();
}
