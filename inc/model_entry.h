// Entry points of the set, geometry and coordinate-system services and of the
// model build that the start-up, the time loop and the run-time commands call.
#pragma once

#include <cstdint>
#include <span>

// ---- Coordinate systems and run-time element sets ----------------------------------------
// Moving coordinate systems: phase 1 at the start of a cycle, 2 after the
// time integration.
void update_csys_(int32_t phase);
// Builds the run-time element sets and writes their keyword files.
void define_element_set_();

// ---- Model build -----------------------------------------------------------------
// Builds the model from the stored commands; work_size receives the work-array
// size (at least 6 x node count + 3) handed on to the SPH set-up. Ends the run
// with exit code 2 after input errors.
void process_input_data_(int32_t& work_size);
// Rebuilds the derived model data after a restart dump was read.
void process_input_data_dump_();
