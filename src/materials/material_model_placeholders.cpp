// Material models not built yet: their material types are refused by the
// model build, so none of these is reached.
#include "materials/material_models.h"

// placeholder: the model is not built yet (the model build refuses its material type).
void mat_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, double& bulk, double& bfac, int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_concrete_2018_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_mmc_ost_(const double* strain, const double* deps, double* stress, double* hist,
                  const double* cmat, double volume, double volume0, double& bulk, double& bfac,
                  int32_t element, int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void mat_mm_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                      const double* cmat, double& bulk, double& bfac, int32_t element,
                      int32_t point) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                        int32_t point, int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_concrete_2018_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t point, int32_t element_class) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_mmc_ost_(const double* cmat, double& xi) {}
// placeholder: the model is not built yet (the model build refuses its material type).
void init_mat_mm_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                           int32_t point, int32_t element_class) {}
