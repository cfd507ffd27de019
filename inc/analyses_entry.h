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
// its file name (30 characters); an unknown test ends the run with exit code 1.
void benchmark_test_(std::string_view selection, std::span<char> file_name);
// Benchmark usage and the list of built-in tests; ends the run with exit code 0.
[[noreturn]] void benchmark_list_();
// Fragments among SPH particles, exported as keyword text at a result frame.
void particle_sph_fragment_();

// ---- Model build ---------------------------------------------------------------------
// The genetic-algorithm fit of *OPTIMIZATION_GA: the command's integer
// record (type, population, iterations, exponent, initial distribution, the
// eight target IDs) and real record (mutation rate, termination criterion,
// then L and U of each design variable up to the -1e20 end marker), the table
// records and values of the model. title is 1 when the command has a title
// line (for the line numbers of its messages). Writes "solution_errors.out"
// and "design_variables.out" and the info echo; input errors and a collapsed
// population stop the run with exit code 1.
void optimization_ga_(std::span<const int32_t> irec, std::span<const double> rrec,
                      std::span<const int32_t> table_idata, std::span<const double> table_val,
                      int32_t title);
// The specimen table of the one *SPECIMEN command: the command's integer
// record (ID, part, three curve IDs) and real record (initial yield stress,
// slope, length, area, strain interval, seven values) fill values 1..500 of
// the table; the two specimen files get their headers.
void init_specimen_1_(std::span<const int32_t> irec, std::span<const double> rrec,
                      std::span<double> table);
// Flow stress of the specimen table at a plastic strain (the "specimen"
// built-in of the expressions).
void specimen_function_(double strain, double& stress);
// FRAGMENT_CLEANUP criteria (mode 1).
void init_fragment_cleanup_(int32_t mode);
