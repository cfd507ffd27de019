// Energy balance of the model and its parts at ASCII output times, and the
// element elastic and chemical energies it sums.
//
// Part records (ip_part_rdata, 1000 reals per part) carry the per-part sums;
// the model totals go to rglobal_ words 12-14 and 21 and the damping history
// to words 11641-11646. Rows go to "part.out" (unit 106) and "energy.out"
// (unit 100), whose headers the output subsystem writes.
#pragma once

#include <cstdint>
#include <span>

// Elastic energy stored in element *e of solid class *c, summed over its
// integration points by the formula of the element's material type. A
// formula whose modulus or history divisor is zero contributes 0 for that
// term. 0 for a class outside 1-9 or an element outside the class.
double elastic_energy_(const int32_t* e, const int32_t* c);

// Words 45 and 47 of every part record: the chemical energy of the points of
// material types 46 and 68 (failed elements included).
void compute_chemical_energy_by_part_(const double* mat_parm, double* part_rdata);

// The worker of compute_energies_ (elements_entry.h): part sums, totals,
// rows (write_rows = 1) and the damping history.
void compute_energies_1_(int32_t write_rows);

// Part words of the energy balance (1-based within a part's record).
namespace part_word {
inline constexpr int kPhysicalMass = 10;
inline constexpr int kAddedMass = 11;
inline constexpr int kInternalEnergy = 12;
inline constexpr int kKineticEnergy = 13;
inline constexpr int kNonPhysicalKinetic = 14;
inline constexpr int kVelocity = 15;  // 15..17
inline constexpr int kOutsideAddedMass = 18;
inline constexpr int kErodedKinetic = 19;
inline constexpr int kCentre = 20;  // 20..22
inline constexpr int kVolume = 23;
inline constexpr int kElasticEnergy = 24;
inline constexpr int kMomentum = 25;         // 25..27
inline constexpr int kAngularMomentum = 28;  // 28..30
inline constexpr int kInertia = 31;          // 31..36
inline constexpr int kSpin = 37;             // 37..39
inline constexpr int kMassScalingLevel = 40;
inline constexpr int kMassScalingElement = 41;
inline constexpr int kThermalEnergy = 42;
inline constexpr int kLargestMass = 43;
inline constexpr int kChemical = 45;
inline constexpr int kStartChemical = 46;
inline constexpr int kChemical2 = 47;
inline constexpr int kStartElasticEnergy = 48;
inline constexpr int kSmallestStepElement = 51;
inline constexpr int kSmallestStep = 52;
inline constexpr int kErodedMomentum = 80;  // 80..82
inline constexpr int kCrackArea = 106;
inline constexpr int kErodesToParticles = 121;
// Internal energy of the part's eroded elements, moved out of word 12 into
// the eroded column (word 19) by the energy balance.
inline constexpr int kErodedInternal = 980;
}  // namespace part_word

// Watch over the energy evaluations of a run (called by compute_energies_1_
// with the values of each "energy.out" row, the balance last, and the total
// of the kinetic and internal energy and the external work).
// - Every value must be finite: energy_words_finite_ turns false for the
//   rest of the run once one is not, and the main loop stops the run.
// - An unstable run creates energy: the first time the change of the balance
//   since the first evaluation exceeds the largest total energy of the earlier
//   evaluations, one attention line naming the time and cycle goes to the
//   screen, the info file and the attention file. The run goes on.
// - A run away: once the change of the balance exceeds ten times the largest
//   total energy less that change (the energy the model would hold had it
//   kept its balance) and the round-off level `resolution` of the model's
//   energies (0: no such check), and has grown tenfold since it first did,
//   energy_balance_runaway_ names the time and cycle of that evaluation, and
//   the main loop stops the run.
void energy_watch_(std::span<const double> row, double total_energy, double resolution);
bool energy_words_finite_();
// - A torn mesh: once the balance has passed the total energy, or ten times
//   the energy the model was given (the first total energy and the largest
//   work, thermal work and chemical energy since), and an element of a part
//   without an erosion criterion of its own has eroded inverted or with an
//   invalid stress (note_torn_element_), the run away is found too, naming
//   the first such element. What the watch remembers lives in global words,
//   so a dump carries it.
struct RunawayAt {
  bool found = false;
  double time = 0.0;
  int32_t cycle = 0;
  // The first element eroded for inversion or an invalid stress in a part
  // without a criterion of its own (user ID, 0: none), its code and time.
  int32_t torn_element = 0, torn_code = 0;
  double torn_time = 0.0;
};
RunawayAt energy_balance_runaway_();
// An element (user ID) eroded with code 5 or 7 in a part without an
// erosion criterion of its own at the current time; the first one counts.
void note_torn_element_(int32_t user_id, int32_t code);
// Starts the watch afresh (at the loop entry of a new run).
void energy_watch_reset_();
// A run continued from a dump: the watch goes on from the memory the dump
// carries (its global words); only the findings of this process start anew.
void energy_watch_resume_();
