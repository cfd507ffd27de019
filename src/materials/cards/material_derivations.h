// Values the material cards derive from their fields before the echo: the
// pressure at the Hugoniot elastic limit of the ceramic, the cap and tension
// parameters of the concrete models and the yield-surface constants of the
// MMC-Ost model. Each works on a material property record (slots from 0)
// and returns the number of the message that refuses the card, 0 when the
// card is accepted.
#pragma once

#include <cstdint>
#include <string>

// Pressure at the Hugoniot elastic limit: the volumetric strain is walked in
// 10,000 steps of mu0/1000, mu0 = hel / (k1 + 4g/3), and the pressure of the
// step whose Hugoniot stress lies closest to hel is returned (0 when no step
// gives a number).
double hel_pressure(double g, double k1, double k2, double k3, double hel);

// Concrete models; the faults all point at card 2, field 3.
int32_t derive_concrete_2017(double* r);
int32_t derive_concrete_2018(double* r);
// rate: 1 per second in the model's units.
int32_t derive_concrete_2021(double* r, double rate);
// Values of the pressure-compaction curve: at abscissa 0, its largest
// ordinate and the abscissa at which it reaches that ordinate.
struct CompactionCurve {
  double p0 = 0.0, p_lock = 0.0, eps_lock = 0.0;
};
int32_t derive_mm_concrete(double* r, const CompactionCurve& curve);

// Yield-surface constants of an MMC-Ost record (slots 30..35, 37; may raise
// slots 9 and 11 to 1e20). Returns the slot of the card parameter that makes
// a constant not finite (p_x, sig_x, cap_0, c1_f or cap_f), -1 when all are.
int32_t init_mat_mmc_ost_cmat_(double* r);

// Writes the failure-surface file "mat_concrete_<ID>.out" of a concrete
// record of material type `type` once its derived values exist: the
// meridians of type 60; nothing for the types whose record holds other
// values in those places (51).
void mat_concrete_plot_(const double* record, int32_t material_id, int32_t type);
// The text of that file (empty for a type without one).
std::string concrete_plot_text(const double* record, int32_t type);

// The most passes the type-60 iteration for p_s makes.
inline constexpr int32_t kConcretePassLimit = 1000;
