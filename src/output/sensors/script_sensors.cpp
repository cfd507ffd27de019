// Script sensors ("OUTPUT_SENSOR_EXTENDED"): a script module named by the
// command's title keeps a state vector per point sensor of a range; "init"
// gives the first states at the model build, "update" the new ones in every
// cycle, and the states are appended to a history file at output times.
#include "output/sensors/script_sensors.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "curves.h"
#include "database.h"
#include "deck_reader.h"
#include "element_state.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_tables.h"
#include "output/sensors/sensor_records.h"
#include "output_entry.h"
#include "python_engine.h"
#include "output/histories/row_fields.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace script_sensors {
namespace {

constexpr int32_t kw = kKeywordOutputSensorExtended;
constexpr int kStream = 144;
// Commands, sensors and words all count from 1: word 3 of record 2 is at 100 * 1 + 3 = 103. A word
// above 100 would land in the next record.
constexpr int64_t kWords = 100;  // words per command and per sensor
constexpr int64_t kNameWidth = 80;
constexpr size_t kTitleWidth = 160;
constexpr size_t kStateNameWidth = 40;
constexpr size_t kSensorTitleWidth = 60;

Engine default_engine() {
  Engine e;
  e.has_module = [](std::string_view module) { return python_engine_has_module_(module) != 0; };
  e.get_id = python_engine_get_recorded_id_;
  e.run = [](int32_t id, std::span<const double> arguments, int32_t& count,
             std::span<double> results) {
    python_engine_run_(id, static_cast<int32_t>(arguments.size()), arguments, count, results);
  };
  return e;
}

Engine& engine() {
  // Built on first use and then shared by all calls; set_engine and reset_engine replace it
  // through the returned reference.
  static Engine e = default_engine();
  return e;
}

int32_t& record_int(int32_t k, int64_t w) {
  return db_at(slot::ip_senext_iglob, kWords * (k - 1) + w);
}
double& record_real(int32_t k, int64_t w) {
  return db_at(slot::ip_senext_rglob, kWords * (k - 1) + w);
}
int32_t& sensor_int(int32_t s, int64_t w) {
  return db_at(slot::ip_senext_idata, kWords * (s - 1) + w);
}
double& sensor_state(int32_t s, int64_t w) {
  return db_at(slot::ip_senext_rdata, kWords * (s - 1) + w);
}

// Stops the build with the command named and a text.
[[noreturn]] void refuse(int32_t k, const std::string& text) {
  // The command and its place in the input go out first, because stop_build does not return.
  for (int unit : {kUnitScreen, kUnitInfo})
    list_write(unit, std::string("Error in command *OUTPUT_SENSOR_EXTENDED"));
  write_file_and_line_(kw, k);
  stop_build(text);
}

// One command as the keyword store holds it.
struct Command {
  std::string title;  // trimmed
  int32_t id = 0, first = 0, last = 0;
  // A 0 marks an unused place; the init routine skips it.
  std::array<int32_t, 5> functions{};
  double interval = 0.0;
  std::vector<std::string> state_names;
};

// Walks the integer, real and character lists of the keyword in step, over
// the end marks behind every command.
std::vector<Command> read_commands() {
  const int32_t commands = keyword_command_count(kw);
  std::vector<Command> out;
  const slot::I si = db_sub(slot::ip_ikey, kw);
  const slot::R sr = db_sub(slot::ip_rkey, kw);
  const slot::C sc = db_sub(slot::ip_ckey, kw);
  // One cursor per list, all counting from 1. They have to pass the same commands together: if one
  // misses an end mark, every later command is read from the wrong place.
  int64_t i = 1, r = 1, c = 1;
  // Each call moves the character cursor on, so the order of the calls is the order of the fields.
  // A command with two state names takes 160 + 2 * 40 + 1 = 241 characters, the last being the end
  // mark.
  auto text = [&](size_t width) {
    std::string s(width, ' ');
    for (size_t j = 0; j < width; ++j) s[j] = db_at(sc, c + static_cast<int64_t>(j));
    c += static_cast<int64_t>(width);
    return s;
  };
  for (int32_t k = 1; k <= commands; ++k) {
    Command cmd;
    cmd.title = std::string(trim_blanks(text(kTitleWidth)));
    cmd.id = db_at(si, i);
    cmd.first = db_at(si, i + 1);
    cmd.last = db_at(si, i + 2);
    for (int j = 0; j < 5; ++j) cmd.functions[j] = db_at(si, i + 3 + j);
    // Eight integers are used: ID, first and last sensor, five functions. Anything more before the
    // end mark is skipped.
    i += 8;
    while (db_at(si, i) != kListEndInteger) ++i;
    ++i;
    cmd.interval = db_at(sr, r);
    ++r;
    while (db_at(sr, r) != kListEndReal) ++r;
    ++r;
    while (db_at(sc, c) != kListEndCharacter) cmd.state_names.push_back(text(kStateNameWidth));
    ++c;
    out.push_back(std::move(cmd));
  }
  return out;
}

// The history file of a command: title, "_", the ID, ".out", in the working
// folder; a "/" in the title becomes "_" so the file stays there.
std::string history_name(const Command& c) {
  // Title "a/b" with ID 7 gives "a_b_7.out". The ID keeps commands that share a module in separate
  // files.
  std::string name = c.title;
  for (char& ch : name)
    if (ch == '/' || ch == '\\') ch = '_';
  return name + "_" + std::string(trim_blanks(fort_i(c.id, 10))) + ".out";
}

int32_t entry_point(int32_t k, const std::string& name) {
  int32_t id = 0, refused = 0;
  // The engine gets the name with a terminating null character as part of its length.
  std::string terminated = name;
  terminated.push_back('\0');
  engine().get_id(terminated, id, refused);
  if (refused != 0) refuse(k, "The script module \"" + name + "\" cannot be called");
  return id;
}

void open_history(int32_t k, const std::string& name, UnitMode mode) {
  if (unit_open(kStream, name, mode)) return;
  list_write(kUnitScreen, "ASCII result file:", name);
  error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  stop_code_(1);
}

void write_header(const Command& c) {
  write_unit_system_out_(kStream);
  for (int32_t id = c.first; id <= c.last; ++id) {
    // The title pool is addressed by the internal index, and its width is sensors::kTitleWidth,
    // not the kTitleWidth of this namespace, which is the command title's.
    const int32_t s = sensor_u2i_(id);
    std::array<char, kLongTitleWidth> title{}, adjusted{};
    int32_t non_blank = 0;
    set_title_(std::string_view(&db_at(slot::ip_sensor_title, sensors::kTitleWidth * (s - 1) + 1),
                                sensors::kTitleWidth),
               title, non_blank, kLongTitleWidth);
    title_adjust_(title, adjusted, id, static_cast<int32_t>(kSensorTitleWidth));
    fwrite_unit(kStream, "(a2,a60,i10)",
                {"#%", std::string_view(adjusted.data(), kSensorTitleWidth), id});
  }
  unit_write_line(kStream, "#");
  unit_write_line(kStream, "#. Time");
  unit_write_line(kStream, "#$ Sensor ID");
  for (const std::string& name : c.state_names) unit_write_line(kStream, "#! " + name);
}

// The checks of one command before anything is called or written.
void check_command(int32_t k, const Command& c, int32_t sensors_before) {
  if (!engine().has_module(c.title))
    refuse(k, "No *SCRIPT_PYTHON command declares the module \"" + c.title + "\"");
  for (int32_t id = c.first; id <= c.last; ++id)
    if (ig(kSensorCount) <= 0 || sensor_u2i_(id) == 0)
      error1_(kw, k, 2, 1, kMsgInvalidSensorId, 1, id, 0, 0);
  // sensors_before counts the sensors of the earlier commands, as all commands share one state
  // table. A range with last below first adds 0; 5 to 9 adds 5.
  if (static_cast<int64_t>(sensors_before) + std::max(0, c.last - c.first + 1) > kMaxSensors)
    refuse(k, "More than 10000 script sensors");
  if (c.state_names.size() > static_cast<size_t>(kMaxStates))
    refuse(k, "More than 40 state values");
  // The name is kept in a field of this width for reopening the file later, so a longer one would
  // be cut.
  if (history_name(c).size() > static_cast<size_t>(kNameWidth))
    refuse(k, "The history file name is longer than 80 characters");
}

void stored_name(int32_t k, std::string& name) {
  name.clear();
  // Reads the whole field and trims the blanks that the init routine padded it with.
  for (int64_t j = 1; j <= kNameWidth; ++j)
    name.push_back(db_at(slot::ip_senext_title, kNameWidth * (k - 1) + j));
  name = std::string(trim_blanks(name));
}

}  // namespace

