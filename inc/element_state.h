// Integration-point and element state accessors of the solid classes.
//
// Addresses are (element, class, integration point, component): element the
// internal index within its class, class the solid class code 1-9, point 1 to
// the class's point count. A per-point field of width W stores point p of
// element e at W*nip*(e - 1) + W*(p - 1) + 1 .. + W; a per-element field at
// W*(e - 1) + 1 .. W*e.
//
// Tensors: symmetric ones as xx, yy, zz, xy, yz, zx (the strain with
// engineering shears); 3x3 ones (F, F0, R) column by column. The stored
// stress is in the frame that rotates with R; the global stress is R S R^T.
//
// History variable k of point p of element e of material type t is element
// lochis(e) - 1 + (p - 1) nsv(t) + k of the class's history array.
//
// tetl has one point: the six-component record routines without global
// transformation, the volume routines, ip_coord_ and element_ip_vfrac_ ignore
// the point number for it. Class codes outside 1-9 give zeros (scalars and
// six-component getters), leave outputs unchanged (nine-component, global
// and umat getters) and store nothing.
#pragma once

#include <cstdint>
#include <span>

// ---- Point positions and volumes ---------------------------------------------
void ip_coord_(int32_t index, int32_t cls, int32_t point, std::span<double, 3> xyz);
void ip_coord_initial_(int32_t index, int32_t cls, int32_t point, std::span<double, 3> xyz);
double ip_volume_(int32_t index, int32_t cls, int32_t point);
void set_ip_volume_(int32_t index, int32_t cls, int32_t point, double value);
double ip_initial_volume_(int32_t index, int32_t cls, int32_t point);
void set_ip_initial_volume_(int32_t index, int32_t cls, int32_t point, double value);
double ip_volume_min_(int32_t index, int32_t cls);
double element_inivol_(int32_t index, int32_t cls);
// Note the argument order (point, class).
double element_ip_vfrac_(int32_t point, int32_t cls);

// ---- History variables (classes 1-9) -------------------------------------------
void store_history_variable_(int32_t index, int32_t cls, int32_t point, int32_t k, double value);
void get_history_variable_(int32_t index, int32_t cls, int32_t point, int32_t k, double& value);
// Variables k1..k2 into values[0..k2-k1] (nothing when k2 < k1; at most the
// span's size).
void get_history_variable_range_(int32_t index, int32_t cls, int32_t point, int32_t k1, int32_t k2,
                                 std::span<double> values);

// ---- Six-component records --------------------------------------------------------
void get_stress_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> s);
void set_stress_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> s);
void get_strain_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> e);
void set_strain_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> e);
void get_umat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> u);
void set_umat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> u);
void get_umat_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> u);
void set_stress_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> s);
void add_stress_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> ds);
void add_strain_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> de);
void scale_stress_tensor_(int32_t index, int32_t cls, double factor);
double ip_pressure_(int32_t index, int32_t cls, int32_t point);
void get_stress_tensor_global_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> s);
// Tensor shears in the result.
void get_strain_tensor_global_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> e);

// ---- Nine-component records -------------------------------------------------------
void get_deformation_gradient_(int32_t index, int32_t cls, int32_t point, std::span<double, 9> f);
void set_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                               std::span<const double, 9> f);
void get_init_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                                    std::span<double, 9> f0);
// Also marks the element as having an initial deformation gradient.
void set_init_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                                    std::span<const double, 9> f0);
void set_ini_fmat_(int32_t index, int32_t cls, int32_t point, std::span<const double, 9> f0);
void get_rmat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 9> r);
void set_rmat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 9> r);
// Stores the inverse of every point's F as its initial F (zeros for a
// singular F) and marks the element.
void copy_invfmat_2_fmat0_(int32_t index, int32_t cls);

// ---- Static field values ------------------------------------------------------------
void store_field_value_(int32_t index, int32_t cls, int32_t point, int32_t k, double value);
void get_field_values_(int32_t index, int32_t cls, int32_t point, std::span<double> values);

