// The run-time command file "kestrom_interact.txt": one new line per cycle,
// each line tokenized whole before anything of it is executed, and every
// executed line recorded in "kestrom_interact.log".
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "materials_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "steering.h"
#include "text.h"
#include "units.h"

namespace {

constexpr size_t kLineWidth = 160;
constexpr size_t kLogLineWidth = 160;

struct Keyword {
  std::string_view text;
  int32_t code;
};
constexpr Keyword kKeywords[] = {
    {"time", kTokenTime},
    {"set", kTokenSet},
    {"delete", kTokenDelete},
    {"add", kTokenAdd},
    {"activate", kTokenActivate},
    {"deactivate", kTokenDeactivate},
    {"ALL", kTokenAll},
    {"PS", kTokenPartSet},
    {"P", kTokenPart},
    {"E", kTokenElement},
    {"N", kTokenNode},
    {"DP", kTokenDiscreteParticles},
    {"dt_zek", kTokenResultInterval},
    {"dt_out", kTokenAsciiInterval},
    {"vcap_node", kTokenNodeVelocityCap},
    {"vcap_sph", kTokenSphVelocityCap},
    {"vcap_soil", kTokenSoilVelocityCap},
    {"vcap_gas", kTokenGasVelocityCap},
    {"term", kTokenTermination},
    {"sf_dt", kTokenStepScale},
    {"dt_min", kTokenMinimumStep},
    {"dt_max", kTokenMaximumStep},
    {"ms_max", kTokenMassScalingLimit},
    {"petrify", kTokenPetrify},
    {"dt_fcut", kTokenCutoffStep},
};

// How a "set" key checks its value before the global real is written.
enum class Check { kNotNegative, kPositive, kAny };
struct SetKey {
  int32_t code;
  int word;
  Check check;
  int32_t message;
};
constexpr SetKey kSetKeys[] = {
    {kTokenResultInterval, kResultInterval, Check::kNotNegative, kMsgNegativeOutputInterval},
    {kTokenAsciiInterval, kAsciiInterval, Check::kNotNegative, kMsgNegativeOutputInterval},
    {kTokenNodeVelocityCap, kNodeVelocityCap, Check::kNotNegative, kMsgInvalidValue},
    {kTokenSphVelocityCap, kParticleVelocityCap, Check::kNotNegative, kMsgInvalidValue},
    {kTokenSoilVelocityCap, kParticleVelocityCap, Check::kNotNegative, kMsgInvalidValue},
    {kTokenGasVelocityCap, kGasParticleVelocityCap, Check::kNotNegative, kMsgInvalidValue},
    {kTokenTermination, kTerminationTime, Check::kAny, kMsgInvalidValue},
    {kTokenStepScale, kTimeStepScaleFactor, Check::kPositive, kMsgNegativeTimeStepScaleFactor},
    {kTokenMinimumStep, kTimeStepMin, Check::kNotNegative, kMsgNegativeMassScalingTimeStep},
    {kTokenMaximumStep, kTimeStepMax, Check::kPositive, kMsgNegativeMaximumTimeStepSize},
    {kTokenMassScalingLimit, kMassScalingLimit, Check::kPositive, kMsgInvalidValue},
};

// One token of a line; the end of the line (or a bad token) is an end slot
// with code 0 and value 0.
struct Token {
  int32_t code = kTokenNumber;
  double value = 0.0;
  bool end = false;
  bool number() const { return code == kTokenNumber && !end; }
};

// ---- Files ----------------------------------------------------------------------------

// The log is a unit: a failed write reports the fault and ends the run.
constexpr int kUnitInteractLog = 316;

void write_log(std::string_view line) {
  if (!unit_is_open(kUnitInteractLog)) return;
  unit_write_line(kUnitInteractLog, line);
  unit_flush(kUnitInteractLog);
}

// ---- Parsing ------------------------------------------------------------------------

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == '\t';
}

bool read_real(std::string text, double& value) {
  for (char& c : text)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno != ERANGE;
}

// The tokens of the whole line, closed by an end slot.
std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  int32_t position = 1;
  while (true) {
    Token t;
    int32_t error = 0;
    interact_parse_(line, position, static_cast<int32_t>(kLineWidth), t.code, t.value, error);
    if (error != 0) {
      tokens.push_back(Token{kTokenNumber, 0.0, true});
      return tokens;
    }
    tokens.push_back(t);
  }
}

