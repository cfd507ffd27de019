// Script engine and plug-in services called by the start-up and the end of
// the run.
#include "scripting_entry.h"
#include "model/build/build_placeholders.h"

// placeholder: the embedded script engine is not built yet (the model build refuses *SCRIPT_PYTHON).
void python_engine_create_(std::string_view executable_path, std::string_view output_folder) {}
// placeholder: the embedded script engine is not built yet.
void python_engine_destroy_() {}
// placeholder: no script code is collected from the deck yet.
void python_code_get_size_(int32_t& block_count, int64_t& total_size) { block_count = 0; }
// placeholder: no script code is collected from the deck yet.
void python_code_collect_(std::span<char> buffer, std::span<int32_t> positions) {}
// placeholder: the embedded script engine is not built yet; there is no code to hand back.
void python_code_restore_(const char* buffer, const int32_t* positions, int32_t block_count) {}
// placeholder: the user-material library is not loaded yet (the model build refuses *MAT_USER commands).
void mat_user_create_(std::string_view library_path) {}
// placeholder: the material-library plug-in is not built yet; it is reported as not found.
void matlib_initialize_(int32_t& status) { status = 9; }
// placeholder: the material-library plug-in is never loaded yet.
void matlib_uninitialize_(int32_t& status) {}
// placeholder: no user-material library entry point is called; the counts stay 0.
void mat_user_ssv_(std::string_view entry_point, std::span<int32_t> counts,
                   std::span<int32_t> texture, std::span<int32_t> temperature,
                   std::span<int32_t> exchange) {}
// placeholder: Python user materials are not run (the model build refuses *MAT_USER_PYTHON).
void python_engine_mat_user_config_(int32_t material, int32_t& count, std::span<int32_t> exchange,
                                    int32_t user_slot) {}
// placeholder: no Python user material is registered (the model build refuses *MAT_USER_PYTHON).
void create_mat_user_python_(std::span<int32_t> python_slots) {
  for (int32_t& s : python_slots) s = 0;
}
// placeholder: no user-material library calls yet (the model build refuses *MAT_USER_n).
void mat_user_calc_(const char*, const double*, const double*, double*, const double*,
                    const double*, int32_t&, int32_t&, double*, const double*, double*, int32_t,
                    int32_t, int32_t, double, double) {}
// placeholder: no user-material library calls yet (the model build refuses *MAT_USER_n).
void mat_user_init_(const char*, double*, const double*, double*, const double*, double*,
                    const double*, int32_t, int32_t, int32_t) {}
// placeholder: no Python user material runs yet (the model build refuses *MAT_USER_PYTHON_n).
void python_engine_mat_user_(int32_t, const double*, const double*, double*, const double*,
                             const double*, int32_t*, double*, const double*, double*, int32_t,
                             int32_t, int32_t, int32_t, double, double) {}
// placeholder: no Python user material runs yet (the model build refuses *MAT_USER_PYTHON_n).
void python_engine_mat_user_init_(int32_t, double*, const double*, int32_t, int32_t, int32_t,
                                  int32_t) {}
