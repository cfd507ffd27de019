// The blast pressure export ("EXPORT_PRESSURE"): the exported exterior faces
// collect the impulse the particle contacts give them, are sampled for their
// peak mean pressure during the run and, after the last cycle, are smoothed
// over neighbouring faces, sorted into classes by specific impulse and peak
// time, and written as one pressure pulse per class to "blast_export.inc" in
// the working folder, for a later run without particles.
#include "output/blast_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "output_entry.h"
#include "units.h"

namespace blast_export {
namespace {

constexpr int32_t kw = kKeywordExportPressure;
constexpr int kUnitExport = 314;
constexpr const char* kFileName = "blast_export.inc";
constexpr double kSameFacing = 0.8;
constexpr double kTiny = 1e-20;
constexpr std::string_view kRuler =
    "#---5---10----5---20----5---30----5---40----5---50----5---60----5---70----5---80";

double& word(std::span<double> records, size_t f, int w) {
  return records[kRecordWords * f + static_cast<size_t>(w - 1)];
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

struct Smoothed {
  double impulse, time, pressure;
};

// The seed's values averaged over its neighbourhood: the exported faces
// reached through neighbours that face the seed's way and lie within the
// radius of its centre.
Smoothed smooth_seed(size_t seed, const Settings& s, std::span<const Face> faces,
                     std::span<const int32_t> flags, std::span<double> records,
                     std::vector<size_t>& stamp, size_t mark) {
  const Face& f = faces[seed];
  double sum_i = 0.0, sum_a = 0.0, sum_abs = 0.0, sum_t = 0.0, sum_p = 0.0;
  std::deque<size_t> frontier{seed};
  stamp[seed] = mark;
  while (!frontier.empty()) {
    const size_t g = frontier.front();
    frontier.pop_front();
    const double i = word(records, g, 2), abs_i = std::abs(i);
    sum_i += i;
    sum_a += faces[g].area;
    sum_abs += abs_i;
    sum_t += abs_i * word(records, g, 3);
    sum_p += abs_i * word(records, g, 4);
    for (int32_t n : faces[g].neighbours) {
      if (n < 1) continue;
      const size_t h = static_cast<size_t>(n - 1);
      if (flags[h] == 0 || stamp[h] == mark) continue;
      const auto& a = faces[h].normal;
      if (a[0] * f.normal[0] + a[1] * f.normal[1] + a[2] * f.normal[2] < kSameFacing) continue;
      if (distance(faces[h].centre, f.centre) > s.radius) continue;
      stamp[h] = mark;
      frontier.push_back(h);
    }
  }
  return {sum_a > 0.0 ? sum_i / sum_a * f.area : 0.0, sum_t / std::max(sum_abs, kTiny),
          sum_p / std::max(sum_abs, kTiny)};
}

// Class along one axis: 1 ... n, and 1 when all values share one value.
int32_t axis_class(double value, double lo, double hi, int32_t n) {
  if (!(hi > lo)) return 1;
  const int32_t k =
      static_cast<int32_t>(std::floor(static_cast<float>(n) * (value - lo) / (hi - lo))) + 1;
  return std::clamp(k, 1, n);
}

std::string name_of(int32_t w) {
  return ("blast_load" + std::to_string(w)).substr(0, 15);
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::vector<Load> condense(const Settings& s, std::span<const Face> faces, std::span<int32_t> flags,
                           std::span<double> records) {
  const size_t count = faces.size();
  std::vector<Smoothed> smoothed(count);
  std::vector<size_t> stamp(count, 0);
  for (size_t f = 0; f < count; ++f)
    if (flags[f] != 0) smoothed[f] = smooth_seed(f, s, faces, flags, records, stamp, f + 1);
  double smin = 1e20, smax = -1e20, tmin = 1e20, tmax = -1e20;
  for (size_t f = 0; f < count; ++f) {
    if (flags[f] == 0) continue;
    word(records, f, 2) = smoothed[f].impulse;
    word(records, f, 3) = smoothed[f].time;
    word(records, f, 4) = smoothed[f].pressure;
    if (smoothed[f].impulse == 0.0) continue;
    const double specific = smoothed[f].impulse / faces[f].area;
    word(records, f, 2) = specific;
    smin = std::min(smin, specific), smax = std::max(smax, specific);
    tmin = std::min(tmin, smoothed[f].time), tmax = std::max(tmax, smoothed[f].time);
  }
  const int32_t n = s.classes;
  std::vector<std::array<double, 4>> sums(static_cast<size_t>(n) * n, {0.0, 0.0, 0.0, 0.0});
  for (size_t f = 0; f < count; ++f) {
    if (flags[f] == 0) continue;
    const double specific = word(records, f, 2);
    // A face without impulse joins no load.
    if (smoothed[f].impulse == 0.0) {
      flags[f] = 0;
      continue;
    }
    const int32_t k = axis_class(word(records, f, 3), tmin, tmax, n) +
                      n * (axis_class(specific, smin, smax, n) - 1);
    flags[f] = k;
    auto& c = sums[static_cast<size_t>(k - 1)];
    const double a = faces[f].area;
    c[0] += a;
    c[1] += specific * a;
    c[2] += word(records, f, 3) * a;
    c[3] += word(records, f, 4) * a;
  }
  std::vector<Load> loads;
  for (int32_t k = 1; k <= n * n; ++k) {
    const auto& c = sums[static_cast<size_t>(k - 1)];
    if (c[0] == 0.0 || c[3] == 0.0) continue;
    Load l;
    l.number = static_cast<int32_t>(loads.size()) + 1;
    l.cls = k;
    l.impulse = c[1] / c[0];
    l.peak_time = c[2] / c[0];
    l.pressure = c[3] / c[0];
    const double shifted = l.peak_time - 0.99 * tmin;
    const double end =
        shifted + 0.001 * tmin + 2.0 * std::abs(l.impulse) / std::max(l.pressure, kTiny);
    const double rise = std::min(shifted, 0.01 * (end - shifted));
    l.curve = {{{0.0, 0.0},
                {shifted - rise / 2, 0.0},
                {shifted + rise / 2, l.pressure},
                {end, 0.0},
                {std::max(2.0 * end, 1.0), 0.0}}};
    loads.push_back(l);
  }
  return loads;
}

std::string export_text(const Settings& s, std::span<const Face> faces,
                        std::span<const int32_t> flags, const std::vector<Load>& loads) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  if (s.form == 1) {
    for (const Load& l : loads) {
      line("*LOAD_PRESSURE");
      line(l.impulse > 0.0
               ? fortran_format("(a3,i4,a1,i4)", {"FS,", l.number, ",", l.number})
               : fortran_format("(a3,i4,a1,i4,a6)", {"FS,", l.number, ",", l.number, ", -1.0"}));
      line("*CURVE");
      line(fort_i(l.number, 10));
      for (const auto& p : l.curve) line(fort_e(p[0], 10, 3) + "," + fort_e(p[1], 10, 3));
    }
    for (const Load& l : loads) {
      line("*SET_FACE");
      line(fort_i(l.number, 10));
      for (size_t f = 0; f < faces.size(); ++f) {
        if (flags[f] != l.cls) continue;
        std::string row;
        for (int32_t c : faces[f].corners) row += fort_i(c, 10);
        line(row);
      }
    }
    line("*END");
    return out;
  }
  if (s.form == 0) line(std::string(kRuler));
  for (const Load& l : loads) {
    const std::string name = name_of(l.number);
    line(padded("GROUP / '" + name + "'", 80));
    std::vector<int32_t> elements;
    for (size_t f = 0; f < faces.size(); ++f)
      if (flags[f] == l.cls) elements.push_back(faces[f].element);
    for (size_t i = 0; i < elements.size(); i += 6) {
      std::string row = "        ELE        ";
      for (size_t j = i; j < std::min(i + 6, elements.size()); ++j) row += fort_i(elements[j], 9);
      line(row);
    }
    line("        END");
    line(fortran_format("(a8,2i8,f8.1)", {"PREFA / ", l.number, 0, l.impulse > 0.0 ? 1.0 : -1.0}));
    line("NAME" + padded(name, 15));
    line(padded("        GRP  '" + name + "'", 80));
    line(padded("        END", 80));
    line("#          IDFUN    NPTS   SCALX   SCALY  SHIFTX  SHIFTY IFLMEAS   ICOMP        ");
    line("FUNCT / " + fort_i(l.number, 8));
    line(padded("NAME" + padded(name, 15), 80));
    for (const auto& p : l.curve) line(fort_f(p[0], 32, 9) + fort_f(p[1], 16, 9));
    line("                END");
    line(std::string(kRuler));
  }
  return out;
}

}  // namespace blast_export

void init_blast_export_function_() {
  using namespace blast_export;
  error_code_(kw, 1, -1, -1);
  const int32_t type = tables::int_word(kw, 1, 1);
  int32_t id = tables::int_word(kw, 1, 2);
  const int32_t form = tables::int_word(kw, 1, 3), given = tables::int_word(kw, 1, 4);
  const int32_t n = given == 0 ? 100 : given;
  // Classes need at least one step along each axis.
  if (n < 1) error1_(kw, 1, 1, 4, kMsgInvalidValue, 1, given, 0, 0);
  db_at(slot::ip_blastexp_idata, 2) = n;
  db_at(slot::ip_blastexp_idata, 3) = form;
  const double interval = tables::real_word(kw, 1, 1);
  db_at(slot::ip_blastexp_rdata, 1) = interval == 0.0 ? rg(kTerminationTime) / 100.0 : interval;
  db_at(slot::ip_blastexp_rdata, 3) = tables::real_word(kw, 1, 2);
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(faces), type == kEntityAll ? 1 : 0);
  if (type != kEntityAll) mark_faces_in_entity_(mask, type, id, kw);
  for (int32_t f = 1; f <= faces; ++f)
    db_at(slot::ip_blastexp_iface, f) =
        mask[static_cast<size_t>(f - 1)] != 0 && db_at(slot::ip_face_ext, f) != 0 ? 1 : 0;
}

void blast_export_function_update_() {
  using namespace blast_export;
  const double now = rg(kCurrentTime);
  const double dt = now - db_at(slot::ip_blastexp_rdata, 2);
  if (db_at(slot::ip_blastexp_rdata, 1) > dt) return;
  db_at(slot::ip_blastexp_rdata, 2) = now;
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_blastexp_iface, f) == 0) continue;
    double* r = &db_at(slot::ip_blastexp_rface, int64_t{kRecordWords} * (f - 1) + 1);
    const double p = std::abs(r[1] - r[0]) / (db_at(slot::ip_face_area, f) * dt);
    if (p > r[3]) r[3] = p, r[2] = now;
    r[0] = r[1];
  }
}

