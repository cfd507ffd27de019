// The expression language: tokenizer, compiler of function slots, the
// positional evaluation machine and the text readers it uses.
//
// An expression of the deck is compiled once into a function slot of the
// model database (100 typed positions in ip_function_type/_ival/_rval, up to
// 100 operation records of ten integers in ip_function_oper, the record count
// in ip_function_length) and evaluated as often as needed with
// function_evaluate_. Slot s (1-based) owns positions 100(s-1)+1 .. 100s and
// record words 1000(s-1)+1 .. 1000s. Slot 1 is the scratch slot of card
// fields, parameters and conditions; the slot of a *FUNCTION is its curve
// record number.
//
// Callers pass the arguments of an expression by writing the named
// quantities into expression_variable(k) (code 3000 + k) before they call
// the evaluator. Every fault is a numbered message in the caller's message
// context and ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>

#include "globals.h"

// ---- Sizes of a function slot ----------------------------------------------------
inline constexpr int kSlotPositions = 100;  // tokens / positions per slot
inline constexpr int kOperationWords = 10;  // words of one operation record
inline constexpr int kSlotRecords = 100;    // operation records per slot
inline constexpr int kSlotOperationWords = kSlotRecords * kOperationWords;
inline constexpr int kMaxArguments = 20;          // values of one argument list
inline constexpr int kExpressionTextWidth = 160;  // longest expression text
inline constexpr int kParameterNameWidth = 40;    // characters of a parameter name
inline constexpr int kParameterValueSlots = 20;   // values per parameter
inline constexpr int kStateArgumentFlags = 10;    // flags returned by the compiler
inline constexpr int kIdOffsetCount = 5;          // node, element, part, material, other
inline constexpr int32_t kScratchFunctionSlot = 1;

// Value of a table cell that holds text: a lookup that meets it ends the
// evaluation with this value in result(1).
inline constexpr double kTextCellMarker = -789987.0;

// ---- Words of iglobal_ kept by the expression layer --------------------------------
inline constexpr int kResultCount = 2940;           // values returned by the last evaluation
inline constexpr int kResultRows = 2941;            // rows of those values (separators + 1)
inline constexpr int kReferencedCurveId = 2942;     // curve ID met by crv/fcn, -ID by fld
inline constexpr int kEvaluatedFunction = 2943;     // slot being evaluated
inline constexpr int kCompiledValueCount = 2944;    // values the last compiled slot yields
inline constexpr int kPythonReferenceCount = 2945;  // entries of ip_script_python
inline constexpr int kNodeParticleLoadMode = 2946;  // set by mine_dry: keep particle loads per node
inline constexpr int kElementDamageNeeded = 2947;   // set by dmg_es, dmgp
inline constexpr int kRepeatCycleFirst = 2950;  // 2950..2955: cycle of ~repeat depth 1..6 (r1..r6)
inline constexpr int kQuoteBlanking = 2956;     // 1 while TABLE rows are compiled: quotes blanked
// Aliases of words the start-up owns.
inline constexpr int kModelBuildPhase = kInputPhase;       // -1 reading, 1 building, 0 running
inline constexpr int kPartDataReady = kExpressionContext;  // -1 until the model build sets 0
inline constexpr int kRandomStarted = kRandomSeedWord;     // 1 once the generator is seeded

// ---- Expression variables and the evaluator's words, per thread -------------------
// Variable k (code 3000 + k, k = 1..900). X1..X19 and D1..D19 (codes
// 3901..3939) share the storage of variables 309..347. The words
// kResultCount..kCompiledValueCount are what an evaluation reports back.
//
// Every thread evaluates with its own cells, so that a caller's arguments are
// never overwritten by another thread's. The main thread's cells are rglobal_
// words 3001..3900 and iglobal_ words 2940..2944 (they travel in the restart
// dump). A thread that evaluates while the main thread does (the contact
// worker) installs cells of its own with ExpressionCellsScope, taken as a
// copy of the main thread's when the thread starts. A thread that installs
// none (the material threads of the main thread's parallel loops) shares the
// main thread's cells; load_function_ serialises those.
inline constexpr int kExpressionVariableCount = 900;
inline constexpr int kExpressionVariableBase = 3000;
inline constexpr int kDesignValueBase = 308;
inline constexpr int kEvaluatorWordFirst = kResultCount;
inline constexpr int kEvaluatorWordCount = kCompiledValueCount - kResultCount + 1;

// The cells of one thread: variable k at variable[k] (entry 0 unused) and
// word w at word[w - kEvaluatorWordFirst].
struct ExpressionCells {
  std::array<double, kExpressionVariableCount + 1> variable{};
  std::array<int32_t, kEvaluatorWordCount> word{};
  // The time the thread evaluates at (the main thread's is the current-time word).
  double clock = 0.0;
};

namespace expr_cells {
// The calling thread's cells (no dynamic initialisation: plain TLS loads).
extern thread_local constinit double* t_variable;
extern thread_local constinit int32_t* t_word;
extern thread_local constinit double* t_clock;
}  // namespace expr_cells

