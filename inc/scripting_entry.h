// Entry points of the script engine and plug-ins that the start-up and the
// end of the run call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Start-up of the script engine, once per run before any deck or dump is
// read: LC_ALL set to "C", the output folder handed to the module "kestrom",
// the reserved module names taken from "pymodules" beside the running
// executable.
void python_engine_create_(std::string_view executable_path, std::string_view output_folder);
// Releases every module and ends the interpreter (exit code 1 when it fails).
void python_engine_destroy_();
// Inline code in the restart dump: one record per stored entry, the key in a
// field of kCodeKeyWidth bytes (NUL-terminated) followed by the code and a NUL.
inline constexpr int32_t kCodeKeyWidth = 256;
// Number of stored code entries; their record bytes are added to total_size.
void python_code_get_size_(int32_t& block_count, int64_t& total_size);
// Writes the records and their 0-based offsets; returns the entry count.
int32_t python_code_collect_(std::span<char> buffer, std::span<int32_t> positions);
// Stores the code of each record of a restart dump under its key.
void python_code_restore_(const char* buffer, const int32_t* positions, int32_t block_count);
// Loads the compiled user-material library named by "dll=".
void mat_user_create_(std::string_view library_path);
// Folder of the running executable (not of the command line's first word,
// which names no folder when the solver is started through PATH); empty when
// it cannot be found.
std::string running_executable_folder_();

// ---- Material-library plug-in "libzekmat.so" ------------------------------------
// Loads and initialises the plug-in from the running executable's folder.
// Status: the plug-in's own (0 ready), 9 not found or not loadable, 10 an
// entry point missing, 11 already loaded.
void matlib_initialize_(int32_t& status);
// The same search from another folder (ending in "/" or not).
void matlib_initialize_from_(std::string_view folder, int32_t& status);
// Releases and unloads the plug-in: status 1 or what the plug-in's release
// sets; 11 when nothing is loaded.
void matlib_uninitialize_(int32_t& status);
// The keyword text of the named material (the name's first name_length
// characters, handed on NUL-terminated): text_size in the buffer size, out
// the bytes written; status 1 when no plug-in is loaded.
void matlib_command_(const char* name, int32_t name_length, int32_t material_id, int32_t& id_offset,
                     int32_t& text_size, char* text, int32_t& conceal, int32_t& unit_system,
                     int32_t& status);
// Forwards to the plug-in's matlib_get_unit_system (status 1 when unresolved).
void matlib_get_unit_system_(int32_t& status);
// The text of a status code into text (blank-padded), its length into length.
void matlib_get_error_message_(int32_t code, int32_t& length, std::span<char> text);

// ---- User materials (material stage) ------------------------------------------
// While the library's declaration routine runs: the history count it has set
// so far for material type `type` (10-19); else 0.
int32_t mat_user_declared_count_(int32_t type);
// Stress update of one point by the user library's entry point `name`; the
// strain, increment, F and umat records come back as the routine leaves them.
void mat_user_calc_(const char* name, double* strain, double* deps, double* stress, double* fmat,
                    double* umat, int32_t& counter,
                    int32_t& status_changed, double* hist, const double* cmat, double* results,
                    int32_t element, int32_t point, int32_t element_class, double dt, double time);
// Start-up of one point by the user library's entry point `name`.
void mat_user_init_(const char* name, double* hist, const double* cmat, double* stress,
                    const double* strain, double* stiffness, const double* node_coord,
                    int32_t element, int32_t point, int32_t element_class);
// Stress update and start-up of the n elements of a part run by Python user
// material `function` (1-5, types 15-19), the arrays at the run's first
// element; the records come back as the script leaves them.
void python_engine_mat_user_(int32_t function, double* strain, double* deps, double* stress,
                             double* fmat, double* umat, int32_t* fail, double* hist,
                             const double* cmat, double* stiffness, int32_t nsv, int32_t n,
                             int32_t nip, int32_t element_class, double dt, double time);
void python_engine_mat_user_init_(int32_t function, double* hist, const double* cmat, int32_t nsv,
                                  int32_t n, int32_t nip, int32_t element_class);
