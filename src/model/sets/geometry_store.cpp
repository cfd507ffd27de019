// Set-up of the geometry store: include transformations, the face cells of
// every geometry with the search grid of part-surface geometries, and the
// "[ GEOMETRIES ]" echo with the node and face lists.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "numerics.h"
#include "sets_internal.h"

using namespace sets_detail;

namespace {

// Grows a named array to at least n elements.
void ensure_capacity(slot::I s, int64_t n) {
  const int64_t have = db_capacity(kPoolI, s);
  if (have < n) db_expand(s, n - have);
}
void ensure_capacity(slot::R s, int64_t n) {
  const int64_t have = db_capacity(kPoolR, s);
  if (have < n) db_expand(s, n - have);
}

// Returned by reference because these words serve in turn as counters, running ends and first
// positions while the cells are filled.
int32_t& ptr(int64_t k) {
  return db_at(slot::ip_geo_list_ptr, k);
}

// Surface faces of a part: exterior, with elements, exactly one of them in
// the part; in increasing face number.
std::vector<int32_t> part_surface_faces(int32_t part) {
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= face_count(); ++f) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
    // A face without elements cannot be assigned to a part.
    if (end <= first) continue;
    int32_t in_part = 0;
    for (int32_t e = first; e < end; ++e)
      in_part +=
          element_pid_(db_at(slot::ip_face_3, 2LL * e - 1), db_at(slot::ip_face_3, 2LL * e)) == part
              ? 1
              : 0;
    // A count of two means the part lies on both sides, so the face is internal to it; a face
    // between two parts counts once for each of them.
    if (in_part == 1) faces.push_back(f);
  }
  return faces;
}

int32_t context_of(int32_t g) {
  return kGeoMessageContextBase + geo_int(g, 3);
}

// Internal part index of a part-surface geometry (message 1 when missing).
int32_t surface_part(int32_t g, int32_t part_offset) {
  // The offset is added to a local copy and the stored ID stays as it was, so both passes of
  // init_primitive_ arrive at the same part.
  int32_t id = static_cast<int32_t>(std::lround(geo_real(g, 6)));
  if (id != 0) id += part_offset;
  const int32_t part = part_u2i_(id, 0);
  if (part == 0) error1_(context_of(g), g, 0, 6, kMsgInvalidPartId, 1, id, 0, 0);
  return part;
}