void set_engine(Engine e) {
  engine() = std::move(e);
}
void reset_engine() {
  engine() = default_engine();
}

}  // namespace script_sensors

void init_sensor_extended_() {
  using namespace script_sensors;
  const std::vector<Command> commands = read_commands();
  if (commands.size() > static_cast<size_t>(kMaxCommands))
    refuse(kMaxCommands + 1, "More than 100 commands");
  // Runs on across the commands, so the sensors of each command follow those of the one before.
  // sensor_extended_ counts in the same order to find them again; a sensor in two ranges has two
  // separate states.
  int32_t s = 0;
  for (int32_t k = 1; k <= static_cast<int32_t>(commands.size()); ++k) {
    const Command& c = commands[k - 1];
    check_command(k, c, s);
    // Both entry points are looked up before the history file is opened, so a module that cannot
    // be called leaves no new file behind.
    const int32_t update = entry_point(k, c.title + ".update");
    const int32_t init = entry_point(k, c.title + ".init");
    // An interval of 0 selects the general ASCII output interval.
    const double interval = c.interval == 0.0 ? rg(kAsciiInterval) : c.interval;
    std::vector<int32_t> functions;
    for (int j = 0; j < 5; ++j) {
      const int32_t id = c.functions[j];
      // Unused places are dropped and the rest move up: functions 0, 12, 0, 15, 0 give two
      // entries, in words 6 and 7 of the record.
      if (id == 0) continue;
      const int32_t index = load_curve_u2i_(id);
      if (index == 0) error1_(kw, k, 2, 4 + j, kMsgInvalidFunctionId, 1, id, 0, 0);
      functions.push_back(index);
    }
    const int32_t j_count = static_cast<int32_t>(functions.size());
    const std::string name = history_name(c);
    for (int64_t w = 1; w <= kNameWidth; ++w)
      db_at(slot::ip_senext_title, kNameWidth * (k - 1) + w) =
          w <= static_cast<int64_t>(name.size()) ? name[static_cast<size_t>(w - 1)] : ' ';
    // Without log files the states are kept and updated, and no file is written.
    const bool logs = ig(kLogFilesFlag) != 0;
    if (logs) {
      open_history(k, name, UnitMode::kWrite);
      write_header(c);
    }
    std::array<double, kMaxArguments> values{};
    // Preset with the number of state names; "init" takes no arguments and may deliver another
    // count, which is the one checked and stored.
    int32_t count = static_cast<int32_t>(c.state_names.size());
    engine().run(init, {}, count, values);
    if (count < 0 || count > kMaxStates) refuse(k, "\"init\" returns more than 40 state values");
    // States, fixed arguments and function values share one argument array, so their sum is
    // limited here, before the first cycle.
    if (count + kArgumentsBeyondState + j_count > kMaxArguments)
      refuse(k, "More than 100 arguments of \"update\"");
    for (int32_t id = c.first; id <= c.last; ++id) {
      ++s;
      sensor_int(s, 1) = sensor_u2i_(id);
      // Every sensor of the range starts from the same states, since "init" runs once per command.
      for (int32_t v = 1; v <= count; ++v) sensor_state(s, v) = values[v - 1];
    }
    // Word 3 is the state count, word 4 the function count and word 5 the "update" entry;
    // sensor_extended_ reads them by these numbers.
    record_int(k, 1) = c.first;
    record_int(k, 2) = c.last;
    record_int(k, 3) = count;
    record_int(k, 4) = j_count;
    record_int(k, 5) = update;
    for (int32_t j = 0; j < j_count; ++j) record_int(k, 6 + j) = functions[j];
    record_real(k, 1) = interval;
    // The accumulated time starts at a full interval, so the first cycle already writes rows. With
    // interval 0.1 and a step of 0.01 it reaches 0.11, a row is due and 0.01 remains.
    record_real(k, 2) = interval;
    if (!logs) continue;
    unit_write_line(kStream, "#");
    // The commands take turns on one stream, so it has to be closed before the next command opens
    // its file.
    unit_close(kStream);
  }
}

