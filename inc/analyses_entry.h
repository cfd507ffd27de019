// Entry points of the vulnerable-area assessment and of the built-in
// benchmarks that the start-up calls.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The assessment entries of the two forms, phases 1 to 3 at model build and 4
// at the start of the run; every call switches restart dumps off.
void init_vulnerability_(int32_t phase);
void init_vaa_(int32_t phase);
// The form word of the assessment data: init_vaa_ runs when it is not 0.
int32_t vaa_variant_();
// Writes the built-in deck selected by the "bm=" option and returns
// its file name (30 characters); an unknown test ends the run with exit code 0.
void benchmark_test_(std::string_view selection, std::span<char> file_name);
// Benchmark usage and the list of built-in tests; ends the run with exit code 0.
[[noreturn]] void benchmark_list_();
// Fragments among SPH particles, exported as keyword text at a result frame.
void particle_sph_fragment_();

// ---- Model build ---------------------------------------------------------------------
// Runs the genetic-algorithm fit and ends the run when it finishes.
void optimization_ga_();
// FRAGMENT_CLEANUP criteria (mode 1).
void init_fragment_cleanup_(int32_t mode);