// Slot i of the token list; slots before the line start are empty numbers.
Token slot_at(const std::vector<Token>& tokens, int64_t i) {
  return i < 0 ? Token{} : tokens[static_cast<size_t>(i)];
}

// ---- Commands --------------------------------------------------------------------------

int32_t nearest(double v) {
  return static_cast<int32_t>(std::lround(v));
}

void ignored(int32_t message, int32_t line_number, std::string_view detail = {}) {
  const std::string text =
      "Run-time command ignored (line " + std::to_string(line_number) +
      " of kestrom_interact.txt):" + std::string(keyword_message_text_(message)) +
      std::string(detail);
  list_write(kUnitScreen, text);
  if (ig(kLogFilesFlag) == 1) list_write(kUnitInfo, text);
  write_log("# " + text);
}

constexpr std::string_view kNotFinite = " (not a finite number)";

bool acceptable(double value, Check check) {
  if (!std::isfinite(value)) return false;
  if (check == Check::kNotNegative) return value >= 0.0;
  if (check == Check::kPositive) return value > 0.0;
  return true;
}

// Erodes every solid element whose part user ID passes the test.
template <class PartTest>
void erode_parts(PartTest test) {
  for (int32_t c = 1; c <= 9; ++c)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + c - 1); ++e)
      if (test(db_at(slot::ip_part_i2u, db_at(class_arrays(c).pid, e))))
        erode_element_(e, c, kErosionProgrammedDeactivation);
}

void delete_element(double id) {
  if (!(id >= 1.0) || id > ig(kLargestElementId)) return;
  const int64_t n = nearest(id);
  const int32_t index = db_at(slot::ip_element_u2i, 3 * n - 2);
  const int32_t cls = db_at(slot::ip_element_u2i, 3 * n);
  if (index >= 1 && cls >= 1 && cls <= 9)
    erode_element_(index, cls, kErosionProgrammedDeactivation);
}

void delete_part_set(int32_t set_id) {
  std::vector<int32_t> parts(static_cast<size_t>(std::max(ig(kPartCount), 0)));
  int32_t count = 0;
  mark_parts_in_set_(parts, count, set_id, 0);
  parts.resize(static_cast<size_t>(std::clamp(count, 0, static_cast<int32_t>(parts.size()))));
  erode_parts(
      [&](int32_t pid) { return std::find(parts.begin(), parts.end(), pid) != parts.end(); });
}

void delete_particles(int32_t id) {
  for (int64_t s = 0; s < ig(kParticleSubdomainCount); ++s) {
    if (db_at(slot::ip_pdomain_isub, 100 * s + 7) != id) continue;
    for (int64_t p = db_at(slot::ip_pdomain_isub, 100 * s + 5);
         p <= db_at(slot::ip_pdomain_isub, 100 * s + 6); ++p)
      db_at(slot::ip_pdomain_leak, p) = 1;
  }
}

void set_petrify_state(int32_t id, int32_t state) {
  for (int64_t p = 0; p < ig(kPetrifyCount); ++p)
    if (db_at(slot::ip_petrify_idata, 100 * p + 1) == id)
      db_at(slot::ip_petrify_idata, 100 * p + 9) = state;
}

void set_cutoff_step(int32_t id, double step) {
  for (int64_t f = 0; f < ig(kFrequencyCutoffCount); ++f)
    if (db_at(slot::ip_freq_cut_idata, 100 * f + 1) == id)
      db_at(slot::ip_freq_cut_rdata, 100 * f + 3) = step;
}

void set_command(const Token& key, const Token& value, const Token& extra, int32_t line) {
  if (key.code == kTokenCutoffStep) {
    if (value.number() && extra.number() && !std::isfinite(extra.value))
      return ignored(kMsgInvalidValue, line, kNotFinite);
    if (!value.number() || !extra.number() || !acceptable(extra.value, Check::kNotNegative))
      return ignored(kMsgInvalidValue, line);
    return set_cutoff_step(nearest(value.value), extra.value);
  }
  for (const SetKey& k : kSetKeys) {
    if (k.code != key.code) continue;
    // A NaN or infinite value is no sign error: it has its own message.
    if (value.number() && !std::isfinite(value.value))
      return ignored(kMsgInvalidValue, line, kNotFinite);
    if (!value.number() || !acceptable(value.value, k.check)) return ignored(k.message, line);
    rg(k.word) = value.value;
    return;
  }
}