inline double& expression_variable(int k) {
  return expr_cells::t_variable[k];
}
// Word w (kResultCount..kCompiledValueCount) of the calling thread.
inline int32_t& evaluator_word(int w) {
  return expr_cells::t_word[w - kEvaluatorWordFirst];
}

// The time the calling thread's functions are evaluated at: the current-time
// word on the main thread, the time the worker started at on the worker, so
// that the main thread's evaluations at other times never reach the worker.
inline double expression_clock() {
  return *expr_cells::t_clock;
}

// Copies the calling thread's cells into `cells`.
void copy_expression_cells_(ExpressionCells& cells);

// While it lives, the calling thread evaluates with `cells`; the thread's
// previous cells come back when it ends.
class ExpressionCellsScope {
 public:
  explicit ExpressionCellsScope(ExpressionCells& cells);
  ~ExpressionCellsScope();
  ExpressionCellsScope(const ExpressionCellsScope&) = delete;
  ExpressionCellsScope& operator=(const ExpressionCellsScope&) = delete;

 private:
  double* outer_variable_;
  int32_t* outer_word_;
  double* outer_clock_;
};

// Slots of the named quantities that callers set.
inline constexpr int kVarElement = 101;   // 101..103: element, class, integration point
inline constexpr int kVarPressure = 151;  // p, pres
inline constexpr int kVarX = 152;
inline constexpr int kVarY = 153;
inline constexpr int kVarZ = 154;
inline constexpr int kVarVx = 155;             // 155..157: vx, vy, vz
inline constexpr int kVarXnorm = 159;          // 159..161: xnorm, ynorm, znorm
inline constexpr int kVarPlasticStrain = 162;  // epsp
inline constexpr int kVarYieldStress = 163;    // sigy0
inline constexpr int kVarTime = 165;           // t
inline constexpr int kVarDistance = 167;       // dist
inline constexpr int kVarTemperature = 168;    // T
inline constexpr int kVarStrainRate = 170;     // rate
inline constexpr int kVarDamage = 171;         // dmg
inline constexpr int kVarFieldBase = 200;      // field f at 200 + f
inline constexpr int kVarHistoryBase = 220;    // history value k at 220 + k

// ---- Compilation ---------------------------------------------------------------------

// Tokenizer. Splits columns start..end (1-based) of the text into at most 100
// tokens (codes, integer values, real values, follow flags: 1 for a %name
// directly followed by "("). level receives the context level 0..3,
// state_flags (ten, cleared by the caller) flag 1 epsp/epsc, 2 rate, 3 T.
// static_curves: crv/fcn do not raise the level. id_offsets: node, element,
// part, material and other ID offset; with apply_id_offsets 1 the IDs after
// the ID-taking names are rewritten in the text by their offset. codes and
// follow flags are cleared here, integer and real values by the caller.
void parse_logical_expression_(int32_t start, int32_t end, std::span<int32_t> codes,
                               std::span<int32_t> ivals, std::span<double> rvals,
                               std::span<int32_t> follow, int32_t& count, std::span<char> text,
                               int32_t& level, std::span<int32_t> state_flags,
                               int32_t static_curves, std::span<const int32_t> id_offsets,
                               int32_t apply_id_offsets);

// Compiles columns start..end of the text into function slot `slot` (created
// when the slot arrays are too short). level: 0 constant, 1 time only, 2
// model state, 3 field; state_flags as the tokenizer's, cleared (and a level
// 2 raised to 3) when a state argument is used with model context.
// transform: include transformation whose ID offsets apply (0 none).
void init_function_stack_(int32_t slot, std::span<char> text, int32_t start, int32_t end,
                          int32_t& level, std::span<int32_t> state_flags, int32_t static_curves,
                          int32_t transform, int32_t apply_id_offsets);

// Operation compiler. types and values are the compile-time copy of the
// positions (rewritten here); follow: 1 for a parameter followed by a
// bracket, 2 for a position whose value is only known at evaluation time.
// Writes the records into oper (1000 words) and their number into length
// and record_count; sets kCompiledValueCount.
void init_function_stack_2_(std::span<double> values, std::span<int32_t> types,
                            std::span<const int32_t> follow, std::span<int32_t> oper,
                            int32_t& length, int32_t& record_count, int32_t positions,
                            std::span<const int32_t> id_offsets);

// Appends one operation record (f6..f10 zero for the short form) when
// write_flag is not 0.
void store_operation_(int32_t f1, int32_t f2, int32_t f3, int32_t code, std::span<int32_t> oper,
                      int32_t& record_count, int32_t write_flag, int32_t f5);
void store_operation_long_(int32_t f1, int32_t f2, int32_t f3, int32_t f6, int32_t f7, int32_t f8,
                           int32_t f9, int32_t f10, int32_t code, std::span<int32_t> oper,
                           int32_t& record_count, int32_t write_flag, int32_t f5);

// Extent of one operand from position start towards limit (backwards when
// limit < start) in a 100-entry type list (1-based positions): first and last
// value position (first 1000 when none) and the value count. Returns the
// bracket depth at the stop.
int32_t parser_get_index_(std::span<const int32_t> types, int32_t start, int32_t limit,
                          int32_t& first, int32_t& last, int32_t& count);