// ---- Damage, plastic strain, yield stress -------------------------------------------
double damage_level_(int32_t index, int32_t cls, int32_t point);
void set_damage_level_(int32_t index, int32_t cls, int32_t point, double value);
double damage_level_split_(int32_t index, int32_t cls, int32_t point);
void set_damage_level_split_(int32_t index, int32_t cls, int32_t point, double value);
// kind 0: the damage (or its alternative target), 1 and 2: their targets.
void add_damage_level_(int32_t index, int32_t cls, int32_t point, double increment, int32_t kind);
void set_crack_flag_(int32_t index, int32_t cls, int32_t point);
double damage_level_brittle_(int32_t index, int32_t cls, int32_t j);
void set_damage_level_brittle_(int32_t index, int32_t cls, int32_t j, double value);
// Largest point damage clipped to 0..1.
double max_damage_in_element_(int32_t index, int32_t cls);
// Largest point damage over the members of an element set (not clipped).
double max_damage_in_element_set_(int32_t set_id);

double sigy_level_(int32_t index, int32_t cls, int32_t point);
void set_sigy_level_(int32_t index, int32_t cls, int32_t point, double value);
void set_weldsim_yield_stress_(int32_t index, int32_t cls, int32_t point, double value);

double plastic_strain_level_(int32_t index, int32_t cls, int32_t point);
double plastic_strain_level_cpu_(int32_t index, int32_t cls, int32_t point);
void set_plastic_strain_level_cpu_(int32_t index, int32_t cls, int32_t point, double value);

// ---- Density and energies -------------------------------------------------------------
double element_density_(int32_t index, int32_t cls);
double part_density_(int32_t part);
// Material type 29: the density from the material's function at the element
// centre, stored as history variable 1 of every point.
void set_element_density_(int32_t index, int32_t cls);
void add_internal_energy_(int32_t index, int32_t cls, int32_t point, double increment);
void get_element_internal_energy_(int32_t index, int32_t cls, std::span<float> values);
void store_element_internal_energy_(int32_t index, int32_t cls, std::span<const float> values);
double eos_energy_(int32_t index, int32_t cls, int32_t point);

// ---- Failure, stiffness, mass scaling, restart mark --------------------------------------
int32_t element_fail_(int32_t index, int32_t cls);
void set_element_failure_(int32_t index, int32_t cls, int32_t value);
int32_t get_failure_flag_(int32_t index, int32_t cls);
void set_failure_flag_(int32_t index, int32_t cls, int32_t value);
double element_stiffness_(int32_t index, int32_t cls, int32_t k);
double element_bulk_modulus_(int32_t index, int32_t cls);
double element_speed_of_sound_(int32_t index, int32_t cls);
double thermal_stiffness_(int32_t index, int32_t cls);
void store_thermal_stiffness_(int32_t index, int32_t cls, double value);
double element_mscale_(int32_t index, int32_t cls);
double sms_factor_(int32_t index, int32_t cls);
double sms_factor_contact_(int32_t index, int32_t cls);
void store_sms_factor_(int32_t index, int32_t cls, double value);
void store_sms_factor_contact_(int32_t index, int32_t cls, double value);
int32_t element_sms_cluster_id_(int32_t index, int32_t cls);
int32_t get_element_restart_(int32_t index, int32_t cls);
void set_element_restart_(int32_t index, int32_t cls);

// ---- Derived quantities and per-cycle reset ----------------------------------------------
// Largest von Mises stress over all points of the part's solid elements.
double part_sig_eff_(int32_t part);
// Lode parameter of three principal stresses (1 tension, 0 shear, -1
// compression); s is replaced by its deviator.
double lode_parameter_eigval_(std::span<double, 3> s);
// Eigenvector of the largest eigenvalue of a symmetric tensor.
void eigvec_max_3x3_symm_(std::span<const double, 6> s, std::span<double, 3> v);
void reset_time_history_data_();
void reset_time_history_data_1_(std::span<double> rdata);
void sum_array_(std::span<const int32_t> values, int32_t n, int32_t& total);
