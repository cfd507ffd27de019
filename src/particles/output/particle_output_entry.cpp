// Output services of the discrete particle domain: the particle fields of a
// result frame and the particle sensors, bound from the model database.
#include <vector>

#include "database.h"
#include "globals.h"
#include "particles/particle_domain.h"
#include "particles/output/particle_fields.h"
#include "particles/particle_records.h"
#include "particles/output/particle_sensors.h"
#include "fortio.h"
#include "units.h"
#include "particles_entry.h"
#include "units_system.h"

namespace {

// Streams of "particle_sensor.out" and "sph_sensor.out".
constexpr int kUnitParticleSensor = 132, kUnitSphSensor = 136;

// An empty view becomes null here, so the null tests that follow also catch an array that exists
// with length zero.
template <class T>
T* bound(DbView<T> view) {
  return view.size() > 0 ? view.data() : nullptr;
}

// The frame arrays of the domain; false when the domain holds no particles or
// an array is missing or shorter than the counts of the domain record.
bool bind_field_arrays(pdomain::FieldArrays& a) {
  using namespace pdomain;
  // Both tables must be there before kind_ranges takes the class counts out of idata.
  a.idata = bound(db_view(slot::ip_pdomain_idata));
  a.rdata = bound(db_view(slot::ip_pdomain_rdata));
  if (a.idata == nullptr || a.rdata == nullptr) return false;
  // The total over air, HE, soil and SPH particles is the length that the per-particle arrays are
  // measured against below.
  const int64_t n = kind_ranges(a.idata).total();
  if (n <= 0) return false;
  const DbView<float> rsub = db_view(slot::ip_pdomain_rsub);
  a.rsub = bound(rsub);
  // Whole division drops a partial record at the end: at 100 words per record, 250 words count as
  // 2 records.
  a.rsub_records = rsub.size() / kSubWords;
  a.id = bound(db_view(slot::ip_pdomain_id));
  a.coord = bound(db_view(slot::ip_pdomain_coord));
  a.velo = bound(db_view(slot::ip_pdomain_velo));
  a.mass = bound(db_view(slot::ip_pdomain_mass));
  a.leak = bound(db_view(slot::ip_pdomain_leak));
  a.cinit = bound(db_view(slot::ip_pdomain_cinit));
  a.pres = bound(db_view(slot::ip_pdomain_pres));
  a.vout = bound(db_view(slot::ip_pdomain_vout));
  a.bout = bound(db_view(slot::ip_pdomain_bout));
  a.temp = bound(db_view(slot::ip_pdomain_temp));
  // With the switch below 1 the pointer keeps its null default even if the database holds such an
  // array, because null is what tells the pressure pass to use the cell speeds.
  if (ig(kGpuParticleDomain) >= 1) a.vthermal = bound(db_view(slot::ip_pdomain_vthermal));
  // A missing array has size 0 and n is at least 1 here, so these length tests also cover the
  // pointers bound as null above. For n = 1000 the coordinates need 4000 values and cinit 5000.
  // The rsub table is not tested; its record count travels with it instead.
  const bool sized = db_view(slot::ip_pdomain_id).size() >= n &&
                     db_view(slot::ip_pdomain_coord).size() >= 4 * n &&
                     db_view(slot::ip_pdomain_velo).size() >= 4 * n &&
                     db_view(slot::ip_pdomain_mass).size() >= n &&
                     db_view(slot::ip_pdomain_leak).size() >= n &&
                     db_view(slot::ip_pdomain_cinit).size() >= 5 * n &&
                     db_view(slot::ip_pdomain_pres).size() >= n &&
                     db_view(slot::ip_pdomain_vout).size() >= 4 * n &&
                     db_view(slot::ip_pdomain_bout).size() >= n &&
                     db_view(slot::ip_pdomain_temp).size() >= n;
  return sized && (ig(kGpuParticleDomain) < 1 || db_view(slot::ip_pdomain_vthermal).size() >= n);
}

}  // namespace

void particle_domain_velocity_output_() {
  pdomain::FieldArrays a;
  if (!bind_field_arrays(a)) return;
  // The pressure-grid arrays of the step are the work space.
  pdomain::particle_domain_velocity_output_1_(a, db_view(slot::ip_pdomain_bukvelo).span(),
                                              db_view(slot::ip_pdomain_bukmass).span());
}

void particle_gas_pressure_() {
  pdomain::FieldArrays a;
  if (!bind_field_arrays(a)) return;
  // Quantities are numbered from 1, hence the - 1 on the index of the first factor. A factor that
  // is zero or negative is replaced by 1, which leaves masses in model units.
  const double mass_factor = rg(kModelScaleFactorFirst + kQuantityMass - 1);
  pdomain::particle_gas_pressure_1_(a, pdomain::speed_unit_factor(),
                                    mass_factor > 0.0 ? mass_factor : 1.0,
                                    rg(kGasParticleVelocityCap));
}