void sensor_extended_() {
  using namespace script_sensors;
  const int32_t commands = ig(kExtendedSensorCount);
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  std::array<double, kMaxArguments> arguments{}, results{};
  std::string name, row;
  int32_t s = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    double& accumulated = record_real(k, 2);
    accumulated += dt;
    bool rows = false;
    if (accumulated >= record_real(k, 1)) {
      rows = true;
      // Subtracting instead of resetting carries the surplus over. With interval 1.0 and step 0.4,
      // 1.4 leaves 0.4; two cycles later 1.2 is due again and leaves 0.2.
      accumulated -= record_real(k, 1);
    } else {
      // Adds a last row at the end of the run, even if the interval is not complete.
      rows = run_end_reached_();
    }
    rows = rows && ig(kLogFilesFlag) != 0;
    if (rows) {
      stored_name(k, name);
      open_history(k, name, UnitMode::kAppend);
    }
    const int32_t j_count = record_int(k, 4);
    std::array<double, 5> function_values{};
    // Evaluated once per command, as the time is the same for all its sensors.
    for (int32_t j = 0; j < j_count; ++j) load_curve_(record_int(k, 6 + j), t, function_values[j]);
    int32_t count = record_int(k, 3);
    for (int32_t id = record_int(k, 1); id <= record_int(k, 2); ++id) {
      ++s;
      const int32_t p = sensor_int(s, 1);
      const double* r = sensors::real_record(p);
      using namespace sensors;
      // Clears what the sensor before left, so that damage, stress and strain are zero where they
      // are not filled in below.
      std::fill(arguments.begin(), arguments.end(), 0.0);
      for (int32_t v = 0; v < count; ++v) arguments[v] = sensor_state(s, v + 1);
      // The fixed arguments start right behind the states: with 3 states the time is arguments[3].
      // They fill a[0] to a[23], and scripts depend on this order.
      double* a = arguments.data() + count;
      a[0] = t;
      a[1] = dt;
      a[2] = r[kPlasticStrain];
      a[3] = r[kCreepStrain];
      a[5] = r[kTemperature];
      // Damage, stress and strain where a finite-element sensor has a host;
      // zeros for the other kinds.
      const int32_t e = int_word(p, kElement), c = int_word(p, kClass), point = int_word(p, kPoint);
      if (int_word(p, kKind) == kKindFiniteElement && e != 0 && point != 0) {
        // Read from the element, without the limit of 1 that the sensor record applies.
        a[4] = damage_level_(e, c, point);
        std::array<double, 6> sig{}, eps{};
        get_stress_tensor_global_(e, c, point, sig);
        get_strain_tensor_global_(e, c, point, eps);
        std::copy(sig.begin(), sig.end(), a + 6);
        std::copy(eps.begin(), eps.end(), a + 12);
      }
      for (int i = 0; i < 3; ++i) {
        // Position and velocity come from the record, so for finite-element sensors they are in
        // the sensor's own axes, while the stress and strain above are global.
        a[18 + i] = r[kPosition + i];
        a[21 + i] = r[kVelocity + i];
      }
      for (int32_t j = 0; j < j_count; ++j) a[kArgumentsBeyondState + j] = function_values[j];
      const int32_t n = count + kArgumentsBeyondState + j_count;
      // Goes in as the present count and comes back as the number of states that "update"
      // returned.
      int32_t delivered = count;
      engine().run(record_int(k, 5), std::span<const double>(arguments.data(), n), delivered,
                   results);
      // The record holds 100 values; a count that would not leave room for
      // the arguments of the next call stops the run.
      if (delivered < 0 || delivered + kArgumentsBeyondState + j_count > kMaxArguments) {
        for (int unit : {kUnitScreen, kUnitInfo})
          list_write(unit, std::string("Error in command *OUTPUT_SENSOR_EXTENDED"));
        write_file_and_line_(kKeywordOutputSensorExtended, k);
        for (int unit : {kUnitScreen, kUnitInfo})
          list_write(unit, std::string("\"update\" returns too many state values"));
        stop_code_(1);
      }
      count = delivered;
      // The states are stored in every cycle; only the row below depends on the output time.
      for (int32_t v = 0; v < count; ++v) sensor_state(s, v + 1) = results[v];
      if (!rows) continue;
      row.clear();
      append_e_field(row, t, 13, 6);
      row += fort_i(id, 10);
      for (int32_t v = 0; v < count; ++v) append_e_field(row, results[v], 13, 5);
      unit_write_line(kStream, row);
    }
    if (rows) unit_close(kStream);
  }
}