// Layout of a matrix product of operands with left and right value counts:
// size_code receives the number of result positions (0 for an unsupported
// pair), layout (100 entries) the type codes of those positions.
void parser_matmul_msize_(int32_t left, int32_t right, int32_t& size_code,
                          std::span<int32_t> layout);

// 1 when any operation record of the slot has one of the codes, else 0.
int32_t forbidden_operation_(int32_t slot, int32_t n, std::span<const int32_t> codes);

// Refuses functions that reach themselves through crv/fcn calls of other
// functions (message 275 against the first function of the cycle). Called
// once the functions of the curve store are compiled; a direct reference of
// a function to itself reads its previous value and is allowed.
void check_function_references_();

// ---- Evaluation ----------------------------------------------------------------------

// Evaluates slot id. result receives the value(s); list_mode 1 writes the
// integers of a list (ranges a..b expanded) or the truth of a logical
// expression as 32-bit integers into the same storage. aux non-zero makes
// the surface queries skip their work. cache_mode 0 lets the per-time cache
// of a function record answer and updates it (and integrates), 2 evaluates
// plainly, other values update without a cache answer. count > 1: values
// expected from a Python call. Sets kResultCount and kResultRows.
void function_evaluate_(int32_t id, std::span<double> result, int32_t list_mode, int32_t aux,
                        int32_t cache_mode, int32_t count);

// Truth (1 or 0) of a list of n codes and values in which every arithmetic
// has been done: comparisons (902..908) and && / || (900, 901) with brackets.
int32_t if_clause_(std::span<const int32_t> codes, std::span<const double> values, int32_t n);

// ---- Text readers --------------------------------------------------------------------

// Reads the real number that starts at `column` (1-based) up to end_column
// and leaves `column` on its last character. error_flag 1 (nothing read) for
// two separate dots or two exponent letters; an unreadable number stops the
// run with message 49.
void read_real_from_string_(std::string_view text, int32_t& column, int32_t end_column,
                            double& value, int32_t& error_flag);
// Reads the digits that start at `column` as an integer and leaves `column`
// on the last digit; no digit there stops the run with message 119.
void read_integer_from_string_(std::string_view text, int32_t& column, int32_t end_column,
                               int32_t& value);
// Reads the parameter name after the "%" at `column` (letters, digits, "_",
// at most 40) and finds it in the current scope and then in each enclosing
// one. `column` is left on the name's last character; index is 0 when no
// scope holds the name, which with mode 1 stops the run with message 49.
void get_variable_id_(std::string_view text, int32_t& column, int32_t end_column, int32_t& index,
                      int32_t mode);
// Index of the first parameter of the store whose scope is `scope` and whose
// 40 name codes equal `name`; 0 when none.
int32_t get_variable_id_b_(std::span<const int32_t> name, int32_t scope);
// Rewrites the number in columns first..last of the text as the nearest
// integer to value + offset, right-aligned, widening the field (the text up
// to end_column moves right) when the new number needs more columns; the
// widening is added to shift. A non-blank character pushed beyond end_column
// stops the run with message 49.
void adjust_string_offset_(std::span<char> text, int32_t end_column, int32_t first, int32_t last,
                           int32_t& shift, double value, double offset);

// ---- Parameter and curve services used by the evaluator --------------------------------

// Value 1 of the global parameter (scope 0) whose name follows column `first`
// of the text; marks it used. A missing name stops the run for mode 1
// ("Undefined parameter in expression") and 2 ("Undefined parameter"); other
// modes give 0.
void get_variable_value_(std::string_view text, int32_t first, double& value, int32_t mode);
// Seeds the random generator of the expression built-in rnd (0: from the
// clock, written back) and defines the parameter "seed".
void set_random_generator_seed_(int32_t& seed);
// The run's uniform random numbers in [0, 1), single and double precision,
// from the one sequence of the expression built-in rnd.
float uniform_random_float_();
double uniform_random_double_();
// The sequence's state (the engine and whether it has been started): a
// routine that draws and then puts the state back leaves every later draw of
// the run as it would have been without it.
struct RandomGeneratorState {
  std::mt19937 engine;
  int32_t started = 0;
};
RandomGeneratorState random_generator_state();
void restore_random_generator_state(const RandomGeneratorState& state);
// Record number of curve or function ID; 0 when missing, or message 10 in
// the context of keyword id `keyword` when that is not 0.
int32_t curve_u2i_(int32_t id, int32_t keyword);
// Table lookups of the "table" and "table_fcn" built-ins (arguments as the
// built-ins take them); result(1) is the value, kTextCellMarker for text.
void get_table_value_(std::span<const double> arguments, std::span<double> result);
void get_table_fcn_value_(std::span<const double> arguments, std::span<double> result);
// Map lookup of the "map" built-in: map ID and three normalised coordinates.
void get_map_value_(std::span<const double> arguments, std::span<double> result, int32_t mode);