// Search grid of a part-surface geometry; returns its surface-face count.
int32_t size_part_grid(int32_t g, int32_t part_offset) {
  const int32_t part = surface_part(g, part_offset);
  // inside_part reads the ordinal back as record[1] to find this grid, and treats a part geometry
  // without it as containing nothing.
  geo_real(g, 7) = g;
  const std::vector<int32_t> faces = part_surface_faces(part);
  const int32_t nf = static_cast<int32_t>(faces.size());
  // The cell size below divides by the face count, so an empty surface is reported first.
  if (nf == 0) error0_(context_of(g), g, 0, 0, kMsgNoExternalFaces, 1);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300}, S = 0.0;
  for (int32_t f : faces) {
    const double size = db_at(slot::ip_face_size, f);
    S += size * size * size;
    for (int k = 1; k <= 4; ++k) {
      const int32_t n = face_corner(f, k);
      // A zero corner marks a face with fewer than four corners.
      if (n == 0) continue;
      for (int i = 0; i < 3; ++i)
        lo[i] = std::min(lo[i], coord(n)[i]), hi[i] = std::max(hi[i], coord(n)[i]);
    }
  }
  const double largest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // The margin gives a flat part some thickness. If the largest extent is 10, a direction without
  // extent becomes 0.02 wide, so the volume and the cell widths stay above zero.
  for (int i = 0; i < 3; ++i) lo[i] -= 0.001 * largest, hi[i] += 0.001 * largest;
  const double L[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  int32_t n[3] = {1, 1, 1};
  if (largest > 0.0) {
    // h is the edge of a cube such that the box holds about one cell per face. For sides 4, 2, 1
    // and 8 faces h is 1, and the counts start at 5, 3, 2.
    const double h = std::cbrt(L[0] * L[1] * L[2] / nf);
    for (int i = 0; i < 3; ++i)
      n[i] = static_cast<int32_t>(std::min(L[i] / h, static_cast<double>(nf))) + 1;
    // Lowers the largest counts together until there are no more cells than faces. From 5, 3, 2
    // the steps are 4, 3, 2, then 3, 3, 2, then 2, 2, 2, which makes 8 cells for 8 faces.
    while (static_cast<double>(n[0]) * n[1] * n[2] > nf && (n[0] > 1 || n[1] > 1 || n[2] > 1)) {
      const int32_t m = std::max({n[0], n[1], n[2]});
      for (int32_t& c : n)
        if (c == m) --c;
    }
    // Compares the mean cubed face size with 25 cell volumes. Above 1 the faces are large for the
    // cells and would be listed many times, so the cells are coarsened: q = 8 doubles the cell
    // edge and 6 cells become 3, with at least one kept per axis.
    const double q = S / (nf * 25.0 * (L[0] / n[0]) * (L[1] / n[1]) * (L[2] / n[2]));
    if (q > 1.0) {
      const double c = std::cbrt(q);
      for (int i = 0; i < 3; ++i)
        n[i] = std::max(1, static_cast<int32_t>(std::round(L[i] / ((L[i] / n[i]) * c))));
    }
  }
  for (int i = 0; i < 3; ++i) {
    // These counts and limits are read again by face_cells when the cells are filled and by
    // inside_part for each point; the two must use the same cell widths.
    db_at(slot::ip_geo_list_nbuk, 3LL * (g - 1) + i + 1) = n[i];
    db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 1) = lo[i];
    db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 4) = hi[i];
  }
  return nf;
}

// Cell range of a face along axis i, kept inside the grid (the mid-side
// nodes of a curved face may lie outside the grid box).
void face_cells(int32_t f, int32_t g, int32_t first[3], int32_t last[3]) {
  std::array<double, 3> lo, hi;
  face_xmin_xmax_(f, lo, hi);
  for (int i = 0; i < 3; ++i) {
    const int32_t n = db_at(slot::ip_geo_list_nbuk, 3LL * (g - 1) + i + 1);
    const double x0 = db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 1);
    const double d = (db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 4) - x0) / n;
    auto cell = [&](double x) {
      // Clamped while still a double, so that a far-off coordinate cannot overflow the conversion
      // to an integer.
      const double c = d > 0.0 ? std::floor((x - x0) / d) + 1.0 : 1.0;
      return static_cast<int32_t>(std::clamp(c, 1.0, static_cast<double>(n)));
    };
    first[i] = cell(lo[i]), last[i] = cell(hi[i]);
  }
}

// Fills the cells of a part-surface geometry whose cells follow b.
void fill_part_cells(int32_t g, int32_t b, int32_t part_offset) {
  // Repeats the face selection of size_part_grid, because the first pass keeps only the grid and
  // not the faces.
  const std::vector<int32_t> faces = part_surface_faces(surface_part(g, part_offset));
  int32_t n[3];
  for (int i = 0; i < 3; ++i) n[i] = db_at(slot::ip_geo_list_nbuk, 3LL * (g - 1) + i + 1);
  const int32_t cells = n[0] * n[1] * n[2];
  auto visit = [&](int32_t f, auto&& action) {
    int32_t first[3], last[3];
    face_cells(f, g, first, last);
    for (int32_t k = first[2]; k <= last[2]; ++k)
      for (int32_t j = first[1]; j <= last[1]; ++j)
        for (int32_t i = first[0]; i <= last[0]; ++i)
          action(i + n[0] * (j - 1) + n[0] * n[1] * (k - 1));
  };
  // A counting sort in two visits. Say two new cells receive 2 and 1 faces, starting from b = 0:
  // the words are 2, 1, 0, and the running sum makes them 2, 3, 3, the last position of each cell
  // and the total.
  for (int32_t f : faces) visit(f, [&](int32_t c) { ++ptr(b + c); });
  for (int32_t c = 1; c <= cells; ++c) ptr(b + c + 1) += ptr(b + c);
  // The list holds every counted (face, cell) pair.
  ensure_capacity(slot::ip_geo_list, static_cast<int64_t>(ptr(b + cells + 1)) + 1);
  for (int32_t f : faces)
    visit(f, [&](int32_t c) {
      // Cells are filled from their last position backwards, so the faces of a cell end up in
      // decreasing number. In the example the words fall to 0, 2, 3.
      db_at(slot::ip_geo_list, ptr(b + c)) = f;
      --ptr(b + c);
    });
  // One more step turns the words into first positions: 1, 3, 3. The word after the last cell
  // still holds the total, which is where the next geometry starts counting.
  for (int32_t c = 1; c <= cells; ++c) ++ptr(b + c);
}

