// Material models not built yet: their material types are refused by the
// model build, so none of these is reached.
#include "materials/material_models.h"

// placeholder: the model is not built yet (the model build refuses its material type).
void mat_soil_(const double* strain, const double* deps, double* stress, double* hist,
               const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_fluid_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_jhc_concrete_(const double* strain, const double* deps, double* stress, int32_t& fail,
                       double* hist, const double* cmat, double& bulk) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_granular_cap_(const double* strain, const double* deps, double* stress, double* hist,
                       const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_powder_burn_(const double* strain, const double* deps, double* stress, int32_t& counter,
                      double* hist, const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_hoek_brown_(const double* strain, const double* deps, double* stress, double* hist,
                     const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_mmc_(const double* strain, const double* deps, double* stress, double* hist,
              const double* cmat, double volume, double volume0, double& bulk, double& bfac,
              int32_t element, int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_mhjc_concrete_(const double* strain, const double* deps, double* stress, int32_t& fail,
                        double* hist, const double* cmat, double& bulk, int32_t element,
                        int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_concrete_2021_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac, int32_t element,
                        int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_function_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, int32_t& counter, double& bulk, int32_t element,
                   int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_function_hyper_(const double* fmat, double* stress, double* hist, const double* cmat,
                         int32_t& counter, int32_t element, int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_battery_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double volume, int32_t element, int32_t point) {
}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_soil_(double* hist) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_fluid_(const double* cmat, double* stress, double* hist, int32_t element,
                     int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_jhc_concrete_(const double* cmat, double* hist, int32_t element, int32_t point,
                            int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_granular_cap_(const double* cmat, double* hist, double& a, double& b) {}
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_hoek_brown_(const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_mmc_(const double* cmat, double* hist, double& xi) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_mhjc_concrete_(const double* cmat) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_concrete_2021_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t point, int32_t nip, int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_function_(const double* cmat, double* hist, double& a, double& b, int32_t element,
                        int32_t point, int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_function_hyper_(const double* cmat, double* hist, double& a, double& b,
                              int32_t element, int32_t point, int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_battery_(const double* cmat, double* hist, int32_t element, int32_t point) {}
