// Fast Fortran "Ew.d" fields for the history rows: the same text as fort_e
// (inc/fortio.h), with a short path for the common case.
#pragma once

#include <string>

// Appends value in "Ew.d" form (0.ddddE+xx, right-justified in w) to row.
void append_e_field(std::string& row, double value, int w, int d);