// Faces of a non-part geometry, in increasing face number.
std::vector<int32_t> geometry_faces(int32_t g) {
  std::vector<int32_t> mask(static_cast<size_t>(face_count()) + 1, 0), faces;
  int32_t id = geo_int(g, 1);
  mark_faces_in_entity_(mask, kEntityGeometry, id, 0);
  for (int32_t f = 1; f <= face_count(); ++f)
    if (mask[static_cast<size_t>(f - 1)] != 0) faces.push_back(f);
  return faces;
}

void fill_single_cell(int32_t g, int32_t b) {
  const std::vector<int32_t> faces = geometry_faces(g);
  const int32_t m = static_cast<int32_t>(faces.size());
  // On entry this word holds the number of list entries written by earlier geometries.
  const int32_t start = ptr(b + 1);
  ptr(b + 1) += m;
  // Carries the new total forward for the geometry that follows. With start = 3 and two faces, the
  // words become 4 and 5 and the faces go to positions 5 and 4.
  ptr(b + 2) = ptr(b + 1);
  ensure_capacity(slot::ip_geo_list, static_cast<int64_t>(ptr(b + 2)) + 1);
  int32_t position = ptr(b + 1);
  for (int32_t f : faces) db_at(slot::ip_geo_list, position--) = f;
  ptr(b + 1) = start + 1;
}

