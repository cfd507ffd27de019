// The joint and sensor blocks of the keyword-deck restart.
#include "output/restart/restart_joints_sensors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_lines.h"
#include "text.h"

namespace {

constexpr int64_t kJointWords = 100;
constexpr int64_t kSensorIntWords = 20, kSensorRealWords = 100;
constexpr int64_t kTitleWidth = 80;
constexpr double kDegreesPerRadian = 57.29577951308232;

const char* const kCodeText[8] = {"0", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};

const char* code_text(int32_t code) {
  return code >= 0 && code <= 7 ? kCodeText[code] : "0";
}

// The title of record k of a character array of 80 characters per record,
// trimmed.
std::string title_of(slot::C titles, int32_t k) {
  std::string t(kTitleWidth, ' ');
  for (int64_t i = 0; i < kTitleWidth; ++i) t[i] = db_at(titles, kTitleWidth * (k - 1) + i + 1);
  return std::string(trim_blanks(t));
}

// The quoted title (with a suffix before the closing quote), cut at 80.
std::string quoted(const std::string& title, std::string_view suffix = "") {
  std::string q = "\"" + title + std::string(suffix) + "\"";
  if (q.size() > kTitleWidth) q.resize(kTitleWidth);
  return q;
}

// A card of the format in free form (fixed when the free form does not fit).
std::string free_card(std::string_view format, std::initializer_list<FortItem> items) {
  std::string line = restart_card(format, items, kRestartLongLine);
  compress_restart_line_({line.data(), line.size()});
  return line;
}

bool selected(std::span<const int32_t> flags, int32_t part) {
  return part >= 1 && static_cast<size_t>(part) <= flags.size() && flags[part - 1] == 1;
}

double degrees(double radians) {
  const double d = radians * kDegreesPerRadian;
  if (std::isnan(d)) return -1e10;
  return std::clamp(d, -1e10, 1e10);
}

}  // namespace

void write_restart_joints_(std::span<const int32_t> part_flags, int32_t unit) {
  // A coordinate system is defined once in the deck: joints that share a
  // system ID (or one joint naming it on both sides) refer to the first
  // definition, since a second one with the same ID stops the deck's reading.
  std::vector<int32_t> written;
  for (int32_t j = 1; j <= ig(kJointCount); ++j) {
    const int32_t* id = &db_at(slot::ip_joint_idata, kJointWords * (j - 1) + 1);
    const double* rd = &db_at(slot::ip_joint_rdata, kJointWords * (j - 1) + 1);
    if (id[8] != 6 || id[10] != 6) continue;
    if (!selected(part_flags, part_u2i_(id[9], 0)) || !selected(part_flags, part_u2i_(id[11], 0)))
      continue;
    int32_t torque[3], stiffness[3];
    for (int a = 0; a < 3; ++a) {
      torque[a] = id[12 + a] != 0 ? curve_i2u_(id[12 + a]) : 0;
      stiffness[a] = id[17 + a] != 0 ? curve_i2u_(id[17 + a]) : 0;
    }
    const std::string title = title_of(slot::ip_joint_title, j);
    write_restart_line_("*RIGID_BODY_JOINT", unit);
    if (!title.empty()) write_restart_line_(quoted(title), unit);
    write_restart_line_(free_card("(i10)", {id[6]}), unit);
    write_restart_line_(free_card("(a10,i10,a10,i10,2a10,2i10)",
                                  {"         P", id[9], "         P", id[11], code_text(id[4]),
                                   code_text(id[5]), id[15], id[16]}),
                        unit);
    write_restart_line_long_(
        free_card("(9e11.3)", {degrees(rd[40]), degrees(rd[41]), degrees(rd[42]), degrees(rd[43]),
                               degrees(rd[44]), degrees(rd[45]), rd[14], rd[15], rd[6]}),
        unit);
    // Long curve IDs and values make this card longer than 80 characters in
    // free form: it is written whole.
    write_restart_line_long_(
        free_card("(3i10,3e11.3,3i10)", {torque[0], torque[1], torque[2], rd[31], rd[32], rd[33],
                                         stiffness[0], stiffness[1], stiffness[2]}),
        unit);
    for (int s = 0; s < 2; ++s) {
      const int32_t system = id[15 + s];
      if (s == 1 && system == 0) continue;
      if (std::find(written.begin(), written.end(), system) != written.end()) continue;
      written.push_back(system);
      const double* o = rd + 3 * s;
      const double* axes = rd + 50 + 10 * s;
      write_restart_line_("*COORDINATE_SYSTEM_FIXED", unit);
      if (!title.empty()) write_restart_line_(quoted(title, s == 0 ? "-1" : "-2"), unit);
      write_restart_line_(free_card("(i10,3e13.5)", {system, o[0], o[1], o[2]}), unit);
      write_restart_line_(
          free_card("(6f10.6)", {axes[0], axes[1], axes[2], axes[3], axes[4], axes[5]}), unit);
    }
  }
}

void write_restart_sensors_(std::span<const int32_t> part_flags, int32_t unit) {
  for (int32_t k = 1; k <= ig(kSensorCount); ++k) {
    const int32_t* id = &db_at(slot::ip_sensor_idata, kSensorIntWords * (k - 1) + 1);
    const double* rd = &db_at(slot::ip_sensor_rdata, kSensorRealWords * (k - 1) + 1);
    if (id[19] != 1) continue;
    const int32_t part = element_pid_(id[2], id[3]);
    const int32_t user_part = part >= 1 ? db_at(slot::ip_part_i2u, part) : 0;
    const std::string mark = selected(part_flags, part) ? "" : "#";
    const std::string title = title_of(slot::ip_sensor_title, k);
    write_restart_line_(mark + "*OUTPUT_SENSOR", unit);
    if (!title.empty()) write_restart_line_(mark + quoted(title), unit);
    const std::string card = free_card("(2i10,3e13.5)", {id[0], user_part, rd[35], rd[36], rd[37]});
    write_restart_line_((mark + card).substr(0, kRestartLongLine), unit);
  }
  write_restart_line_("*END", unit);
}
