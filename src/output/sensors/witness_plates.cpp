// Witness plates ("OUTPUT_WITNESS_PLATE"): the solid elements of a part that
// record where fragments went through. At every ASCII time each plate's
// failed elements give the perforated area, its centre, the radius that
// holds every hit and the area inside the outline a gift-wrapping walk
// traces about the viewing direction through the outermost hits; a row per
// plate goes to "witness.out", and the outline, when asked, to
// "witness_path.k" in the working folder as nodes joined by springs.
#include "output/sensors/witness_plates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "output/sensors/sections.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "units.h"

namespace witness {
namespace {

// Reduces each plate to a run of list entries, every entry holding an element, its class, its
// centre and the area of its largest exterior face as a weight. The set-up fills the plate records
// and counts entries on any pass, but stores the entries only on pass 2, so that pass has to come
// before the first output. At output time the run is read back together with the present failure
// state of its elements, plate_result reduces the hits, and the outcome becomes a table row and,
// on request, an outline file. Plates, words and entries are numbered from 1, while the outline
// holds 0-based positions within one plate's run.
constexpr int32_t kw = kKeywordOutputWitnessPlate;
constexpr int kStream = 151;
constexpr int kUnitPath = 313;
constexpr int64_t kRecord = 10;
constexpr int kTableTitleWidth = 60;
constexpr int kDisplayTitleWidth = 80;
constexpr const char* kPathFile = "witness_path.k";

// Plate p and word w both count from 1, so word 3 of plate 2 is at 10 * 1 + 3 = 13.
int32_t& int_word(int32_t p, int64_t w) {
  return db_at(slot::ip_witness_idata, kRecord * (p - 1) + w);
}
double& real_word(int32_t p, int64_t w) {
  return db_at(slot::ip_witness_rdata, kRecord * (p - 1) + w);
}

std::string_view title_of(int32_t k) {
  // The text is fetched at title width plus the record length, then cut back to the title alone.
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

void open_witness_file() {
  const std::string name = file_name_slot(kSlotWitness);
  if (!unit_open(kStream, name, UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
  write_unit_system_out_(kStream);
  constexpr std::string_view ruler =
      "#--------------------------------------------------------------|--------|";
  constexpr std::string_view head =
      "#                            title                             |   id   |";
  fwrite_unit(kStream, "(a73)", {ruler});
  fwrite_unit(kStream, "(a73)", {head});
  fwrite_unit(kStream, "(a73)", {ruler});
}

void table_line(int32_t k, int32_t id) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(title_of(k), title, has_title, kDisplayTitleWidth);
  title_adjust_(title, adjusted, id, kDisplayTitleWidth);
  // The adjusted title is longer than its column, so only its first 60 characters are printed.
  fwrite_unit(kStream, "(a2,a60,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), id});
}

// The largest area among the element's exterior faces; 0 without one.
double exterior_weight(int32_t e, int32_t cls) {
  double w = 0.0;
  for (int32_t local = 1; local <= kClassFaces[cls]; ++local) {
    const int32_t f = element_face_(local, e, cls);
    // A face number below 1 is tested first, as it could not index the exterior flags.
    if (f < 1 || db_at(slot::ip_face_ext, f) == 0) continue;
    double area = db_at(slot::ip_face_area, f);
    // The negated test also catches a NaN; the stored area is used only when positive, otherwise
    // it is computed from the face geometry.
    if (!(area > 0.0)) area = sections::face_geometry(f).area;
    w = std::max(w, area);
  }
  return w;
}

}  // namespace

// Collects the hits, finds their weighted centre and farthest member, then walks the outline from
// that member. Without a hit, or with a total weight that is not positive, the result keeps its
// zero defaults and an empty outline.
PlateResult plate_result(std::span<const std::array<double, 4>> elements,
                         std::span<const int8_t> hit, const double* d) {
  PlateResult r;
  std::vector<size_t> hits;
  double s[3] = {};
  for (size_t i = 0; i < elements.size(); ++i) {
    if (hit[i] == 0) continue;
    hits.push_back(i);
    const auto& x = elements[i];
    r.perforated += x[3];
    for (int k = 0; k < 3; ++k) s[k] += x[3] * x[k];
  }
  if (hits.empty() || !(r.perforated > 0.0)) return r;
  // Weights of 1 at x = 0 and 3 at x = 4 put the centre at (0 + 12) / 4 = 3, giving a radius of 3.
  for (int k = 0; k < 3; ++k) r.centre[k] = s[k] / r.perforated;
  auto radial = [&](size_t i, double* out) {
    for (int k = 0; k < 3; ++k) out[k] = elements[i][k] - r.centre[k];
  };
  auto norm = [](const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
  auto cross = [](const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  size_t start = hits.front();
  double farthest = 0.0;
  for (size_t i : hits) {
    double v[3];
    radial(i, v);
    const double dist = norm(v);
    // With >= the last of several equally distant hits becomes the start. Beginning at the
    // farthest hit guarantees a corner of the outline, which the walk can come back to.
    if (dist >= farthest) farthest = dist, start = i;
  }
  r.radius = farthest;
  // Gift-wrapping walk about d from the farthest hit.
  r.outline.push_back(start);
  size_t at = start;
  double radial_at[3], m[3];
  radial(at, radial_at);
  // m is perpendicular to both the outward radius and d, and gives the sense of travel. Only the
  // sign of a product with m is used, so d need not have unit length; a zero d leaves no candidate
  // and the outline stays at its start.
  cross(radial_at, d, m);
  // The cap also ends a walk that never returns to its start; the outline is then left open.
  while (r.outline.size() < kMaxOutline) {
    // The running maximum starts below every value v.I can take (I is not
    // normalised), so that any candidate can win.
    double best = -std::numeric_limits<double>::infinity();
    size_t chosen = elements.size();
    for (size_t i : hits) {
      double v[3] = {elements[i][0] - elements[at][0], elements[i][1] - elements[at][1],
                     elements[i][2] - elements[at][2]};
      const double len = norm(v);
      // The current hit and any hit at the same place keep a zero v and fail the next test, so the
      // walk cannot step onto itself.
      if (len > 0.0)
        for (double& c : v) c /= len;
      if (!(v[0] * m[0] + v[1] * m[1] + v[2] * m[2] > 0.0)) continue;
      // Among unit vectors on the forward side, the largest component along the outward radius
      // marks the smallest turn from it, hence the outermost next hit. On a convex outline this
      // score is often negative.
      const double score = v[0] * radial_at[0] + v[1] * radial_at[1] + v[2] * radial_at[2];
      if (score > best) best = score, chosen = i;
    }
    // No hit lies ahead, so the outline ends without closing.
    if (chosen == elements.size()) break;
    r.outline.push_back(chosen);
    double next[3], c[3];
    radial(chosen, next);
    cross(radial_at, next, c);
    // Adds the triangle between the centre and the two ends of the step. Four equal hits at (±1,
    // ±1, 0) seen along z give four triangles of area 1, so 4 in total.
    r.enclosed += 0.5 * norm(c);
    // Tested after the push and the area sum, so a closed outline repeats its start and includes
    // the closing triangle.
    if (chosen == start) break;
    at = chosen;
    std::copy(next, next + 3, radial_at);
    cross(radial_at, d, m);
  }
  return r;
}

// Nodes are numbered by place in the outline, not by element. The repeated start of a closed
// outline becomes a node of its own: four corners give nodes 1 to 5 and springs 1 to 4. The
// five-digit fields hold the largest outline, 10000 entries.
std::string path_file_text(double time, std::span<const std::array<double, 4>> elements,
                           const std::vector<size_t>& outline) {
  std::string text = fortran_format("(a4,e10.3)", {"# t=", time}) + "\n*NODE\n";
  for (size_t k = 0; k < outline.size(); ++k) {
    const auto& x = elements[outline[k]];
    text += fortran_format("(i5,a1,e11.4,a1,e11.4,a1,e11.4)",
                           {static_cast<int64_t>(k + 1), ",", x[0], ",", x[1], ",", x[2]}) +
            "\n";
  }
  text += "*CONNECTOR_SPRING\n";
  for (size_t k = 2; k <= outline.size(); ++k) {
    const auto spring = static_cast<int64_t>(k - 1);
    text +=
        fortran_format("(i5,a1,i5,a1,i5,a1,e10.3,a1,e10.3)",
                       {spring, ",", spring, ",", static_cast<int64_t>(k), ",", 1.0f, ",", 1.0f}) +
        "\n";
  }
  return text + "*END\n";
}

}  // namespace witness

// Call it once to learn the number of entries and again with pass 2 to store them; both calls must
// select the same elements for the counts to agree.
void init_output_witness_plate_(int32_t& entries, int32_t pass) {
  using namespace witness;
  const int32_t commands = ig(kWitnessPlateCount);
  const bool logs = ig(kLogFilesFlag) != 0;
  entries = 0;
  std::vector<int32_t> flags;
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, -1, -1);
    const int32_t id = tables::int_word(kw, k, 1), part = tables::int_word(kw, k, 2);
    int_word(k, 1) = id;
    int_word(k, 2) = part;
    // First entry of this plate's run, closed by word 4 below. Runs of 3 and 2 elements give 1..3
    // and 4..5; a plate without elements gets a last entry one below its first, which the output
    // loop skips.
    int_word(k, 3) = entries + 1;
    int_word(k, 5) = tables::int_word(kw, k, 3);
    for (int r = 1; r <= 3; ++r) real_word(k, r) = tables::real_word(kw, k, r);
    if (ig(kPartCount) < 1 || part_u2i_(part, 0) == 0)
      error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, part, 0, 0);
    if (pass == 1 && logs) {
      if (k == 1) open_witness_file();
      table_line(k, id);
      if (k == commands) fwrite_unit(kStream, "(a1)", {"#"});
    }
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t count = ig(kSolidCountFirst + cls - 1);
      if (count < 1) continue;
      // Cleared for every class, since the marks are indexed by element number within the class.
      flags.assign(static_cast<size_t>(count), 0);
      mark_elements_in_set_(kEntityPart, part, cls, flags, kw);
      for (int32_t e = 1; e <= count; ++e) {
        if (flags[static_cast<size_t>(e - 1)] == 0) continue;
        ++entries;
        if (pass != 2) continue;
        // Two words per entry: entry 3 has its element at 5 and its class at 6.
        db_at(slot::ip_witness_list, 2LL * entries - 1) = e;
        db_at(slot::ip_witness_list, 2LL * entries) = cls;
        std::array<double, 3> centre{};
        element_center_(e, cls, centre);
        // Four reals per entry: entry 3 has its centre at 9 to 11 and its weight at 12. The output
        // uses these stored positions and does not recompute the centres.
        for (int r = 0; r < 3; ++r)
          db_at(slot::ip_witness_position, 4LL * (entries - 1) + 1 + r) = centre[r];
        db_at(slot::ip_witness_position, 4LL * entries) = exterior_weight(e, cls);
      }
    }
    int_word(k, 4) = entries;
  }
}

void output_witness_plate_() {
  using namespace witness;
  const int32_t plates = ig(kWitnessPlateCount);
  const double t = rg(kCurrentTime);
  std::vector<std::array<double, 4>> elements;
  std::vector<int8_t> hit;
  for (int32_t p = 1; p <= plates; ++p) {
    const int64_t first = int_word(p, 3), last = int_word(p, 4);
    elements.clear();
    hit.clear();
    for (int64_t j = first; j <= last; ++j) {
      std::array<double, 4> x{};
      for (int r = 0; r < 4; ++r) x[r] = db_at(slot::ip_witness_position, 4 * (j - 1) + 1 + r);
      elements.push_back(x);
      hit.push_back(element_fail_(db_at(slot::ip_witness_list, 2 * j - 1),
                                  db_at(slot::ip_witness_list, 2 * j)) != 0
                        ? 1
                        : 0);
    }
    const double d[3] = {real_word(p, 1), real_word(p, 2), real_word(p, 3)};
    const PlateResult r = plate_result(elements, hit, d);
    // Comes before the stream test, so the outline is written even when the table is not open.
    if (int_word(p, 5) == 1) write_path_file(path_file_text(t, elements, r.outline));
    if (!unit_is_open(kStream)) continue;
    std::string row = fort_e(t, 13, 6) + fort_i(int_word(p, 1), 10);
    for (double v : {r.enclosed, r.perforated, r.centre[0], r.centre[1], r.centre[2], r.radius})
      append_e_field(row, v, 13, 5);
    unit_write_line(kStream, row);
  }
}

// Writes under a temporary name and renames only after the whole text is written, flushed and
// closed, so a failed write leaves an earlier outline file as it was.
void witness::write_path_file(const std::string& text) {
  const std::string name = kPathFile;
  const std::string temporary = name + ".tmp";
  // Shared exit for every failure: closes the unit before removing the partial file, then reports
  // the final name rather than the temporary one.
  auto fail = [&] {
    unit_close(kUnitPath);
    std::remove(temporary.c_str());
    list_write(kUnitScreen, "Witness path file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open(kUnitPath, temporary, UnitMode::kWrite)) return fail();
  std::FILE* file = unit_file(kUnitPath);
  // A short count, a failed flush or a stream error all count as failure, because buffered output
  // may report a full disk only at the flush.
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fflush(file) != 0 || std::ferror(file) != 0)
    return fail();
  unit_close(kUnitPath);
  if (std::rename(temporary.c_str(), name.c_str()) != 0) fail();
}
