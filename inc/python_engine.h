// Python functions that expressions call (module.function names) and the
// modules the deck declares for them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Appends a reference text to the run's record of script references
// ("ip_script_python", 41 characters, NUL-ended when shorter), which the
// restart reader replays in order so that every id handed out before the
// dump means the same function after it.
void python_engine_record_reference_(std::string_view name);
// python_engine_get_id_, recording the name when it was not registered yet
// (the callers that keep the id in the model: sensors, Python materials).
void python_engine_get_recorded_id_(std::string_view name, int32_t& id, int32_t& not_python);
// Registers a reference (module "." function; a NUL may end it) and sets id
// to its position from 0 in registration order: the same text always gets
// the same id. not_python becomes 1, and nothing is registered, when the
// module or the function part holds one of + - * / ^ & | = ! < > . % or
// starts with a digit. Whether the function exists is found at the call.
void python_engine_get_id_(std::string_view name, int32_t& id, int32_t& not_python);
// Adds the module named by a key: inline code stored under the key, else the
// module file the key names (the run ends when there is none). The module is
// loaded at once; a second module of the same name is dropped.
void python_engine_add_module_(std::string_view key);
// Stores inline code under a key unless code is stored under it already.
void python_code_add_(std::string_view key, std::string_view code);
// 1 when a module of that name (the key's last path component without
// ".py") has been added, else 0.
int32_t python_engine_has_module_(std::string_view module);
// Calls function `id` with count_args real arguments. count on entry: -1 no
// result wanted, 1 one value, else every value; on return the values written
// to `values`. A returned list longer than `values` ends the run. Every
// failure of the call ends the run with exit code 1.
void python_engine_run_(int32_t id, int32_t count_args, std::span<const double> args,
                        int32_t& count, std::span<double> values);
// As python_engine_run_ with n_int integer arguments before the reals.
void python_engine_execute_(int32_t id, int32_t n_int, const int32_t* ints, int32_t n_real,
                            const double* reals, int32_t& count, std::span<double> values);
// The expression compiler calls the first when it compiles a Python
// reference into an expression (the restart reader when it replays one).
// While any exists, the interpreter being the main thread's alone, every
// parallel loop of the run runs on the main thread, in the loop's order:
// python_engine_keep_main_thread_ sets the team to one thread and returns
// true then, and the contact stage runs on the main thread.
void python_engine_mark_expression_reference_();
bool python_engine_expressions_call_python_();
bool python_engine_keep_main_thread_();
// Forgets every registered function, stored code and module (a new deck).
void python_engine_reset_registry_();