// ---- Echo -----------------------------------------------------------------------------
void line(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void cline(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}
void lines(int32_t g, std::initializer_list<std::string_view> labels, int first_value) {
  int k = first_value;
  for (std::string_view label : labels) line(label, geo_real(g, k++));
}
void csys_line(int32_t g, bool below_one) {
  const int32_t id = geo_int(g, 2);
  // A box may carry -1, the mark of a turned box, which is not a coordinate system ID and is
  // echoed as global.
  if (below_one ? id < 1 : id == 0)
    cline("  Coordinate system ID", "global");
  else
    iline("  Coordinate system ID", id);
}
int32_t offset_id(int32_t g, int k, int32_t offset) {
  double& v = geo_real(g, k);
  // The shifted ID is written back to the store, so this must run once per geometry; a second call
  // would add the offset again. Zero means no ID and is left alone.
  if (v != 0.0) v = static_cast<double>(static_cast<int32_t>(std::lround(v)) + offset);
  return static_cast<int32_t>(std::lround(v));
}

void echo_geometry(int32_t g, int32_t node_offset, int32_t part_offset) {
  const int32_t type = geo_int(g, 3);
  iline("  GEOMETRY ID", geo_int(g, 1));
  cline("  TITLE", fixed_command_title(kKeywordGeometry, g));
  switch (type) {
    case kGeoBox:
      cline("  Type", "box");
      csys_line(g, true);
      // The turned layout has its origin in fields 18 to 20, the edge lengths in 9 to 11 and two
      // axes in 12 to 17.
      if (geo_int(g, 2) == -1) {
        lines(g, {"  x0", "  y0", "  z0"}, 18);
        lines(g, {"  Lx", "  Ly", "  Lz", "  xn1", "  yn1", "  zn1", "  xn2", "  yn2", "  zn2"}, 9);
      } else {
        lines(g, {"  x1", "  y1", "  z1", "  x2", "  y2", "  z2"}, 6);
      }
      break;
    case kGeoSphere:
      cline("  Type", "sphere");
      csys_line(g, false);
      lines(g, {"  x", "  y", "  z", "  R1", "  R2"}, 6);
      break;
    case kGeoPipe:
      cline("  Type", "pipe");
      csys_line(g, false);
      lines(g,
            {"  x1", "  y1", "  z1", "  x2", "  y2", "  z2", "  R1", "  R2", "  R3", "  R4", "  vx",
             "  vy", "  vz", "  alpha"},
            6);
      break;
    case kGeoEfp: {
      double a[3] = {geo_real(g, 9) - geo_real(g, 6), geo_real(g, 10) - geo_real(g, 7),
                     geo_real(g, 11) - geo_real(g, 8)};
      const double L = std::sqrt(dot_(a, a)), r1 = geo_real(g, 12), r2 = geo_real(g, 13);
      // r2 must be at least r1 for the root in the next test to be real. That test requires the
      // length to cover the depth of the dish: r1 = 3 and r2 = 5 need at least 5 - 4 = 1.
      if (r2 < r1)
        error0_(context_of(g), g, 0, 0, kMsgR2NotLargerThanR1, 1);
      else if (L < r2 - std::sqrt(r2 * r2 - r1 * r1))
        error0_(context_of(g), g, 0, 0, kMsgR2TooSmall, 1);
      cline("  Type", "efp");
      csys_line(g, false);
      lines(g, {"  x1", "  y1", "  z1", "  x2", "  y2", "  z2", "  R1", "  R2", "  R3"}, 6);
      break;
    }
    case kGeoSeedNode: {
      cline("  Type", "seed_node");
      const int32_t a = offset_id(g, 6, node_offset), b = offset_id(g, 7, node_offset);
      iline("  nid1", a);
      iline("  nid2", b);
      line("  ang", geo_real(g, 8));
      break;
    }
    case kGeoPart:
      cline("  Type", "part");
      iline("  Part ID", offset_id(g, 6, part_offset));
      break;
    case kGeoSeedCoordinate: {
      cline("  Type", "seed_coordinate");
      // Converted before the coordinates are printed, although its line comes after them.
      const int32_t pid = offset_id(g, 10, part_offset);
      lines(g, {"  x", "  y", "  z", "  ang"}, 6);
      iline("  Part ID", pid);
      lines(g, {"  xn", "  yn", "  zn"}, 11);
      write_blank_();
      break;
    }
    case kGeoPlane:
      cline("  Type", "plane");
      csys_line(g, false);
      lines(g, {"  x0", "  y0", "  z0", "  xn", "  yn", "  zn"}, 6);
      break;
    case kGeoCombination:
      cline("  Type", "composite");
      for (int k = 1; k <= 8; ++k)
        iline("  Geometry " + std::to_string(k),
              static_cast<int32_t>(std::lround(geo_real(g, 5 + k))));
      break;
    case kGeoEllipsoid:
      cline("  Type", "ellipsoid");
      csys_line(g, false);
      lines(g, {"  x", "  y", "  z", "  Rx", "  Ry", "  Rz"}, 6);
      break;
    default:
      break;
  }
}

// Node and face lists of a geometry: counts in the info file, records
// 3001/3002 in the binary info file.
void geometry_lists(int32_t g) {
  const int32_t n = node_count();
  std::vector<int32_t> mask(static_cast<size_t>(n) + 1, 0), node_ids, faces;
  int32_t id = geo_int(g, 1);
  mark_nodes_in_geometry_(id, mask, kKeywordGeometry);
  for (int32_t k = 1; k <= n; ++k)
    if (mask[static_cast<size_t>(k - 1)] != 0) node_ids.push_back(node_i2u_(k));
  for (int32_t f = 1; f <= face_count(); ++f)
    if (face_all_marked(f, mask)) faces.push_back(f);
  // A combination gets no count lines, but its lists are still written to the binary file below.
  if (geo_int(g, 3) != kGeoCombination) {
    iline("  Number of nodes", static_cast<int32_t>(node_ids.size()));
    iline("  Number of faces", static_cast<int32_t>(faces.size()));
  }
  write_blank_();
  // Nodes are written with their user IDs, faces with their internal numbers; an empty list writes
  // no record.
  if (!node_ids.empty()) write_ibnfo_(kBnfoGeometryFirst, geo_int(g, 1), node_ids);
  if (!faces.empty()) write_ibnfo_(kBnfoGeometrySecond, geo_int(g, 1), faces);
}

void transform_point(int32_t g, int k, int32_t t) {
  include_transform_coordinate_(&geo_real(g, k), t);
}
void transform_vector(int32_t g, int k, int32_t t) {
  include_transform_vector_(&geo_real(g, k), t);
}
void transform_radius(int32_t g, int k, int32_t t) {
  include_transform_radius_(geo_real(g, k), t);
}

void transform_box(int32_t g, int32_t t) {
  // Only boxes given in the global axes are changed. This also stops a box already turned, whose
  // ID is now -1, from being transformed again.
  if (geo_int(g, 2) != 0) return;
  transform_point(g, 6, t);
  transform_point(g, 9, t);
  double e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0};
  include_transform_vector_(e1, t);
  include_transform_vector_(e2, t);
  for (int i = 0; i < 3; ++i) geo_real(g, 12 + i) = e1[i], geo_real(g, 15 + i) = e2[i];
  // Without rotation the two moved corners still describe the box, and the corner layout is kept.
  if (e1[0] == 1.0 && e2[1] == 1.0) return;
  // A turned box: origin at the first corner, edges along the turned axes.
  double e3[3], o[3], d[3];
  cross_(e1, e2, e3);
  for (int i = 0; i < 3; ++i) o[i] = geo_real(g, 6 + i), d[i] = geo_real(g, 9 + i) - o[i];
  const double* axes[3] = {e1, e2, e3};
  for (int k = 0; k < 3; ++k) {
    // Projects the moved diagonal on the turned axes. After a quarter turn about z, corners (0, 0,
    // 0) and (2, 1, 3) become (0, 0, 0) and (-1, 2, 3), and the lengths come out as 2, 1 and 3
    // again.
    double length = dot_(d, axes[k]);
    // A negative edge moves the origin across that axis (the same region).
    if (length < 0.0) {
      for (int i = 0; i < 3; ++i) o[i] += length * axes[k][i];
      length = -length;
    }
    geo_real(g, 9 + k) = length;
  }
  // The first corner becomes zero because the box now runs from its own origin to the edge
  // lengths.
  for (int i = 0; i < 3; ++i) geo_real(g, 18 + i) = o[i], geo_real(g, 6 + i) = 0.0;
  geo_real(g, 21) = -1.0;
  // With -1 here, get_geo_data_ copies the fields unsorted and geo_point_to_local_ uses the stored
  // axes.
  geo_int(g, 2) = -1;
}

}  // namespace

