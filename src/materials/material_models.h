// Stress-update and start-up routines of the material models that later work
// builds, with the argument lists of the dispatch tables (in order). Every
// pointer addresses the first value of the point (or of the element's
// stiffness record); shared tables are passed whole.
#pragma once

#include <cstdint>

#include "materials/models/mat_forming_cpu.h"
#include "materials/models/mat_forming_r_cpu.h"
#include "materials/models/mat_hss_cpu.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_trip_cpu.h"

// Position (ordinal) of the material command whose record in ip_mat_parm is
// cmat, for messages that name the command; 0 when none has its ID.
int32_t material_command_of_record_(const double* cmat);

void mat_soil_(const double* strain, const double* deps, double* stress, double* hist,
               const double* cmat);
void mat_fluid_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat);
void mat_orthotropic_(const double* strain, const double* deps, double* stress, int32_t& fail,
                      double* hist, const double* cmat, double& bfac);
void mat_jhc_(const double* deps, double* stress, int32_t& fail, double* hist, const double* cmat,
              double volume, double volume0, double& bulk, int32_t element, int32_t point);
void mat_jhc_concrete_(const double* strain, const double* deps, double* stress, int32_t& fail,
                       double* hist, const double* cmat, double& bulk);
void mat_foam_(const double* strain, const double* deps, double* stress, double size, double* hist,
               const double* cmat, const int32_t* lc_idat, const double* lc_rdat,
               const double* lc_val, const int32_t* lc_u2i, int32_t& counter, int32_t element,
               int32_t point);
void mat_composite_damage_(const double* strain, const double* deps, double* stress,
                           const double* fmat, int32_t& fail, double size, double* hist,
                           const double* cmat, double volume, double volume0,
                           const int32_t* lc_idat, const double* lc_rdat, const double* lc_val,
                           const int32_t* lc_u2i, int32_t element, int32_t point);
void mat_creep_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat, double& shear, double& bulk, int32_t element, int32_t point);
void mat_orthotropic_2_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* fmat, int32_t& counter, const double* cmat);
void mat_ml_orthotropic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                         double* hist, const double* cmat);
void mat_granular_cap_(const double* strain, const double* deps, double* stress, double* hist,
                       const double* cmat);
void mat_mooney_rivlin_(const double* strain, const double* deps, double* stress,
                        const double* fmat, double* hist, const double* cmat, double volume,
                        double& bfac);
void mat_jc_field_(const double* strain, const double* deps, double* stress, int32_t& counter,
                   double* hist, const double* cmat);
void mat_tissue_dispersed_(double* stress, const double* fmat, const double* umat, double* hist,
                           const double* cmat, double& shear, double& bulk);
void mat_ceramic_(const double* strain, const double* deps, double* stress, double* hist,
                  const double* cmat, double volume, double volume0, double& bulk);
void mat_visco_plastic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                        double* hist, const double* cmat, double& bfac, double& shear, double& xi);
void mat_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, double& bulk, double& bfac, int32_t point);
void mat_cable_(const double* strain, const double* umat, double* stress, int32_t& counter,
                double* hist, const double* cmat, double& shear, double& bulk);
void mat_composite_(const double* strain, const double* deps, double* stress, const double* fmat,
                    int32_t& fail, double size, double* hist, const double* cmat, double volume,
                    double volume0, int32_t element, int32_t point);
void mat_composite_woven_(const double* strain, const double* deps, double* stress,
                          const double* fmat, int32_t& fail, double size, double* hist,
                          const double* cmat, double volume, double volume0, const int32_t* lc_idat,
                          const double* lc_rdat, const double* lc_val, const int32_t* lc_u2i,
                          int32_t element, int32_t point);
void mat_powder_burn_(const double* strain, const double* deps, double* stress, int32_t& counter,
                      double* hist, const double* cmat);
void mat_bergstrom_boyce_(const double* strain, const double* deps, double* stress,
                          const double* fmat, double* hist, const double* cmat, double volume,
                          double& bfac, int32_t& counter, int32_t element, int32_t point);
void mat_za_(const double* strain, const double* deps, double* stress, double* hist,
             const double* cmat, int32_t& counter);
void mat_hoek_brown_(const double* strain, const double* deps, double* stress, double* hist,
                     const double* cmat);
void mat_hybrix_(const double* strain, double* stress, double* hist, double volume,
                 const double* cmat);
void mat_fabric_(const double* strain, const double* deps, double* stress, double* hist,
                 double volume, const double* cmat, const double* umat, int32_t& counter,
                 int32_t point);
void mat_viscous_foam_(const double* deps, const double* umat, double* stress, double* hist,
                       const double* cmat, double volume, double& bfac);
void mat_lee_tarver_(const double* deps, double* stress, double* hist, const double* cmat,
                     double& bulk, int32_t element, int32_t point);
void mat_glass_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat, double& bfac);
void mat_modified_cam_clay_(const double* strain, const double* deps, double* stress, double* hist,
                            const double* cmat, double& shear, double& bulk);
void mat_concrete_2018_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac);
void mat_ostrel_(const double* strain, const double* deps, double* stress, double* hist,
                 const double* cmat, int32_t& counter, int32_t element, int32_t point);
void mat_mmc_(const double* strain, const double* deps, double* stress, double* hist,
              const double* cmat, double volume, double volume0, double& bulk, double& bfac,
              int32_t element, int32_t point);
void mat_hot_forming_legacy_(const double* strain, const double* deps, double* stress, double* hist,
                             const double* cmat, int32_t& counter, int32_t element, int32_t point);
void mat_mmc_ost_(const double* strain, const double* deps, double* stress, double* hist,
                  const double* cmat, double volume, double volume0, double& bulk, double& bfac,
                  int32_t element, int32_t point);
