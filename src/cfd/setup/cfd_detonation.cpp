// Lighting times of the explosive cells from the CFD_DETONATION points: the
// detonation records and their echo, direct lighting by the distance over the
// detonation velocity, path lighting around blocked cells, the lighting times
// of the air beside the charge, the cells lit before the start, and the
// explosive that no point reaches.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"

namespace cfd {
namespace {

constexpr int32_t kw = kKeywordCfdDetonation;
constexpr float kNotSet = -1e10f;
constexpr float kNeverReached = 1e20f;

// Fields of card 2: reals xd, yd, zd, td, R; integers path, pid, function.
constexpr int kFieldRadius = 5, kFieldPid = 7, kFieldActivation = 8;
constexpr int kIntPath = 2, kIntPid = 3, kIntActivation = 4;

struct Point {
  int32_t command = 0, id = 0, path = 0, pid = 0, part = 0, activation = 0;
  std::array<int32_t, 4> function_id{}, function{};  // of xd, yd, zd, td
  std::array<double, 4> value{};                     // xd, yd, zd, td at the start
  double radius = 0.0;
  float velocity = 0.0f, velocity_2 = 0.0f;
};

int32_t function_id(int32_t c, int32_t j) {
  const int64_t k = keyword_record_length(kPoolR, kw) * (c - 1) + j;
  return static_cast<int32_t>(std::lround(command_function(kw, k)));
}

int32_t function_number(int32_t c, int32_t field, int32_t id) {
  if (id == 0) return 0;
  const int32_t f = curve_u2i_(std::abs(id), 0);
  if (f == 0) stop_at_value(kw, c, 2, field, kMsgInvalidFunctionId, id);
  return id < 0 ? -f : f;
}

Point read_point(int32_t c) {
  Point p;
  p.command = c;
  p.id = command_int(kw, c, 1);
  p.path = command_int(kw, c, kIntPath);
  p.pid = command_int(kw, c, kIntPid);
  for (int k = 0; k < 4; ++k) {
    p.function_id[k] = function_id(c, k + 1);
    p.function[k] = function_number(c, k + 1, p.function_id[k]);
    // A field given as a function holds its value at the start.
    if (p.function[k] != 0)
      load_curve_(p.function[k], 0.0, p.value[k]);
    else
      p.value[k] = command_dbl(kw, c, k + 1);
  }
  p.radius = command_dbl(kw, c, kFieldRadius);
  // A negative radius would light nothing.
  if (p.radius < 0.0) stop_at(kw, c, 2, kFieldRadius, kMsgInvalidValue);
  p.activation = function_number(c, kFieldActivation, command_int(kw, c, kIntActivation));
  if (p.pid != 0) {
    p.part = part_u2i_(p.pid, 0);
    if (p.part <= 0) stop_at_value(kw, c, 2, kFieldPid, kMsgInvalidPartId, p.pid);
  }
  return p;
}

void echo_point(const Point& p) {
  auto row_i = [](const std::string& label, int32_t v) {
    write_iinfo_(info_label("  " + label), v, kInfoLabelWidth, 1);
  };
  row_i("COMMAND ID", p.id);
  const std::string title = command_title(kw, p.command);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  const char* names[4] = {"xd", "yd", "zd", "td"};
  for (int k = 0; k < 4; ++k) {
    if (p.function[k] != 0)
      row_i(std::string(names[k]) + " (function ID)", p.function_id[k]);
    else
      write_rinfo_(info_label(std::string("  ") + names[k]), p.value[k], kInfoLabelWidth);
  }
  write_rinfo_(info_label("  R"), p.radius, kInfoLabelWidth);
  row_i("path", p.path);
  row_i("pid", p.pid);
  write_blank_();
}

// The record of command c; a point bound to a part also goes to the part's
// gas data, and takes the velocities of the part's explosive.
void write_record(Point& p) {
  const int64_t base = 100LL * (p.command - 1);
  auto part = [&p](int k) -> double& {
    return db_at(slot::ip_part_rdata, 1000LL * (p.part - 1) + k);
  };
  if (p.part != 0) {
    for (int k = 0; k < 4; ++k) {
      part(311 + k) = p.value[k];
      part(315 + k) = p.function[k];
    }
    p.velocity = static_cast<float>(part(308));
    p.velocity_2 = static_cast<float>(part(328));
  } else {
    // Every point without a part lights with the velocity of the domain's
    // explosive, whatever the commands before it loaded.
    p.velocity = db_at(slot::ip_cfd_rdata, rdata::kDetVelocity);
    p.velocity_2 = 0.0f;
  }
  const int32_t words[8] = {p.id,          p.path,        p.part,        p.function[0],
                            p.function[1], p.function[2], p.function[3], p.activation};
  for (int k = 0; k < 8; ++k) db_at(slot::ip_cfd_idet, base + 1 + k) = words[k];
  db_at(slot::ip_cfd_idet, base + 11) = p.part == 0 ? 1 : 0;
  const double reals[7] = {p.value[0], p.value[1], p.value[2],  p.value[3],
                           p.radius,   p.velocity, p.velocity_2};
  for (int k = 0; k < 7; ++k) db_at(slot::ip_cfd_rdet, base + 1 + k) = static_cast<float>(reals[k]);
}

struct Cells {
  float *tdet, *eta, *vdet, *enrg, *eoff, *dens;
  int32_t* block;
};
Cells cells() {
  return {&db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_eta, 1),  &db_at(slot::ip_cfd_vdet, 1),
          &db_at(slot::ip_cfd_enrg, 1), &db_at(slot::ip_cfd_eoff, 1), &db_at(slot::ip_cfd_densg, 1),
          &db_at(slot::ip_cfd_block, 1)};
}

// Every explosive cell within the radius at the distance of its single-
// precision centre over the velocity; the earlier time wins.
void light_directly(const Grid& g, const Cells& a, const Point& p) {
  const double d = p.velocity;
  // Without a detonation velocity the point reaches no cell.
  if (!(d > 0.0)) return;
  for_each_cell(g, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    if (a.eta[c] == 0.0f) return;
    const double dx = double(g.centre_single(0, i)) - p.value[0];
    const double dy = double(g.centre_single(1, j)) - p.value[1];
    const double dz = double(g.centre_single(2, k)) - p.value[2];
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (p.radius != 0.0 && !(r < p.radius)) return;
    const float t = static_cast<float>(r / d + p.value[3]);
    if (a.tdet[c] < kNotSet || t < a.tdet[c]) a.tdet[c] = t;
  });
}

