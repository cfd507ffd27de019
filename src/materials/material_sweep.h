// The material update of one solid class run element by element inside the
// element sweep of the cycle, so that an element's increments, volumes and
// stresses stay in the cache between the strain, material and force bodies.
//
// The sweep walks units of elements: the energy blocks of every part run
// (the same blocks as the material stage's own pass, so the part energies
// are summed in the same order) and the elements outside any run. Each unit
// is walked by one thread in element order; the erosions the update asks
// for are executed afterwards in run order, as the stage does.
#pragma once

#include <cstdint>
#include <vector>

#include "materials/material_dispatch.h"

// Plans the update of class cls for the sweep; false when the class must
// run the material stage on its own (device paths, pressure smoothing, an
// equation of state, the part erosion criteria, a type with a check after
// its run).
bool material_sweep_plan_(int32_t cls);

// Units of the plan: elements first..last (1-based).
int32_t material_sweep_units_();
void material_sweep_unit_(int32_t unit, int32_t& first, int32_t& last);

// The update of element e of the unit, its increments, volumes and F at
// `at`; `inverted` for an element the sweep found inverted (it fails before
// its update, as in the stage order). `sum` is the unit's running energy sum.
void material_sweep_element_(int32_t unit, int32_t e, const ElementPlaces& at, bool inverted,
                             double& sum);

// The energy sum of a unit, once its elements are done.
void material_sweep_sum_(int32_t unit, double sum);

// The same walk in slices of a few elements within the units, for a class
// whose units are too few to spread over the threads: slice `slice` is
// elements first..last of unit `unit`. An element of a slice keeps its
// points' energy halves apart; once every element of the slice is updated,
// material_sweep_slice_done_ counts the slice off, and the thread that
// completes a unit sums its halves in element and point order (the sum the
// unit's walk in one thread gives).
int32_t material_sweep_slices_();
void material_sweep_slice_(int32_t slice, int32_t& unit, int32_t& first, int32_t& last);
void material_sweep_element_adds_(int32_t unit, int32_t e, const ElementPlaces& at, bool inverted);
void material_sweep_slice_done_(int32_t unit);

// After the sweep: the part energies in block order, then the erosions of
// each run in run order (the increment check's, then the update's) and the
// stage's closing checks. `unloaded` receives the elements the increment
// check eroded and those whose update left an invalid stress: their forces
// of the sweep are not to be applied.
void material_sweep_finish_(std::vector<int32_t>& unloaded);
