// Entry points of the set, geometry and coordinate-system services and of the
// model build that the start-up, the time loop and the run-time commands call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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
// True when the model build turns the keyword's commands into model data
// (materials and equations of state are built per type).
bool keyword_built_(int32_t keyword_id);
// True when a deck may hold the keyword's commands: built, held by the
// reader itself, taken together with rebar, or the SPH model and its walls,
// which run with a formulation whose step is built (refuse_unbuilt_commands).
bool keyword_accepted_(int32_t keyword_id);
// True for a keyword name whose cards no stage reads although its keyword id
// is built (an alias with a card layout of its own): the reader notes each
// such command (note_refused_command_) and the model build refuses it by name.
// 1 for the component types whose generators are built (the others are refused).
bool component_type_built_(int32_t type);
bool keyword_name_refused_(std::string_view name);
// Notes command `ordinal` of keyword_id, read under a refused name, for the
// refusal of the model build.
void note_refused_command_(std::string_view name, int32_t keyword_id, int32_t ordinal);
// Rebuilds the derived model data after a restart dump was read.
void process_input_data_dump_();

// ---- Model build services -----------------------------------------------------------
// Copies the first `length` characters of a command's text field into title,
// left-justified; has_title is 1 when any of them is not blank. A blank field
// of 80 or more characters reads "-no title-"; a shorter one stays blank.
void set_title_(std::string_view source, std::span<char> title, int32_t& has_title, int32_t length);
// Title of command k of a keyword whose titles are stored as `width`
// characters per command, left-justified and trimmed ("-no title-" when blank).
std::string command_title_(int32_t keyword_id, int32_t k, int32_t width);
// The solver version number (the version text after its first blank),
// left-justified and blank-padded to the length of text.
void get_engine_version_(std::span<char> text);

// ---- Late build set-ups of subsystems 5 and 6 ------------------------------------------
// REMAP: maps the initial state onto the integration points.
void init_mapping_();
// PATH_PROJECT: point count K (pass 1 counts, 2 fills).
void init_path_project_(int32_t& points, int32_t pass);
// DEFINE_ELEMENT_SET: the run-time element set definitions.
void init_define_element_set_();