// Rewrites the stored fields in place, so it must run once, and before the grids and face lists
// are built from them. Transformation 0 means none; types without coordinates of their own fall
// through to the default.
void init_primitive_transform_() {
  const int32_t count = geo_count();
  for (int32_t g = 1; g <= count; ++g) {
    const int32_t t = geo_int(g, 4);
    if (t == 0) continue;
    switch (geo_int(g, 3)) {
      case kGeoBox:
        transform_box(g, t);
        break;
      case kGeoSphere:
        transform_point(g, 6, t);
        transform_radius(g, 9, t);
        transform_radius(g, 10, t);
        break;
      case kGeoPipe:
        transform_point(g, 6, t);
        transform_point(g, 9, t);
        for (int k = 12; k <= 15; ++k) transform_radius(g, k, t);
        transform_vector(g, 16, t);
        break;
      case kGeoEfp:
        transform_point(g, 6, t);
        transform_point(g, 9, t);
        for (int k = 12; k <= 14; ++k) transform_radius(g, k, t);
        break;
      case kGeoSpecimen:
        transform_point(g, 6, t);
        transform_point(g, 9, t);
        break;
      case kGeoSeedCoordinate:
        transform_point(g, 6, t);
        transform_vector(g, 11, t);
        break;
      case kGeoPlane:
        transform_point(g, 6, t);
        transform_vector(g, 9, t);
        break;
      case kGeoEllipsoid:
        // The centre follows; the semi-axes stay along the global axes.
        transform_point(g, 6, t);
        break;
      default:
        break;
    }
  }
}

