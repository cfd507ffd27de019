// Heat-affected zones ("INITIAL_STATE_HAZ"): the base material next to a weld
// takes the softened yield stress and the damage of curves of its distance
// to the weld, the weld metal of the base's material the full yield stress
// and no damage. The weld is a set of parts, whose boundary faces (outer
// faces and faces against the base) form the weld surface searched through a
// bucket grid, or a 3-D path. Each point's values go to the welding-state
// routine, which keeps the lower yield stress and the higher damage.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/damage/initial_fields.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "paths.h"
#include "surface_distance.h"

namespace {

constexpr int32_t kw = kKeywordInitialStateHaz;
constexpr int32_t kEntityPath = -11;
constexpr double kFar = 1e20;

int32_t int_field(int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_ikey, kw), keyword_record_length(kPoolI, kw) * (k - 1) + w);
}

struct Zone {
  int32_t yield_curve = 0, damage_curve = 0;
  double d_y = 0.0, d_d = 0.0, width = 0.0, y_ref = 0.0;
  std::vector<char> weld_part, base_part;  // by internal part index
  int32_t path = 0;
  int32_t weld_material = 0, base_material = 0;
};

// Parts of the entity in fields type_field and type_field + 1 flagged in
// `parts`; the path of a weld given as one. Returns the last part's index.
int32_t resolve_entity(int32_t k, int32_t type_field, bool path_allowed, std::vector<char>& parts,
                       int32_t& path) {
  const int32_t type = int_field(k, type_field), id = int_field(k, type_field + 1);
  parts.assign(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  int32_t last = 0;
  if (type == kEntityPartSet) {
    std::vector<int32_t> list;
    int32_t count = 0, set_id = id;
    mark_parts_in_set_(list, count, set_id, 0);
    if (set_id == -1) error1_(kw, k, 1, type_field + 1, kMsgInvalidPartSetId, 1, id, 0, 0);
    for (int32_t j = 0; j < count; ++j) {
      const int32_t part = part_u2i_(list[static_cast<size_t>(j)], 0);
      if (part < 1) continue;
      parts[static_cast<size_t>(part)] = 1;
      last = part;
    }
  } else if (type == kEntityPart) {
    last = part_u2i_(id, 0);
    if (last == 0) error1_(kw, k, 1, type_field + 1, kMsgInvalidPartId, 1, id, 0, 0);
    parts[static_cast<size_t>(last)] = 1;
  } else if (type == kEntityPath && path_allowed) {
    path = path_u2i_(id);
    if (path == 0) error1_(kw, k, 1, type_field + 1, kMsgInvalidPathId, 1, id, 0, 0);
  } else {
    error1_(kw, k, 1, type_field, kMsgInvalidEntityType, 1, type, 0, 0);
  }
  return last;
}

Zone read_zone(int32_t k) {
  Zone z;
  for (int32_t field : {5, 6}) {
    const int32_t id = int_field(k, field);
    const int32_t index = id != 0 ? curve_u2i_(id, 0) : 0;
    if (id != 0 && index == 0) error1_(kw, k, 1, field, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
    (field == 5 ? z.yield_curve : z.damage_curve) = index;
  }
  if (z.yield_curve != 0) {
    z.d_y = curve_xmin_fmax_(z.yield_curve);
    load_curve_(z.yield_curve, z.d_y, z.y_ref);
  }
  if (z.damage_curve != 0) z.d_d = curve_xmin_f0_(z.damage_curve);
  z.width = std::max(z.d_y, z.d_d);
  const int32_t weld = resolve_entity(k, 1, true, z.weld_part, z.path);
  int32_t no_path = 0;
  const int32_t base = resolve_entity(k, 3, false, z.base_part, no_path);
  z.weld_material = weld > 0 ? part_mid_(weld) : 0;
  z.base_material = base > 0 ? part_mid_(base) : 0;
  return z;
}

void echo(int32_t k) {
  if (k == 1) {
    write_iinfo_("[ INITIAL STATE HAZ ]", 0, 21, 0);
    write_blank_();
  }
  const auto name = [](int32_t type) {
    std::array<char, kEntityTypeNameWidth> text{};
    text.fill(' ');
    get_entity_type_(type, text);
    std::string s(text.data(), text.size());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const auto cline = [](std::string_view label, const std::string& text) {
    write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
  };
  const auto shown = [](int32_t id) { return id == -100 ? 0 : id; };
  cline("  Weld entity type", name(int_field(k, 1)));
  iline("  Weld ID", shown(int_field(k, 2)));
  cline("  Base entity type", name(int_field(k, 3)));
  iline("  Base ID", shown(int_field(k, 4)));
  iline("  Yield stress curve ID", int_field(k, 5));
  iline("  Damage curve ID", int_field(k, 6));
  write_blank_();
}

int32_t adjacent_part(int32_t j) {
  return element_pid_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j));
}

// Faces of the weld surface: faces with one adjacent element, or whose first
// and last adjacent elements lie in different parts, of which exactly one
// adjacent element belongs to a weld part.
std::vector<int32_t> weld_surface(const Zone& z) {
  std::vector<int32_t> faces;
  const int32_t count = ig(kFaceCount);
  const auto in_weld = [&z](int32_t part) {
    return part > 0 && static_cast<size_t>(part) < z.weld_part.size() &&
           z.weld_part[static_cast<size_t>(part)] != 0;
  };
  for (int32_t f = 1; f <= count; ++f) {
    const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
    if (end <= first) continue;
    if (end - first > 1 && adjacent_part(first) == adjacent_part(end - 1)) continue;
    int32_t welded = 0;
    for (int32_t j = first; j < end; ++j) welded += in_weld(adjacent_part(j)) ? 1 : 0;
    if (welded == 1) faces.push_back(f);
  }
  return faces;
}

// Weld surface faces sorted into cells by their centres.
struct Buckets {
  std::array<double, 3> origin{}, cell{};
  std::array<int32_t, 3> n{};
  double h = 0.0;
  std::vector<int32_t> start, faces;

  void build(const std::vector<int32_t>& list, double width) {
    std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    double largest = 0.0;
    for (int32_t f : list) {
      const double size = db_at(slot::ip_face_size, f);
      largest = std::max(largest, size);
      for (size_t i = 0; i < 3; ++i) {
        const double c = db_at(slot::ip_face_center, 3LL * (f - 1) + 1 + static_cast<int64_t>(i));
        lo[i] = std::min(lo[i], c - size);
        hi[i] = std::max(hi[i], c + size);
      }
    }
    const double s = std::max(width, largest);
    const double volume = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    h = std::max(std::cbrt(volume / static_cast<double>(list.size())), s);
    int64_t cells = 1;
    for (size_t i = 0; i < 3; ++i) {
      origin[i] = lo[i] - h;
      const double length = hi[i] - lo[i] + 2.0 * h;
      n[i] = std::max(1, static_cast<int32_t>(std::min(std::floor(length / h), 1e6)));
      cell[i] = length / n[i];
      cells *= n[i];
    }
    start.assign(static_cast<size_t>(cells) + 1, 0);
    std::vector<int64_t> home(list.size());
    for (size_t j = 0; j < list.size(); ++j) {
      std::array<int32_t, 3> c{};
      for (size_t i = 0; i < 3; ++i)
        c[i] = std::clamp(
            index(db_at(slot::ip_face_center, 3LL * (list[j] - 1) + 1 + static_cast<int64_t>(i)),
                  i),
            1, n[i]);
      home[j] = linear(c);
      ++start[static_cast<size_t>(home[j])];
    }
    for (size_t j = 1; j < start.size(); ++j) start[j] += start[j - 1];
    faces.assign(list.size(), 0);
    // Filled backwards from each cell's end, so a cell keeps the list order.
    for (size_t j = list.size(); j-- > 0;)
      faces[static_cast<size_t>(--start[static_cast<size_t>(home[j])])] = list[j];
  }
  // 1-based cell of coordinate x on axis i (not clamped).
  int32_t index(double x, size_t i) const {
    return static_cast<int32_t>(std::floor(std::clamp((x - origin[i]) / cell[i], -1e9, 1e9))) + 1;
  }
  int64_t linear(const std::array<int32_t, 3>& c) const {
    return (c[0] - 1) + int64_t{n[0]} * ((c[1] - 1) + int64_t{n[1]} * (c[2] - 1));
  }
  // Faces of the cells that the element's box, enlarged by h, overlaps;
  // false when the box misses the grid.
  bool candidates(int32_t e, int32_t cls, std::vector<int32_t>& out) const {
    std::array<double, 6> box{};
    element_bounding_box_(e, cls, box);
    std::array<int32_t, 3> from{}, to{};
    for (size_t i = 0; i < 3; ++i) {
      from[i] = index(box[i] - h, i);
      to[i] = index(box[3 + i] + h, i);
      if (to[i] < 1 || from[i] > n[i]) return false;
      from[i] = std::max(from[i], 1);
      to[i] = std::min(to[i], n[i]);
    }
    out.clear();
    for (int32_t k = from[2]; k <= to[2]; ++k)
      for (int32_t j = from[1]; j <= to[1]; ++j)
        for (int32_t i = from[0]; i <= to[0]; ++i) {
          const int64_t c = linear({i, j, k});
          out.insert(out.end(), faces.begin() + start[static_cast<size_t>(c)],
                     faces.begin() + start[static_cast<size_t>(c) + 1]);
        }
    return true;
  }
};

// Yield stress and damage of a base point at distance d from the weld.
std::array<double, 6> zone_values(const Zone& z, double d) {
  expression_variable(kVarDistance) = d;
  std::array<double, 6> v{};
  if (z.yield_curve != 0) load_curve_(z.yield_curve, d, v[0]);
  if (z.damage_curve != 0) {
    load_curve_(z.damage_curve, d, v[1]);
    v[1] = std::max(0.0, v[1]);
  }
  if (d > z.d_y) v[0] = z.y_ref;
  return v;
}

void apply_zone(const Zone& z) {
  const bool of_parts = z.path == 0;
  Buckets buckets;
  if (of_parts) {
    const std::vector<int32_t> surface = weld_surface(z);
    // Without weld surface faces no point lies in the zone.
    if (surface.empty()) return;
    buckets.build(surface, z.width);
  }
  const bool same_material = z.weld_material == z.base_material;
  std::vector<int32_t> near;
  near.reserve(256);
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      const int32_t part = element_pid_(e, cls);
      if (part < 1 || static_cast<size_t>(part) >= z.base_part.size()) continue;
      int32_t mark = z.base_part[static_cast<size_t>(part)] != 0 ? 1 : 0;
      if (z.weld_part[static_cast<size_t>(part)] != 0 && same_material) mark = 2;
      if (mark == 0) continue;
      if (of_parts && !buckets.candidates(e, cls, near)) continue;
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 6> v{z.y_ref, 0.0, 0.0, 0.0, 0.0, 0.0};
        if (mark == 1) {
          std::array<double, 3> x{};
          ip_coord_(e, cls, p, x);
          double d = kFar;
          if (of_parts) {
            double no_direction[3] = {};
            int32_t nearest = 0;
            distance_to_surface_(x.data(), near.data(), static_cast<int32_t>(near.size()), d, 1, 0,
                                 0, no_direction, nearest);
          } else {
            double foot[3];
            distance_to_path_(x.data(), z.path, foot, d);
          }
          v = zone_values(z, std::abs(d));
        }
        init_weldsim_state_2_(e, cls, p, v);
      }
    }
  }
}

}  // namespace

void init_haz_() {
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const Zone z = read_zone(k);
    echo(k);
    apply_zone(z);
  }
}
