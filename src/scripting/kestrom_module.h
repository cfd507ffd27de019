// The built-in module "kestrom" that every script module may import: model
// lookups (curves, tables, paths, parameters), files of the output folder,
// the exchange records of Python user materials and the stream type that
// captures the interpreter's error output.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace emb {

// Exchange record of a Python user material's init_mat_user and mat_user
// calls; absent arrays are null.
struct MatUserData {
  int32_t* fail = nullptr;
  double* strain = nullptr;
  double* dstrain = nullptr;
  double* stress = nullptr;
  double* fmat = nullptr;
  double* umat = nullptr;
  double* history = nullptr;
  double* props = nullptr;
  double* stiff = nullptr;
  int32_t n_history = 0;
  int32_t n_elements = 0;
  int32_t n_points = 0;
};

// Exchange record of set_mat_state_variables.
struct MatUserConfig {
  int32_t* n_history = nullptr;
  int32_t* curve_location = nullptr;
  int32_t row = 0;
};

extern MatUserData mat_user_data;
extern MatUserConfig mat_user_config;
extern std::string output_dir;

void set_output_folder(std::string_view text);
void set_data_muser(int32_t* fail, double* strain, double* dstrain, double* stress, double* fmat,
                    double* umat, double* history, double* props, double* stiff, int32_t n_history,
                    int32_t n_elements, int32_t n_points);
void reset_data_muser();
void set_data_config(int32_t* n_history, int32_t* curve_location, int32_t row);
void reset_data_config();

// Makes a capturing stream the interpreter's standard error; every text
// written to it goes to `callback`. reset_stderr puts the previous one back.
void set_stderr(std::function<void(std::string_view)> callback);
void reset_stderr();

}  // namespace emb

// Initialiser of the module, registered under "kestrom" before the
// interpreter starts.
PyMODINIT_FUNC PyInit_emb();
