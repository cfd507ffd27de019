// Outputs of the 3-D SPH model: particle files for visualisation at result
// times, the SPH sensors and the SPH part energies at ASCII output times.
#pragma once

#include <cstdint>
#include <string>

// ---- Particle files for visualisation ---------------------------------------------------
// Writes file number sph_iglobal_(17) when t + dt > c dt_res and then raises
// the counter (also when no file was written).
void sph_vtu_(const float* coord, const float* density, const float* pres, const float* velo,
              const float* stress, const float* history, const int32_t* fail, const int32_t* part);
// Writes file number sph_iglobal_(17) ("sph_NNNN.vtu" in the output folder,
// none from 10,000 on) for the particles whose state is 0.
void vtu_output_(const float* coord, const float* density, const float* pres, const float* velo,
                 const float* stress, const float* history, const int32_t* fail,
                 const int32_t* part);
// The name of VTU file c without folder ("" from 10,000 on).
std::string sph_vtu_file_name_(int32_t c);

// ---- Sensors ----------------------------------------------------------------------------
// Records per command in the keyword store (integers, reals), as the cards
// give them.
inline constexpr int kSphPressureInts = 2;
inline constexpr int kSphWaterLevelInts = 2;
inline constexpr int kSphFlowInts = 1, kSphFlowReals = 7;
inline constexpr int kSphStateInts = 3;
inline constexpr int kSphShapedChargeInts = 4, kSphShapedChargeReals = 3;
inline constexpr int32_t kSphFlowSensorLimit = 4;
inline constexpr int32_t kSphStateSensorLimit = 1000;
inline constexpr int32_t kSphStateMemberLimit = 1000;
// rglobal_ word of the flowed mass of flow sensor c (1..4): 11201..11203 for
// the first three; the fourth is kept in 11205, because 11204 holds the
// friction energy of the soil particles.
int sph_flow_total_word(int32_t c);

// The sensor kinds whose command exists, in the order pressure, water level,
// flow, state, shaped charge.
void sph_collect_sensor_data_();
void sph_collect_pressure_1_(const float* coord, const float* pres);
void sph_collect_water_level_1_(const float* coord);
void sph_collect_flow_1_(const float* coord, const float* velo, const int32_t* fail,
                         int32_t* flow_flags);
void sph_collect_state_1_(const float* coord, const float* pres, const float* velo,
                          int32_t* members, const float* history, const float* eint,
                          const float* density, const int32_t* idata);
void sph_collect_shaped_charge_(const float* coord, const float* velo, const int32_t* part,
                                const int32_t* part_user_ids);
// Offered and not called: -vz of the lowest particle in each pressure
// sensor's geometry (chosen at t = 0) into "sph_sensor_pressure.out".
void sph_collect_sphvelocity_1_(const float* coord, const float* velo);

// Model-build checks of the sensor commands and the member lists of the
// state sensors (a named array of the model database, so a continued run
// carries them): called by the SPH set-up once its arrays exist.
void sph_sensor_setup_();

// ---- Part energies ----------------------------------------------------------------------
void sph_collect_energy_();
void sph_collect_energy_2_(double* part_rdata, const int32_t* part, const int32_t* part_user_ids,
                           const float* coord, const float* velo, const float* eint,
                           const float* pres, const float* history, const int32_t* ghost,
                           const int32_t* fail);
// Offered and not called: mass, internal and kinetic energy and momentum only.
void sph_collect_energy_1_(double* part_rdata, const int32_t* part, const float* velo,
                           const float* eint, const int32_t* ghost, const int32_t* fail);

// Writes rows to a history file: with `fresh` (t = 0) the file is created
// anew with its header; otherwise the rows are appended, and a file that
// does not exist yet (a run continued in a fresh output folder) is created
// with its header first. A failed write ends the run (message 113).
void sph_write_history_(const std::string& path, const std::string& header, const std::string& rows,
                        bool fresh);