void blast_export_function_sort_() {
  using namespace blast_export;
  // A run that ended where it started has nothing to export.
  if (rg(kCurrentTime) == rg(kStartTime)) return;
  const int32_t count = ig(kFaceCount);
  std::vector<Face> faces(static_cast<size_t>(count));
  for (int32_t f = 1; f <= count; ++f) {
    Face& face = faces[static_cast<size_t>(f - 1)];
    face.area = db_at(slot::ip_face_area, f);
    for (int r = 0; r < 3; ++r) {
      face.centre[r] = db_at(slot::ip_face_center, 3LL * (f - 1) + 1 + r);
      face.normal[r] = db_at(slot::ip_face_norm, 3LL * (f - 1) + 1 + r);
    }
    for (int j = 0; j < 4; ++j) {
      face.neighbours[j] = db_at(slot::ip_face_neigh, 4LL * (f - 1) + 1 + j);
      const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + 1 + j);
      face.corners[j] = node > 0 ? node_i2u_(node) : 0;
    }
    if (db_at(slot::ip_blastexp_iface, f) != 0) face.element = external_face_id_to_element_id_(f);
  }
  Settings s;
  s.classes = db_at(slot::ip_blastexp_idata, 2);
  s.form = db_at(slot::ip_blastexp_idata, 3);
  s.radius = db_at(slot::ip_blastexp_rdata, 3);
  std::span<int32_t> flags(&db_at(slot::ip_blastexp_iface, 1), static_cast<size_t>(count));
  std::span<double> records(&db_at(slot::ip_blastexp_rface, 1),
                            static_cast<size_t>(kRecordWords) * count);
  const std::vector<Load> loads = condense(s, faces, flags, records);
  const std::string text = export_text(s, faces, flags, loads);
  const std::string name = kFileName;
  const std::string temporary = name + ".tmp";
  auto fail = [&] {
    unit_close(kUnitExport);
    std::remove(temporary.c_str());
    list_write(kUnitScreen, "Blast export file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open(kUnitExport, temporary, UnitMode::kWrite)) return fail();
  std::FILE* file = unit_file(kUnitExport);
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fflush(file) != 0 || std::ferror(file) != 0)
    return fail();
  unit_close(kUnitExport);
  if (std::rename(temporary.c_str(), name.c_str()) != 0) fail();
}
