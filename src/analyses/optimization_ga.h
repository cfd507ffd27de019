// The fracture-strain laws that the parameter fitting checks by damage
// accumulation.
#pragma once

// Hosford-Coulomb fracture strain with exponent a, strain b, friction c and
// exponent n at stress triaxiality eta and Lode angle parameter theta; 0 when
// the law cannot be evaluated (a or n zero, a non-positive denominator).
double hosford_coulomb_strain(double a, double b, double c, double n, double eta, double theta);
