// Time histories of the gas solver: the rows of "cfd.out" and
// "cfd_contact.out", the pressure-impulse level of the result database and
// the CFD point sensors of "cfd_sensor.out".
#include <algorithm>
#include <cmath>
#include <string>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "units.h"

using namespace cfd;

namespace {

constexpr int kUnitCfdSensor = 158;
constexpr int kSensorIntWords = 20, kSensorRealWords = 100;
constexpr int kSensorTypeCfd = 6, kSensorTypeParticle = 7;
constexpr int kParticleWords = 20;

int32_t word(int k) {
  return db_at(slot::ip_cfd_idata, k);
}
float real(int k) {
  return db_at(slot::ip_cfd_rdata, k);
}

// Cell size along axis a from the corners in double precision.
double cell_size(int a) {
  return (double(real(rdata::kDomainMax + a)) - double(real(rdata::kDomainMin + a))) /
         double(word(idata::kCellsX + a));
}

void cfd_ascii_() {
  const auto dens = db_view(slot::ip_cfd_densg);
  const int64_t n = int64_t{word(idata::kCellsX)} * word(idata::kCellsY) * word(idata::kCellsZ);
  double sum = 0.0;
  for (int64_t c = 0; c < n; ++c) sum += dens[c];
  const double mass = sum * (cell_size(0) * cell_size(1) * cell_size(2));
  const double t = rg(kCurrentTime);
  std::string row = fort_e(t, 13, 6) + fort_e(rg(kCfdTimeStep), 13, 5);
  for (int k = 0; k < 4; ++k) row += fort_e(rg(kCfdEnergyFirst + k), 13, 5);
  for (int k = 0; k < 3; ++k) row += fort_e(real(rdata::kTotalMomentum + k), 13, 5);
  row += fort_e(real(rdata::kMaxSoundSpeed), 13, 5) + fort_e(real(rdata::kMaxGasSpeed), 13, 5);
  row += fort_e(mass, 13, 5) + fort_i(word(idata::kGasStepCount), 8);
  unit_write_line(kUnitCfd, row);
  if (word(idata::kCoupledFaceCount) <= 0) return;
  const auto list = db_view(slot::ip_cfd_cont_plist);
  const int32_t parts = ig(kPartCount);
  for (int32_t p = 1; p <= parts && p <= static_cast<int32_t>(list.size()); ++p) {
    if (list[p - 1] == 0) continue;
    std::string line = fort_e(t, 13, 6) + fort_i(list[p - 1], 10);
    for (int k = 0; k < 3; ++k) line += fort_e(db_at(slot::ip_part_rdata, 1000LL * (p - 1) + 331 + k), 13, 5);
    line += fort_e(0.0, 13, 5);
    unit_write_line(kUnitCfdContact, line);
  }
}

// |p - p0| over the ASCII interval into every cell whose |p| passes 0.1 p0.
void cfd_db_update_() {
  const float p0 = real(rdata::kAmbientPressure);
  const auto pres = db_view(slot::ip_cfd_pres);
  auto db = db_view(slot::ip_cfd_db);
  const auto interval = static_cast<float>(rg(kAsciiInterval));
  const int64_t n = std::min<int64_t>(pres.size(), db.size());
#pragma omp parallel for schedule(static) if (n > 65536)
  for (int64_t c = 0; c < n; ++c)
    if (std::fabs(pres[c]) > 0.1f * p0) db[c] += std::fabs(pres[c] - p0) * interval;
  db_at(slot::ip_cfd_rdata, rdata::kImpulseTime) += interval;
}

// One CFD point sensor: its cell, the zero-pressure neighbour search.
int64_t sensor_cell(const double* x) {
  int64_t index[3];
  for (int a = 0; a < 3; ++a) {
    const double i = std::trunc((x[a] - double(real(rdata::kDomainMin + a))) / cell_size(a)) + 1;
    index[a] = static_cast<int64_t>(std::clamp(i, 1.0, double(word(idata::kCellsX + a))));
  }
  const int64_t nx = word(idata::kCellsX), ny = word(idata::kCellsY);
  const auto pres = db_view(slot::ip_cfd_pres);
  int64_t cell = cell_index(index[0], index[1], index[2], nx, ny) - 1;
  if (pres[cell] != 0.0f) return cell;
  float best = 0.0f;
  const auto lo = [&](int a) { return std::max<int64_t>(index[a] - 1, 1); };
  const auto hi = [&](int a) { return std::min<int64_t>(index[a] + 1, word(idata::kCellsX + a)); };
  int64_t found = cell;
  for (int64_t k = lo(2); k <= hi(2); ++k)
    for (int64_t j = lo(1); j <= hi(1); ++j)
      for (int64_t i = lo(0); i <= hi(0); ++i) {
        const int64_t c = cell_index(i, j, k, nx, ny) - 1;
        if (pres[c] > best) best = pres[c], found = c;
      }
  return found;
}

// A Lagrangian sensor put back on a closed face it crossed, then moved with
// its cell's velocity by tau.
void move_sensor(double* x, float* v, float tau) {
  for (int a = 0; a < 3; ++a) {
    const double lo = real(rdata::kDomainMin + a), hi = real(rdata::kDomainMax + a);
    if (x[a] < lo) {
      if (word(idata::kBcFirst + a) == 1) {
        x[a] = lo;
        if (v[a] <= 0.0f) v[a] = 0.0f;
      }
    } else if (x[a] > hi && word(idata::kBcFirst + 3 + a) == 1) {
      x[a] = hi;
      if (v[a] >= 0.0f) v[a] = 0.0f;
    }
    x[a] += double(v[a]) * double(tau);
  }
}

// A type-7 sensor rides the reactive particle nearest to its recorded
// position at time 0 (the first on a tie; its number goes to word 19) and
// reads at that particle's position.
void follow_particle(int32_t* w, double* x) {
  const auto state = db_view(slot::ip_cfd_rp_state);
  const int64_t particles = static_cast<int64_t>(state.size()) / kParticleWords;
  if (particles == 0) return;
  if (rg(kCurrentTime) == 0.0 || w[18] < 1 || w[18] > particles) {
    double best = 0.0;
    for (int64_t q = 0; q < particles; ++q) {
      double d2 = 0.0;
      for (int a = 0; a < 3; ++a) {
        const double d = double(state[kParticleWords * q + a]) - x[a];
        d2 += d * d;
      }
      if (q == 0 || d2 < best) best = d2, w[18] = static_cast<int32_t>(q + 1);
    }
  }
  for (int a = 0; a < 3; ++a) x[a] = state[int64_t{kParticleWords} * (w[18] - 1) + a];
}

}  // namespace

