// Internal codes and tables of the expression layer: token and operation
// codes, the built-in names with their levels and ID offsets, and the
// compile families of the operation codes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "expressions.h"

namespace expr {

// ---- Token and operation codes ----------------------------------------------------
inline constexpr int32_t kEmpty = 0;
inline constexpr int32_t kNegate = 5;  // operation: unary minus of one position
inline constexpr int32_t kPartRef = 6;
inline constexpr int32_t kPartSetRef = 7;
inline constexpr int32_t kGeometryRef = 9;
inline constexpr int32_t kNodeRef = 10;
inline constexpr int32_t kNodeSetRef = 11;
inline constexpr int32_t kPlus = 100;
inline constexpr int32_t kMinus = 101;
inline constexpr int32_t kTimes = 102;
inline constexpr int32_t kDivide = 103;
inline constexpr int32_t kPower = 104;
inline constexpr int32_t kRange = 105;
inline constexpr int32_t kComma = 106;
inline constexpr int32_t kTimesNegated = 107;
inline constexpr int32_t kDivideNegated = 108;
inline constexpr int32_t kSemicolon = 109;
inline constexpr int32_t kElementPick = 500;  // operation: element of a parameter
inline constexpr int32_t kAnd = 900;
inline constexpr int32_t kOr = 901;
inline constexpr int32_t kAssignEqual = 902;
inline constexpr int32_t kGreater = 903;
inline constexpr int32_t kLess = 904;
inline constexpr int32_t kNotEqual = 905;
inline constexpr int32_t kLessEqual = 906;
inline constexpr int32_t kGreaterEqual = 907;
inline constexpr int32_t kEqual = 908;
inline constexpr int32_t kCompiledOpen = 998;
inline constexpr int32_t kCompiledClose = 999;
inline constexpr int32_t kOpen = 1000;
inline constexpr int32_t kClose = 1001;
inline constexpr int32_t kPythonBase = 2000;  // 2000 + k: Python function k
inline constexpr int32_t kPythonLast = 2999;
inline constexpr int32_t kVariableFirst = 3001;
inline constexpr int32_t kVariableLast = 3900;
inline constexpr int32_t kDesignFirst = 3901;
inline constexpr int32_t kDesignLast = 3999;
inline constexpr int32_t kValueFirst = 3000;  // codes above hold a value
inline constexpr int32_t kNumber = 4000;
inline constexpr int32_t kConstant = 4001;  // compile-time copy: a value known now

// Built-in operation codes that the compiler and the evaluator name.
inline constexpr int32_t kOpSqrt = 227;
inline constexpr int32_t kOpSmoothD = 228;
inline constexpr int32_t kOpSmoothV = 229;
inline constexpr int32_t kOpSmoothA = 230;
inline constexpr int32_t kOpCurve = 235;
inline constexpr int32_t kOpFld = 243;
inline constexpr int32_t kOpVmaxCfd = 603;
inline constexpr int32_t kOpNormalize = 266;
inline constexpr int32_t kOpDot = 267;
inline constexpr int32_t kOpCross = 268;
inline constexpr int32_t kOpMatmul = 269;
inline constexpr int32_t kOpTransp = 270;
inline constexpr int32_t kOpRotmat = 271;
inline constexpr int32_t kOpInv = 272;

// Parameter element code of element k (1..20) of parameter i.
inline constexpr int32_t element_code(int32_t i, int32_t k) {
  return 4001 + 20 * (i - 1) + (k - 1);
}
inline constexpr int32_t parameter_of_code(int32_t code) {
  return (code - 4001) / 20 + 1;
}
inline constexpr int32_t value_slot_of_code(int32_t code) {
  return code - 4000;
}

inline constexpr bool is_value(int32_t code) {
  return code >= kValueFirst;
}
inline constexpr bool is_python(int32_t code) {
  return code >= kPythonBase && code <= kPythonLast;
}
inline constexpr bool is_name(int32_t code) {
  return (code >= 200 && code <= 699) || is_python(code);
}
inline constexpr bool is_separator(int32_t code) {
  return code == kComma || code == kSemicolon;
}

// ---- Built-in names (tokenizer) ----------------------------------------------------
// Index into the five ID offsets: node, element, part, material, other.
enum class IdOffset : int8_t { kNone = -1, kNode = 0, kPart = 2, kOther = 4 };

enum NameEffect : uint8_t {
  kEffectNone = 0,
  kEffectStateFlag1,       // epsp, epsc
  kEffectStateFlag2,       // rate
  kEffectStateFlag3,       // T
  kEffectParticleLoads,    // mine_dry
  kEffectElementDamage,    // dmg_es, dmgp
  kEffectMaxAcceleration,  // amax
  kEffectSectionQuery      // fxsec ... tsec
};

struct BuiltinName {
  std::string_view name;
  int32_t code;
  int8_t level;
  IdOffset offset;    // offset applied to the next number in the text
  bool static_curve;  // crv, fcn: no level with static_curves
  NameEffect effect;
};

// The names the tokenizer recognises (the 245 names, pi, r1..r6, X1..X19,
// D1..D19); pi and r1..r6 have code kNumber.
std::span<const BuiltinName> builtin_names();
// The name of exactly this text, or nullptr.
const BuiltinName* find_builtin_name(std::string_view text);
// First spelling of an operation code (for messages); "" when none.
std::string_view operation_name(int32_t code);

// ---- Compile families (operation compiler) -------------------------------------------
enum class Family : uint8_t {
  kNone,          // not a built-in operation
  kOneArgument,   // result on the argument's first value position
  kNoArgument,    // result on the name's own position
  kArgumentList,  // multi-argument call compiled with its bracket
  kSmoothing,     // smooth_d, smooth_v, smooth_a: exactly three arguments
  kVectorCall,    // normalize, dot, cross, fuser, hist, ... and Python calls
  kMatrix,        // transp, rotmat, inv
  kMatmul,
  kNotCompiled  // fld: the name stays in the list
};

struct OperationInfo {
  Family family = Family::kNone;
  IdOffset offset = IdOffset::kNone;  // include ID offset of the first argument (f5)
  bool model_query = false;           // reads the model: needs the mesh
};
OperationInfo operation_info(int32_t code);

// ---- Shared helpers ------------------------------------------------------------------
// Reports message `message` and ends the run, with `text` echoed (caret under
// `column`) when it is not empty. The message names the *FUNCTION being
// evaluated, else the caller's command (a *FUNCTION when the caller set none).
[[noreturn]] void fail(int32_t message, std::string_view text = {}, int32_t column = 1);

// The *FUNCTION record this thread evaluates (0: none), for messages.
extern thread_local int32_t t_function_record;

// Messages of an evaluation echo the line the slot was compiled from with the
// caret under the token that failed. The tokenizer notes the column of each
// token it pushes; the compiler keeps the line and the column of each slot
// position.
extern thread_local std::array<int32_t, kSlotPositions> t_token_columns;
void remember_slot_source(int32_t slot, std::string_view text,
                          std::span<const int32_t, kSlotPositions> columns);

// The slot and operation record this thread evaluates (slot 0: none); fail()
// then points at the operator or name of that record, or at `position`.
struct EvaluationPoint {
  int32_t slot = 0;
  const int32_t* const* record = nullptr;  // the evaluator's pointer to the running record
  int32_t position = 0;  // a position of the slot to point at instead (0: the record's)
};
extern thread_local EvaluationPoint t_evaluation;

// The line being compiled and the column its expression starts at: fail()
// then echoes the whole line, the caret under the column given (a text that
// is the start of the line), under the named token (another text), or under
// the start of the expression.
struct CompilePoint {
  std::string_view line;
  int32_t start = 0;
};
extern thread_local CompilePoint t_compile;

// Stops with `message` pointing at position p of the slot being evaluated.
[[noreturn]] void fail_at_position(int32_t message, int32_t position);

// The degree divisor of the plain trigonometric built-ins.
inline constexpr double kDegree = 57.295780181884766;

}  // namespace expr