// Pass 1 sizes the grids, records where the cells of each geometry begin and returns the total of
// faces in count. Pass 2 relies on those cell offsets to fill the lists and write the echo, so it
// must come second; count stays 0 there.
void init_primitive_(int32_t& count, int32_t pass) {
  count = 0;
  const int32_t G = geo_count();
  if (G < 1) return;
  ensure_capacity(slot::ip_geo_idata, 10LL * G);
  ensure_capacity(slot::ip_geo_rdata, 10LL * G);
  ensure_capacity(slot::ip_geo_buk0, G + 1LL);
  ensure_capacity(slot::ip_geo_list_nbuk, 3LL * G);
  ensure_capacity(slot::ip_geo_list_bbuk, 6LL * G);
  if (pass == 2) {
    ensure_capacity(slot::ip_geo_list_ptr,
                    static_cast<int64_t>(db_at(slot::ip_geo_buk0, G + 1)) + 1);
    ensure_capacity(slot::ip_geo_list, 1);
    // The fill routines count upwards from these words, so leftovers of an earlier run would shift
    // the positions.
    for (int64_t k = 1; k <= db_capacity(kPoolI, slot::ip_geo_list_ptr); ++k) ptr(k) = 0;
    write_iinfo_("[ GEOMETRIES ]", 0, 14, 0);
    write_blank_();
  }
  int32_t cells = 0;
  for (int32_t g = 1; g <= G; ++g) {
    error_code_(context_of(g), g, 0, 0);
    db_at(slot::ip_geo_idata, 10LL * (g - 1) + 1) = geo_int(g, 1);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    include_transform_id_off_(node_offset, element_offset, part_offset, geo_int(g, 4));
    const bool part = geo_int(g, 3) == kGeoPart;
    if (pass == 1) {
      // Number of cells before this geometry. A part with a 2 by 2 by 2 grid followed by a sphere
      // gives offsets 0 and 8, and 9 as the closing total.
      db_at(slot::ip_geo_buk0, g) = cells;
      if (part) {
        count += size_part_grid(g, part_offset);
        cells += db_at(slot::ip_geo_list_nbuk, 3LL * g - 2) *
                 db_at(slot::ip_geo_list_nbuk, 3LL * g - 1) *
                 db_at(slot::ip_geo_list_nbuk, 3LL * g);
      } else {
        count += static_cast<int32_t>(geometry_faces(g).size());
        // A geometry that is not a part keeps its faces in one cell.
        cells += 1;
      }
      continue;
    }
    const int32_t b = db_at(slot::ip_geo_buk0, g);
    if (part)
      fill_part_cells(g, b, part_offset);
    else
      fill_single_cell(g, b);
    // Must follow the filling of a part's cells, because the echo stores the shifted part ID. With
    // ID 3 and offset 100, surface_part would look for 203 if it ran afterwards.
    echo_geometry(g, node_offset, part_offset);
    geometry_lists(g);
  }
  // Pass 1 closes the offsets with the total number of cells. Pass 2 turns the last running total
  // into an end position one past the final entry, as no further geometry follows to do it.
  if (pass == 1)
    db_at(slot::ip_geo_buk0, G + 1) = cells;
  else
    ++ptr(static_cast<int64_t>(db_at(slot::ip_geo_buk0, G + 1)) + 1);
}

// Returns 0 both for an unknown geometry and for one without a transformation.
int32_t geo_transformation_id_(int32_t geometry_id) {
  const int32_t g = geo_ordinal(geometry_id);
  return g == 0 ? 0 : geo_int(g, 4);
}