void mat_hot_forming_(const double* strain, const double* deps, double* stress, double* hist,
                      const double* cmat, int32_t& counter, int32_t element, int32_t point);
void mat_mhjc_concrete_(const double* strain, const double* deps, double* stress, int32_t& fail,
                        double* hist, const double* cmat, double& bulk, int32_t element,
                        int32_t point);
void mat_concrete_2021_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac, int32_t element,
                        int32_t point);
void mat_mm_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                      const double* cmat, double& bulk, double& bfac, int32_t element,
                      int32_t point);
void mat_yeoh_(const double* strain, const double* deps, double* stress, const double* fmat,
               double* hist, const double* cmat, double volume, double& shear, double& bfac,
               int32_t& counter);
void mat_bergstrom_boyce_classic_(const double* strain, const double* deps, double* stress,
                                  const double* fmat, double* hist, const double* cmat,
                                  double volume, int32_t& counter, int32_t element, int32_t point);
void mat_function_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, int32_t& counter, double& bulk, int32_t element,
                   int32_t point);
void mat_function_hyper_(const double* fmat, double* stress, double* hist, const double* cmat,
                         int32_t& counter, int32_t element, int32_t point);
void mat_battery_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double volume, int32_t element, int32_t point);
void mat_fabric_isotropic_(const double* strain, const double* deps, double* stress, double* hist,
                           const double* cmat, const double* umat, double volume, double& bfac,
                           int32_t& counter, int32_t point);
void mat_undetonated_explosive_(const double* strain, const double* deps, double* stress,
                                int32_t& counter, double* hist, const double* cmat, int32_t element,
                                int32_t point);
void init_mat_soil_(double* hist);
void init_mat_fluid_(const double* cmat, double* stress, double* hist, int32_t element,
                     int32_t element_class);
void init_mat_orthotropic_(const double* cmat, double* hist, double& a, double& b);
void init_mat_jhc_(const double* cmat, double* hist);
void init_mat_jhc_concrete_(const double* cmat, double* hist, int32_t element, int32_t point,
                            int32_t element_class);
void init_mat_foam_(double* hist);
void init_mat_composite_damage_(const double* cmat, double* hist, const double* node_coord,
                                int32_t element, int32_t point, int32_t element_class);
void init_mat_creep_(const double* cmat, double* stress, double* hist);
void init_mat_orthotropic_2_(const double* cmat, double* hist, double* stiffness,
                             const double* node_coord, int32_t element, int32_t element_class);
void init_mat_ml_orthotropic_(const double* cmat, double* hist, double& xi);
void init_mat_granular_cap_(const double* cmat, double* hist, double& a, double& b);
void init_mat_mooney_rivlin_(const double* cmat, double& xi);
void init_mat_jc_field_(const double* cmat, const int32_t* fcn, double* hist, double* stiffness,
                        int32_t element, int32_t point, int32_t element_class);
void init_mat_tissue_dispersed_(double* hist, const double* cmat, int32_t material);
void init_mat_ceramic_(double* cmat);
void init_mat_visco_plastic_(const double* cmat, double* stress, double* hist, double& xi);
void init_mat_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                        int32_t point, int32_t element_class);
void init_mat_cable_(const double* cmat, double& a, double& b);
void init_mat_composite_(const double* cmat, double* hist, double& a, double& b, int32_t element,
                         int32_t point);
void init_mat_composite_woven_(const double* cmat, double* hist, double& a, double& b,
                               int32_t element, int32_t point);
void init_mat_bergstrom_boyce_(const double* cmat, double* hist, double& a, double& b, double& c);
void init_mat_za_(const double* cmat, double* hist, double& a, double& b);
void init_mat_hoek_brown_(double* cmat);
void init_mat_hybrix_(const double* cmat, double* hist, double& a, double& b);
void init_mat_fabric_(const double* cmat, double* hist, double& a, double& b, double& c);
void init_mat_viscous_foam_(const double* cmat, double* hist, double& a, double& b, double& c);
void init_mat_lee_tarver_(const double* cmat, double* hist, double volume, double& a, double& b,
                          int32_t element, int32_t element_class);
void init_mat_glass_(const double* cmat, double* hist, double& a, double& b, double& c);
void init_mat_modified_cam_clay_(const double* cmat, double* stress, double* hist, double& a,
                                 double& b);
void init_mat_concrete_2018_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t point, int32_t element_class);
void init_mat_ostrel_(const double* cmat, double* hist);
void init_mat_mmc_(const double* cmat, double* hist, double& xi);
void init_mat_mmc_cmat_(double* cmat);
void init_mat_hot_forming_legacy_(const double* cmat, double* hist, double& a, double& b);
void init_mat_mmc_ost_(const double* cmat, double& xi);
void init_mat_hot_forming_(const double* cmat, double* hist, double& a, double& b);
void init_mat_mhjc_concrete_(const double* cmat);
void init_mat_concrete_2021_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t point, int32_t nip, int32_t element_class);
void init_mat_mm_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                           int32_t point, int32_t element_class);
void init_mat_yeoh_(const double* cmat, double& xi);
void init_mat_bergstrom_boyce_classic_(const double* cmat, double* hist, double& a, double& b);
void init_mat_function_(const double* cmat, double* hist, double& a, double& b, int32_t element,
                        int32_t point, int32_t element_class);
void init_mat_function_hyper_(const double* cmat, double* hist, double& a, double& b,
                              int32_t element, int32_t point, int32_t element_class);
void init_mat_battery_(const double* cmat, double* hist, int32_t element, int32_t point);
void init_mat_fabric_isotropic_(const double* cmat, double* hist, double& a, double& b, double& c);
void init_mat_undetonated_explosive_(const double* cmat, double* hist, int32_t element,
                                     int32_t point, int32_t element_class);
