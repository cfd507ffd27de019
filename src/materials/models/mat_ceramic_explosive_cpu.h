// The ceramic and explosive models on the CPU: their point bodies and the
// record writes of their start-up, once per material before its points.
#pragma once

#include <cstdint>

#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_jhc.h"
#include "materials/models/mat_lee_tarver_cpu.h"
#include "materials/models/mat_undetonated_explosive.h"

// Defaults of the record of a material of type `type` (20 JH ceramic, 31
// ceramic, 46 Lee-Tarver);
// other types are left alone.
void init_ceramic_explosive_records_(int32_t type, double* cmat);

// Factor of the element class that divides the characteristic length of the
// explosives' start-up: 1.25 for hexl, 1.5 for the tetc, hexc and pric
// classes, 1 otherwise.
double explosive_class_factor_(int32_t element_class);

// Start-up of point `point` of an element of the Lee-Tarver material: its
// history and the shear and bulk moduli of the stiffness record.
void init_lee_tarver_point_(const double* cmat, double* hist, int32_t element, int32_t point,
                            int32_t element_class, double& shear, double& bulk);