void delete_command(const Token& key, const Token& value) {
  if (key.code == kTokenAll) return erode_parts([](int32_t) { return true; });
  if (!value.number()) return;
  const int32_t id = nearest(value.value);
  switch (key.code) {
    case kTokenPart:
      return erode_parts([id](int32_t pid) { return pid == id; });
    case kTokenPartSet:
      return delete_part_set(id);
    case kTokenElement:
      return delete_element(value.value);
    case kTokenDiscreteParticles:
      return delete_particles(id);
    default:
      return;
  }
}

// The command whose command word stands at slot i - 3.
void execute(const std::vector<Token>& tokens, int64_t i, int32_t line) {
  const Token command = slot_at(tokens, i - 3);
  if (command.end) return;
  const Token key = slot_at(tokens, i - 2), value = slot_at(tokens, i - 1);
  const Token extra = slot_at(tokens, i);
  switch (command.code) {
    case kTokenSet:
      return set_command(key, value, extra, line);
    case kTokenDelete:
      return delete_command(key, value);
    case kTokenActivate:
    case kTokenDeactivate:
      if (key.code == kTokenPetrify && value.number())
        set_petrify_state(nearest(value.value), command.code == kTokenActivate ? 1 : -1);
      return;
    default:
      return;
  }
}

// One cycle: the next line of the file, when there is one and it is due.
void interact_1_() {
  std::ifstream in(file_name_slot(kSlotInteract));
  if (!in) return;
  int32_t& counter = ig(kExecutedLineCounter);
  if (counter == -1) {
    unit_open(kUnitInteractLog, file_name_slot(kSlotInteractLog), UnitMode::kAppend);
    write_log(std::string(40, '-'));
    counter = 0;
  }
  std::string line;
  for (int32_t k = 0; k < counter; ++k)
    if (!std::getline(in, line)) return;
  if (!std::getline(in, line)) return;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line.resize(std::min(line.size(), kLineWidth));

  // The whole line is read before anything of it acts: a line that is not due
  // does nothing and is read again in the next cycle.
  const std::vector<Token> tokens = tokenize(line);
  bool time_given = false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i - 1].code != kTokenTime || tokens[i - 1].end) continue;
    if (tokens[i].value > rg(kCurrentTime)) return;
    time_given = true;
  }
  counter += 1;
  for (size_t i = 0; i < tokens.size(); ++i) execute(tokens, static_cast<int64_t>(i), counter);

  if (time_given) {
    write_log(std::string(trim_right_blanks(line)));
  } else {
    const std::string time = std::string(left_adjusted(list_directed({rg(kCurrentTime)})));
    const size_t first = line.find_first_not_of(' ');
    std::string logged =
        "time, " + time + ", " + (first == std::string::npos ? std::string() : line.substr(first));
    logged.resize(std::min(logged.size(), kLogLineWidth));
    write_log(std::string(trim_right_blanks(logged)));
  }
}

}  // namespace

void interact_parse_(std::string_view line, int32_t& position, int32_t length, int32_t& code,
                     double& value, int32_t& error) {
  const size_t end = std::min(line.size(), static_cast<size_t>(std::max(length, 0)));
  size_t p = static_cast<size_t>(std::max(position, 1)) - 1;
  while (p < end && is_separator(line[p])) ++p;
  error = 0;
  code = kTokenNumber;
  value = 0.0;
  if (p >= end) {
    error = 1;
    position = static_cast<int32_t>(p + 1);
    return;
  }
  size_t q = p;
  while (q < end && !is_separator(line[q])) ++q;
  const std::string_view token = line.substr(p, q - p);
  position = static_cast<int32_t>(q + 1);
  for (const Keyword& k : kKeywords)
    if (k.text == token) {
      code = k.code;
      return;
    }
  if (!read_real(std::string(token), value)) {
    value = 0.0;
    error = 1;
  }
}

void interact_() {
  timer_start_(kClockOutput);
  interact_1_();
  timer_stop_(kClockOutput);
}

void close_interact_log_() {
  unit_close(kUnitInteractLog);
}