// Does its own checks instead of calling bind_field_arrays, since it needs four arrays only and
// must also work when the others are absent.
void particle_sph_temperature_() {
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  if (idata.size() < pdomain::kDomainWords) return;
  const pdomain::KindRanges k = pdomain::kind_ranges(idata.data());
  const int64_t rows = idata(pdomain::dint::kSphSubdomains);
  const DbView<int32_t> isph = db_view(slot::ip_pdomain_isph);
  // History is stored in columns of n_sph values, so component 4 ends at 4 n_sph and later columns
  // are not required. The temperatures are measured against the total of all classes, in which the
  // SPH block comes last.
  const DbView<float> hist = db_view(slot::ip_pdomain_hist), temp = db_view(slot::ip_pdomain_temp);
  if (rows <= 0 || k.n_sph <= 0 || isph.size() < 100 * rows || hist.size() < 4LL * k.n_sph ||
      temp.size() < k.total())
    return;
  pdomain::particle_sph_temperature_1_(idata.data(), isph.data(), hist.data(), temp.data());
}

// Mode 1 (an ASCII output is due): the discrete-particle sensors with their
// rows, then the SPH sensors; mode 2: the Lagrangian sensors move only.
void particle_domain_sensor_(int32_t mode) {
  using namespace pdomain;
  const int32_t sensors = ig(kSensorCount);
  if (sensors < 1) return;
  const DbView<int32_t> sensor_int = db_view(slot::ip_sensor_idata);
  const DbView<double> sensor_real = db_view(slot::ip_sensor_rdata);
  // Each sensor takes 20 integers and 100 reals: 3 sensors need 60 and 300. A shorter table ends
  // the call before any sensor is evaluated or moved.
  if (sensor_int.size() < 20LL * sensors || sensor_real.size() < 100LL * sensors) return;
  SensorArrays a;
  a.idata = bound(db_view(slot::ip_pdomain_idata));
  a.rdata = bound(db_view(slot::ip_pdomain_rdata));
  if (a.idata == nullptr || a.rdata == nullptr) return;
  const KindRanges k = kind_ranges(a.idata);
  const int64_t n = k.total();
  a.sensor_int = sensor_int.data();
  a.sensor_real = sensor_real.data();
  a.sensors = sensors;
  a.coord = bound(db_view(slot::ip_pdomain_coord));
  a.velo = bound(db_view(slot::ip_pdomain_velo));
  a.mass = bound(db_view(slot::ip_pdomain_mass));
  a.leak = bound(db_view(slot::ip_pdomain_leak));
  // Without particles the length test is skipped and the pointers may stay null; the sensors are
  // still processed, so their rows appear in the output.
  if (n > 0 && (db_view(slot::ip_pdomain_coord).size() < 4 * n ||
                db_view(slot::ip_pdomain_velo).size() < 4 * n ||
                db_view(slot::ip_pdomain_mass).size() < n || db_view(slot::ip_pdomain_leak).size() < n))
    return;
  SensorClock clock;
  clock.time = rg(kCurrentTime);
  clock.dt = rg(kTimeStep);
  clock.start = rg(kStartTime);
  const double pressure_factor = rg(kModelScaleFactorFirst + kQuantityStress - 1);
  clock.pressure_factor = pressure_factor > 0.0 ? pressure_factor : 1.0;
  std::vector<ParticleSensorRow> rows;
  // Runs in both modes because the Lagrangian sensors must move on every call; the return below
  // then keeps mode 2 from writing the rows.
  particle_domain_sensor_1_(a, clock, mode, rows);
  if (mode != 1) return;
  if (ig(kParticleSensorCount) > 0 && unit_is_open(kUnitParticleSensor))
    for (const ParticleSensorRow& r : rows) {
      const double* v = r.values;
      // The list must match the format item by item: time, sensor number, eleven values and the
      // particle count.
      fwrite_unit(kUnitParticleSensor, "(e13.6,i10,11e13.5,i10)",
                  {clock.time, r.id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                   v[10], r.count});
    }
  // Without SPH particles a sphere or axis sensor still writes its rows
  // (zeros, N = 0).
  if (ig(kSphSensorCount) < 1) return;
  // These arrays are bound late because only the SPH sensors read them. With n_sph = 0 the history
  // and stress tests below ask for length 0 and pass.
  a.hist = bound(db_view(slot::ip_pdomain_hist));
  a.stress = bound(db_view(slot::ip_pdomain_stress));
  a.pres = bound(db_view(slot::ip_pdomain_pres));
  a.surfpres = bound(db_view(slot::ip_pdomain_surfpres));
  if (db_view(slot::ip_pdomain_hist).size() < 10LL * k.n_sph ||
      db_view(slot::ip_pdomain_stress).size() < 6LL * k.n_sph ||
      db_view(slot::ip_pdomain_pres).size() < n)
    return;
  // The surface pressures are optional: a short array is dropped to null instead of ending the
  // call as the others do.
  if (db_view(slot::ip_pdomain_surfpres).size() < n) a.surfpres = nullptr;
  std::vector<SphSensorRow> sph_rows;
  particle_domain_sensor_sph_(a, clock, sph_rows);
  if (!unit_is_open(kUnitSphSensor)) return;
  for (const SphSensorRow& r : sph_rows) {
    const double* v = r.values;
    // Seventeen values stand between the sensor number and the count here, against eleven in the
    // other stream, so the format and the list have to change together.
    fwrite_unit(kUnitSphSensor, "(e13.6,i10,17e13.5,i10)",
                {clock.time, r.id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                 v[10], v[11], v[12], v[13], v[14], v[15], v[16], r.count});
  }
}