void cfd_sensor_(float tau) {
  const int32_t sensors = ig(kSensorCount);
  const float p0 = real(rdata::kAmbientPressure);
  const auto pres = db_view(slot::ip_cfd_pres);
  const auto dens = db_view(slot::ip_cfd_densg);
  const auto velo = db_view(slot::ip_cfd_velo);
  const auto eta = db_view(slot::ip_cfd_eta);
  const auto enrg = db_view(slot::ip_cfd_enrg);
  const auto cv = db_view(slot::ip_cfd_cv);
  for (int32_t s = 0; s < sensors; ++s) {
    int32_t* w = &db_at(slot::ip_sensor_idata, int64_t{kSensorIntWords} * s + 1);
    if (w[19] != kSensorTypeCfd && w[19] != kSensorTypeParticle) continue;
    double* r = &db_at(slot::ip_sensor_rdata, int64_t{kSensorRealWords} * s + 1);
    if (w[19] == kSensorTypeParticle) follow_particle(w, r);
    const int64_t c = sensor_cell(r);
    const float p = pres[c], rho = dens[c], h = eta[c];
    float v[3] = {velo[4 * c], velo[4 * c + 1], velo[4 * c + 2]};
    const float temperature = rho > 0.0f ? enrg[c] / (rho * cv[c]) : 0.0f;
    for (int k = 40; k < 43; ++k) r[k] = -(double(p) - double(p0));
    if (tau > 0.0f) {
      if (w[19] == kSensorTypeCfd && w[18] == 1) move_sensor(r, v, tau);
      continue;
    }
    const double speed = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    std::string row = fort_e(rg(kCurrentTime), 13, 6) + fort_i(w[0], 10);
    for (int a = 0; a < 3; ++a) row += fort_e(r[a], 13, 5);
    for (int a = 0; a < 3; ++a) row += fort_e(v[a], 13, 5);
    row += fort_e(speed, 13, 5) + fort_e(double(p) - double(p0), 13, 5);
    row += fort_e((1.0f - h) * rho, 13, 5) + fort_e(h * rho, 13, 5) + fort_e(temperature, 13, 5);
    unit_write_line(kUnitCfdSensor, row);
  }
}

void cfd_out_() {
  if (ig(kCfdOn) != 1) return;
  // The rows read the cells as the device left them.
  cfd::driver::gas_state_to_host();
  cfd_ascii_();
  if (word(idata::kImpulseOutputOn) == 1) cfd_db_update_();
  if (ig(kCfdSensorCount) > 0) cfd_sensor_(0.0f);
  cfd_reactive_particle_ascii_();
}

// The peak level in decibels of the accumulated impulse, over the cell
// pressures of the last frame; the reference 2e-5 Pa in model units.
void cfd_db_end_() {
  if (ig(kCfdOn) != 1 || word(idata::kImpulseOutputOn) != 1) return;
  const auto reference = static_cast<float>(2e-5 * pressure_factor());
  const float c = reference * real(rdata::kImpulseTime);
  auto pres = db_view(slot::ip_cfd_pres);
  const auto db = db_view(slot::ip_cfd_db);
  const int64_t n = std::min<int64_t>(pres.size(), db.size());
  for (int64_t k = 0; k < n; ++k)
    if (db[k] > 0.0f) pres[k] = 20.0f * std::log10(db[k] * 1.5707964f / c);
}
