/* A user-material library that declares user material 1 and serves its
   stress update but not its start-up (init_mat_user_1_ is missing). */
#include <stdint.h>

int16_t mat_user_set_state_variables_(int32_t* counts, int32_t* texture, int32_t* curves,
                                      int32_t* temperature) {
  (void)texture, (void)curves, (void)temperature;
  counts[0] = 3;
  return 0;
}

int16_t mat_user_1_(double* strain, double* deps, double* stress, double* fmat, double* umat,
                    int32_t* failed, int32_t* erosion, double* hist, double* props, double* stiff,
                    int32_t* element, int32_t* point, int32_t* cls, double* dt, double* time) {
  (void)strain, (void)deps, (void)stress, (void)fmat, (void)umat, (void)failed, (void)erosion;
  (void)hist, (void)props, (void)stiff, (void)element, (void)point, (void)cls, (void)dt, (void)time;
  return 0;
}
