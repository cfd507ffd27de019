/* The J2 law of examples/scripts/j2_linear.py as a compiled user material
 * (MAT_USER_1, type 10): radial return with linear hardening
 * sigma_y = A + B eps_p, written with the built-in Johnson-Cook update's
 * operations in its order for n = 1, C = 0 and no thermal term, so that a run
 * gives the built-in run's bits; c3 = 1 reduces it to isotropic elasticity in
 * total-strain form (the built-in elastic material's operations).
 *
 * CMake builds it as libj2_linear.so beside the executable; by hand:
 *
 *   cc -O2 -ffp-contract=off -shared -fPIC -o libj2_linear.so j2_linear.c
 *
 * and the run names it: kestrom i=python_taylor_bar.k dll=./libj2_linear.so
 *
 * Card: c1 = A, c2 = B, c3 = 1 elastic. Record slots (from 0): 6.. the card's
 * c1.., 42 and 43 the shear and bulk moduli of the start-up, 70 and 74 the
 * thermal expansion and reference temperature. History: 0 plastic strain,
 * 1 yield stress, 2 damage (always 0). */
#include <math.h>
#include <stdint.h>

/* The solver's services. */
void mat_user_set_state_name_(const int32_t* k, const int32_t* i, const char* name,
                              const int32_t* length);
int32_t mat_user_set_damage_(const int32_t* k, const int32_t* slot, const int32_t* failure_type,
                             const int32_t* damage_id);

enum { SHEAR = 42, BULK = 43, EXPANSION = 70, REFERENCE = 74 };
static const double kMargin = 1.00001; /* plastic above 1.00001 sigma_y */

int16_t mat_user_set_state_variables_(int32_t* counts, int32_t* texture, int32_t* curves,
                                      int32_t* temperature) {
  (void)texture, (void)curves, (void)temperature;
  counts[0] = 3;
  const int32_t row = 1, one = 1, two = 2, three = 3, type = 1, none = 0;
  const int32_t plastic = 14, yield = 12;
  mat_user_set_state_name_(&row, &one, "plastic strain", &plastic);
  mat_user_set_state_name_(&row, &two, "yield stress", &yield);
  mat_user_set_damage_(&row, &three, &type, &none);
  return 0;
}

int16_t init_mat_user_1_(double* hist, double* props, double* stress, double* strain,
                         double* stiff, double* coord, int32_t* element, int32_t* point,
                         int32_t* cls) {
  (void)strain, (void)stiff, (void)coord, (void)element, (void)point, (void)cls;
  if (props[8] == 1.0) return 0;
  hist[0] = 0.0;
  hist[1] = props[6];
  hist[2] = 0.0;
  int unstressed = 1;
  for (int i = 0; i < 6; ++i) unstressed = unstressed && stress[i] == 0.0;
  if (unstressed) {
    /* The constrained thermal stress (zero without a thermal property). */
    const double sigma = -props[BULK] * props[EXPANSION] * (0.0 - props[REFERENCE]);
    stress[0] = stress[1] = stress[2] = sigma;
  }
  return 0;
}

static void elastic_point(const double* e, double* stress, const double* props, double* stiff) {
  const double g = props[SHEAR], k = props[BULK];
  const double trace = e[0] + e[1] + e[2];
  const double p = -k * (trace - props[EXPANSION] * (0.0 - props[REFERENCE]));
  for (int i = 0; i < 3; ++i) stress[i] = 2.0 * g * (e[i] - trace / 3.0) - p;
  for (int i = 3; i < 6; ++i) stress[i] = 2.0 * g * (0.5 * e[i]);
  stiff[0] = g;
  stiff[1] = k;
}

static void plastic_point(const double* e, const double* d, double* stress, double* hist,
                          const double* props) {
  const double g = props[SHEAR], k = props[BULK], a = props[6], b = props[7];
  const double inv_3g = 1.0 / (3.0 * g);
  double eps_p = hist[0];
  const double p = -k * ((e[0] + e[1] + e[2] - props[EXPANSION] * (0.0 - props[REFERENCE])) + 0.0);
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double dmean = (d[0] + d[1] + d[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g * (d[i] - dmean);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * d[i];
  const double sigma_eff =
      sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) + 3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
  const double sigma_y = a + b * eps_p;
  double yield = sigma_y;
  if (sigma_eff > kMargin * sigma_y) {
    /* Secant return over the hardening line. */
    const double deps_est = (sigma_eff - sigma_y) * inv_3g;
    const double sigma_y1 = a + b * (eps_p + deps_est);
    const double inv_eff = 1.0 / sigma_eff;
    const double over = sigma_eff - sigma_y;
    const double slope = sigma_y1 - sigma_y + over;
    const double floor = 0.5 * over;
    const double ratio = over / (slope > floor ? slope : floor);
    eps_p = eps_p + ratio * deps_est;
    const double factor = (sigma_eff - ratio * over) * inv_eff;
    for (int i = 0; i < 6; ++i) s[i] = s[i] * factor;
    yield = a + b * eps_p;
  }
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[0] = eps_p;
  hist[1] = yield;
}

int16_t mat_user_1_(double* strain, double* deps, double* stress, double* fmat, double* umat,
                    int32_t* failed, int32_t* erosion, double* hist, double* props, double* stiff,
                    int32_t* element, int32_t* point, int32_t* cls, double* dt, double* time) {
  (void)fmat, (void)umat, (void)failed, (void)erosion, (void)element, (void)point, (void)cls,
      (void)dt, (void)time;
  if (props[8] == 1.0)
    elastic_point(strain, stress, props, stiff);
  else
    plastic_point(strain, deps, stress, hist, props);
  return 0;
}