void light_along_paths(const Grid& g, const Cells& a, const Point& p) {
  const double point[3] = {p.value[0], p.value[1], p.value[2]};
  init_cfd_detonation_path_(a.tdet, a.eta, a.vdet, a.block, p.command, point, p.value[3],
                            p.velocity, g.lower.data(), g.size.data(), g.nx, g.ny, g.nz, 1);
}

// A cell without explosive takes the lighting time of its last lit face
// neighbour (x-, x+, y-, y+, z-, z+), or its own when that is later.
void light_air_beside_charge(const Grid& g, const Cells& a) {
  std::vector<float> next(a.tdet, a.tdet + g.n);
  for_each_cell(g, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    if (a.eta[c] != 0.0f) return;
    float t = a.tdet[c];
    for (int64_t nb : face_neighbours(g, i, j, k))
      if (a.tdet[nb] > 0.0f) t = std::max(a.tdet[nb], a.tdet[c]);
    if (t > 0.0f) next[c] = t;
  });
  std::copy(next.begin(), next.end(), a.tdet);
}

// A cell lit before the start holds its detonation energy at once: it gains
// the energy of the explosive it holds (e0 times its share), which leaves the
// undetonated total.
void detonate_before_start(const Grid& g, const Cells& a) {
  double released = 0.0;
  for (int64_t c = 0; c < g.n; ++c) {
    if (a.eta[c] == 0.0f || !(a.tdet[c] > kNotSet && a.tdet[c] <= 0.0f)) continue;
    const float gain = a.eoff[c] * a.dens[c] * a.eta[c];
    a.enrg[c] += gain;
    a.eoff[c] = 0.0f;
    released += double(gain);
  }
  rg(kCfdEnergyFirst + 2) -= released * g.volume();
}

}  // namespace

void init_cfd_detonation_points_(const Grid& g, bool several_explosives) {
  const int32_t commands = command_count(kw);
  if (commands == 0) return;
  write_iinfo_("[ CFD DETONATION POINTS ]", 0, 25, 0);
  write_blank_();
  const Cells a = cells();
  for (int32_t c = 1; c <= commands; ++c) {
    Point p = read_point(c);
    echo_point(p);
    write_record(p);
    if (p.part != 0) continue;
    if (p.path == 1 || several_explosives)
      light_along_paths(g, a, p);
    else
      light_directly(g, a, p);
  }
  light_air_beside_charge(g, a);
  detonate_before_start(g, a);
}

void mark_unreached_explosive(const Grid& g) {
  const Cells a = cells();
  const int64_t n = g.n;
#pragma omp parallel for schedule(static)
  for (int64_t c = 0; c < n; ++c)
    if (a.eta[c] != 0.0f && a.tdet[c] < kNotSet) a.tdet[c] = kNeverReached;
}

}  // namespace cfd
