// CFD_REACTIVE_PARTICLE at model build: the command records, one particle
// per row of the command's table, and the head of
// "cfd_reactive_particle.out" (the unit line and the title table).
#include <algorithm>
#include <array>
#include <string>

#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_reactive_particle.h"
#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables.h"
#include "units.h"

namespace {

using namespace cfd::reactive;

constexpr int32_t kw = kKeywordCfdReactiveParticle;
constexpr int kTitleLength = 160;
constexpr std::string_view kRule =
    "#----------------------------------------------------------------------------------|--------|";
constexpr std::string_view kTitleLine =
    "#                                      title                                       |   id   |";

struct Table {
  int32_t columns = 0, rows = 0, first = 0;
};

// The command's table; an unknown table, or one without the three position
// columns, stops the run naming the command.
Table particle_table(int32_t c) {
  const int32_t id = cfd::command_int(kw, c, 2);
  const int32_t index = id > 0 ? table_u2i_(id) : 0;
  if (index == 0) cfd::stop_at_value(kw, c, 2, 1, kMsgInvalidTableId, id);
  const int64_t at = int64_t{kTableRecordWords} * (index - 1);
  Table t{db_at(slot::ip_table_idata, at + kTableColumnCount),
          db_at(slot::ip_table_idata, at + kTableRowCount),
          db_at(slot::ip_table_idata, at + kTableFirstCell)};
  if (t.columns < 3) {
    error_note_(" The particle table needs the columns x, y and z.");
    cfd::stop_at_value(kw, c, 2, 1, kMsgInvalidTableId, id);
  }
  return t;
}

// Internal index of curve ID `id` of card 3, field `field`; an ID that names
// no curve stops the run (0 gives 0 unless the curve is required).
int32_t curve_of(int32_t c, int32_t field, bool required) {
  const int32_t id = cfd::command_int(kw, c, 2 + field);
  const int32_t index = id != 0 ? curve_u2i_(id, 0) : 0;
  if (index == 0 && (id != 0 || required))
    cfd::stop_at_value(kw, c, 3, field, kMsgInvalidCurveFunctionId, id);
  return index;
}

void write_title(int32_t c, int32_t id) {
  std::array<char, kTitleLength> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(cfd::command_chars(kw, c, 1, kTitleLength), title, has_title, kTitleLength);
  title_adjust_(title, adjusted, id, 80);
  fwrite_unit(kUnit, "(a2,a80,i10)",
              {"#%", std::string(adjusted.begin(), adjusted.begin() + 80), id});
}

void open_output() {
  cfd::open_result_file(kUnit, kSlotCfdReactiveParticle);
  for (std::string_view line : {kRule, kTitleLine, kRule}) unit_write_line(kUnit, line);
}

// The particles of one command, one per table row in row order.
void fill_particles(const Table& t, int32_t first, float radius, bool ignited) {
  const auto value = [&](int32_t row, int32_t col) {
    return db_at(slot::ip_table_val, int64_t{t.first} + int64_t{row - 1} * t.columns + col - 1);
  };
  for (int32_t row = 1; row <= t.rows; ++row) {
    float* p = &db_at(slot::ip_cfd_rp_state, int64_t{kWords} * (first + row - 2) + 1);
    std::fill(p, p + kWords, 0.0f);
    for (int a = 0; a < 3; ++a) {
      p[state::kPosition - 1 + a] = static_cast<float>(value(row, 1 + a));
      // Velocity columns 4 to 6 whenever the table has them.
      if (t.columns >= 6) p[state::kVelocity - 1 + a] = static_cast<float>(value(row, 4 + a));
    }
    p[state::kRadius - 1] = radius;
    p[state::kIgnited - 1] = ignited ? 1.0f : 0.0f;
  }
}

}  // namespace

void init_cfd_reactive_particle_(int32_t& records, int32_t pass) {
  const int32_t commands = keyword_command_count(kw);
  const bool logs = ig(kLogFilesFlag) != 0;
  if (pass == 1 && logs) open_output();
  int32_t count = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t id = cfd::command_int(kw, c, 1);
    const double energy = cfd::command_dbl(kw, c, 6);
    const Table t = particle_table(c);
    // The burn rate is read only by particles that burn.
    const int32_t rate = curve_of(c, 1, energy > 0.0);
    const int32_t ignition = curve_of(c, 2, false);
    if (pass == 1 && logs) {
      write_title(c, id);
      if (c == commands) unit_write_line(kUnit, "#");
    }
    int32_t* iw = &db_at(slot::ip_cfd_rp_idata, int64_t{kWords} * (c - 1) + 1);
    float* rw = &db_at(slot::ip_cfd_rp_rdata, int64_t{kWords} * (c - 1) + 1);
    iw[idata::kCommandId - 1] = id;
    iw[idata::kFirst - 1] = count + 1;
    iw[idata::kLast - 1] = count + t.rows;
    iw[idata::kBurnRateCurve - 1] = rate;
    iw[idata::kIgnitionCurve - 1] = ignition;
    for (int k = 1; k <= 4; ++k) rw[k - 1] = static_cast<float>(cfd::command_dbl(kw, c, k));
    rw[rdata::kOmega - 1] = static_cast<float>(cfd::command_dbl(kw, c, 5) - 1.0);
    rw[rdata::kEnergy - 1] = static_cast<float>(energy);
    if (pass == 2) fill_particles(t, count + 1, rw[rdata::kRadius - 1], ignition == 0);
    count += t.rows;
  }
  records = count;
}
