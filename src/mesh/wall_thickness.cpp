// Wall thickness of solid parts: from every surface face of a measured part
// the opposite surface is searched along the inward normal, over a bucket grid
// of the part's surface faces; the distances give node thicknesses (outliers
// pulled down, gaps filled), a part-thickness value per element and the face
// thickness that the wrapped material directions read. Mode 2 copies the
// element values into the history of the two material types that keep them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model_sets.h"
#include "numerics.h"

namespace {

// Larger than any real distance, so std::min takes the first measurement without a special case.
// The tests with == hold because this exact value is copied around and kept out of sums.
constexpr double kUnset = 1e20;
constexpr int kMatParmWidth = 200;
// Column numbers count from 1 within a material's row: material 2 reads index 200 * 1 + 80 - 1 =
// 279.
constexpr int kMatParmDamageModel = 80;
// The largest cell distance tried around a face. Cells are at most as wide as the largest surface
// face, so walls much thicker than 20 such faces stay unmeasured.
constexpr int32_t kSearchRadii = 20;
// Upper bound on the passes of both pull_down_outliers and fill_gaps.
constexpr int32_t kSmoothingPasses = 20;
// Grids of up to this many cells (or 16 per surface face) are kept dense.
constexpr int64_t kDenseCells = 1 << 22;

bool triangle_type(int32_t type) {
  return type == 1 || type == 3 || type == 5;
}

bool regularised_damage_model(int32_t model) {
  return model == 14 || model == 16 || model == 17 || model == 19;
}

struct Vec {
  double x[3];
};

// Arrays handed to the measurement, in the order of its argument list.
struct FaceArrays {
  // All face, node and element numbers count from 1. face1 has six words per face, corner nodes in
  // words 1-4 and the type in word 5. face2 holds offsets into face3, whose entries are (element,
  // class) pairs. With face2 = 1, 3, 4, face 1 owns entries 1 and 2, and face 2 owns entry 3.
  std::span<const int32_t> ext, face1, face2, face3;
  std::span<const double> size, area;
  // The one output array here: test_candidate writes accepted distances into it and clean_faces
  // zeroes some of them at the end.
  std::span<float> thickness;
  std::span<const int32_t> split_neigh, split_n2m;
  std::span<const double> coord, mat_parm;
};

// Work state of one measurement call.
class WallThickness {
 public:
  // Most work arrays get one extra entry so that numbers counting from 1 index them directly.
  // mask_ is the exception: face f sits at f - 1, because its data is handed to
  // mark_faces_in_entity_ as a plain array of faces.
  explicit WallThickness(const FaceArrays& a)
      : a_(a),
        faces_(ig(kFaceCount)),
        nodes_(ig(kNodeCount)),
        splitting_(ig(kNodeSplitting) >= 1 && !a.split_neigh.empty() && !a.split_n2m.empty()) {
    // Gives every solid element one number across classes. With 10 elements in class 1 and 5 in
    // class 2 the offsets are 0 and 10, so element 3 of class 2 becomes 13.
    int64_t offset = 0;
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      class_offset_[static_cast<size_t>(c)] = offset;
      offset += ig(kSolidCountFirst + c - 1);
    }
    const size_t nf = static_cast<size_t>(faces_) + 1, nn = static_cast<size_t>(nodes_) + 1;
    normal_.resize(nf);
    centroid_.resize(nf);
    working_.resize(nf);
    candidate_.assign(nf, 0);
    mask_.resize(nf);
    node_t_.resize(nn);
    measured_.resize(nn);
    node_copy_.resize(nn);
    node_sum_.resize(nn);
    node_count_.resize(nn);
    // Filled once here and not reset per part in measure_part, because clean_faces reads the
    // values of all parts after the last one is done.
    face_min_.assign(static_cast<size_t>(offset) + 1, kUnset);
    part_elements_.resize(static_cast<size_t>(ig(kPartCount)) + 1);
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      for (int32_t e = 1; e <= ig(kSolidCountFirst + c - 1); ++e) {
        const int32_t p = element_pid_(e, c);
        if (p >= 1 && p <= ig(kPartCount)) part_elements_[static_cast<size_t>(p)].push_back({e, c});
      }
  }

  // Geometry comes first since each part copies the normals, and clean_faces last since it
  // compares with the minima of elements that may belong to different parts.
  void run() {
    face_geometry();
    const int32_t parts = ig(kPartCount);
    for (int32_t k = 1; k <= parts; ++k)
      if (selected(k)) measure_part(k);
    clean_faces();
  }

 private:
  // Held by reference, so the FaceArrays passed in must outlive this object; thickness_1_ keeps it
  // as a local for that time.
  const FaceArrays& a_;
  int32_t faces_, nodes_;
  bool splitting_;
  std::array<int64_t, kSolidClassCount + 1> class_offset_{};
  // normal_ keeps the directions as computed from the corners; working_ is the copy whose signs
  // are adapted to the part being measured.
  std::vector<Vec> normal_, centroid_, working_;
  // candidate_ holds the last face that tested a given face. measured_ marks nodes that got a
  // distance from search itself, which fill_gaps must not overwrite.
  std::vector<int32_t> candidate_, mask_, measured_, node_count_;
  std::vector<double> node_t_, node_copy_, node_sum_, face_min_;
  std::vector<int32_t> surface_;
  struct Element {
    int32_t e, cls;
  };
  std::vector<std::vector<Element>> part_elements_;  // by part, in class and index order
  std::vector<Element> members_;                     // elements of the part's node set
  // Grid of the part being measured.
  std::array<double, 3> x0_{}, delta_{};
  std::array<int32_t, 3> cells_{};
  // The faces of cell_ids_[i] are cell_faces_[cell_start_[i] .. cell_start_[i + 1] - 1].
  // Dense grids list every cell (cell_ids_ stays empty, cell c is entry c - 1);
  // a grid of many more cells than faces (a fine mesh of a large part) lists
  // the non-empty cells only, by sorted linear index.
  bool dense_ = true;
  std::vector<int64_t> cell_ids_;
  std::vector<int32_t> cell_start_, cell_faces_;
  double mean_thickness_ = 0.0;

  const double* x(int32_t node) const {
    return a_.coord.data() + 3 * static_cast<size_t>(node - 1);
  }
  int32_t record(int32_t f, int k) const {
    return a_.face1[6 * static_cast<size_t>(f - 1) + k - 1];
  }
  // Node 0 means no node and passes through. With splitting on, nodes that map to the same number
  // share one thickness entry.
  int32_t mapped(int32_t node) const {
    return splitting_ && node > 0 ? a_.split_n2m[static_cast<size_t>(node - 1)] : node;
  }
  int32_t entry_element(int32_t j) const { return a_.face3[2 * static_cast<size_t>(j - 1)]; }
  int32_t entry_class(int32_t j) const { return a_.face3[2 * static_cast<size_t>(j - 1) + 1]; }
  int32_t first_entry(int32_t f) const { return a_.face2[static_cast<size_t>(f - 1)]; }
  int32_t end_entry(int32_t f) const { return a_.face2[static_cast<size_t>(f)]; }
  int32_t entry_part(int32_t j) const { return element_pid_(entry_element(j), entry_class(j)); }
  // The returned reference stays valid as face_min_ is not resized after construction. The index
  // is the class offset plus the element number, as in the keys of pull_down_outliers.
  double& face_min(int32_t e, int32_t cls) {
    return face_min_[static_cast<size_t>(class_offset_[static_cast<size_t>(cls)] + e)];
  }
  double& t(int32_t node) { return node_t_[static_cast<size_t>(node)]; }
  // Corner nodes of face f (a triangle has three).
  int32_t corners(int32_t f, std::array<int32_t, 4>& c) const {
    for (int k = 0; k < 4; ++k) c[static_cast<size_t>(k)] = record(f, k + 1);
    // A triangle may be stored with a zero fourth node or with the third node repeated. Counting
    // either as a fourth corner would read node 0 or weight one corner twice.
    return c[3] == 0 || c[3] == c[2] ? 3 : 4;
  }

  // Step 2: unit normal and centroid of every face from its corners.
  void face_geometry() {
    for (int32_t f = 1; f <= faces_; ++f) {
      std::array<int32_t, 4> c{};
      const int32_t n = corners(f, c);
      Vec& nm = normal_[static_cast<size_t>(f)];
      Vec& ce = centroid_[static_cast<size_t>(f)];
      const double *x1 = x(c[0]), *x2 = x(c[1]), *x3 = x(c[2]);
      double d1[3], d2[3], length = 0.0;
      // A triangle uses two edges, a quad its two diagonals, which gives a mean normal even when
      // the quad is warped. Both follow the corner order: for the unit square (0,0), (1,0), (1,1),
      // (0,1) the diagonals (1,1) and (-1,1) have cross product +2 in z, the same side as the
      // edges of its first triangle.
      if (triangle_type(record(f, 5)) || n == 3) {
        for (int i = 0; i < 3; ++i) {
          d1[i] = x2[i] - x1[i];
          d2[i] = x3[i] - x1[i];
          ce.x[i] = (x1[i] + x2[i] + x3[i]) / 3.0;
        }
      } else {
        const double* x4 = x(c[3]);
        for (int i = 0; i < 3; ++i) {
          d1[i] = x3[i] - x1[i];
          d2[i] = x4[i] - x2[i];
          ce.x[i] = (x1[i] + x2[i] + x3[i] + x4[i]) / 4.0;
        }
      }
      cross_(d1, d2, nm.x);
      normalize_(nm.x, length);
    }
  }

  // Step 3: damage model 14, 16, 17 or 19, forming, or the direction set-up.
  bool selected(int32_t k) const {
    // Either setting selects all parts, whatever their material; the damage model decides only
    // when both are off.
    if (ig(kFormingOutput) == 1 || ig(kWallThicknessForDirections) != 0) return true;
    const int32_t mat = part_mid_(k);
    if (mat < 1) return false;
    // The model number is stored as a double, so it is rounded to the nearest integer before
    // comparing instead of being truncated.
    const double model =
        a_.mat_parm[static_cast<size_t>(kMatParmWidth) * (mat - 1) + kMatParmDamageModel - 1];
    return regularised_damage_model(static_cast<int32_t>(std::lround(model)));
  }

  // The steps depend on their order: the surface gives the area and cell size, the grid serves the
  // searches, and the node values they leave are corrected, spread over elements and filled before
  // the element values are taken. Starting from a fresh copy of the normals undoes the sign
  // changes made for the previous part.
  void measure_part(int32_t k) {
    // Step 4.
    working_ = normal_;
    std::fill(mask_.begin(), mask_.end(), 0);
    std::fill(node_t_.begin(), node_t_.end(), kUnset);
    std::fill(measured_.begin(), measured_.end(), 0);
    // Step 5.
    double volume = 0.0;
    for (const Element& el : part_elements_[static_cast<size_t>(k)])
      volume += element_volume_(el.e, el.cls);
    double area = 0.0, size = 0.0;
    std::array<double, 3> lo{kUnset, kUnset, kUnset}, hi{-kUnset, -kUnset, -kUnset};
    surface_faces(k, area, size, lo, hi);
    // Leaves before the division by area; such a part keeps no measurement, and its elements get
    // no value from this call.
    if (surface_.empty()) return;  // step 7
    build_grid(size, lo, hi);      // steps 8, 9
    // For a thin plate the two large faces dominate the area, so 2V/A comes close to its
    // thickness. A plate of 100 x 100 x 2 has V = 20000 and A = 20800, giving about 1.92. It
    // serves as a floor below which values are not treated as outliers.
    mean_thickness_ = 2.0 * volume / area;
    for (int32_t f : surface_) search(f);  // step 10
    // From here on node_t_ holds the working values, while node_copy_ collects what replaces them
    // in element_corner_minimum.
    node_copy_ = node_t_;                  // step 11
    pull_down_outliers();                  // step 12
    surface_face_minimum(k);               // step 13
    // The sparse branch of build_grid appends to the cell lists, so entries left from this part
    // would mix with those of the next.
    cell_ids_.clear();                     // step 14
    cell_start_.clear();
    cell_faces_.clear();
    mark_members(k);
    element_corner_minimum();  // steps 15, 16
    fill_gaps(k);              // step 17
    element_values();          // step 18
  }

  // Step 6: the faces of part k that bound it, with their area, centroid
  // range and the largest face size.
  void surface_faces(int32_t k, double& area, double& size, std::array<double, 3>& lo,
                     std::array<double, 3>& hi) {
    // Decides from the elements attached to a marked face. Two sides in the same part make it
    // interior, two sides in different parts make it an interface, and a single side counts only
    // when the face is exterior and its element is in part k.
    surface_.clear();
    int32_t id = part_i2u_(k);
    mark_faces_in_entity_(std::span<int32_t>(mask_.data(), static_cast<size_t>(faces_)),
                          kEntityPart, id, 0);
    for (int32_t f = 1; f <= faces_; ++f) {
      int32_t& m = mask_[static_cast<size_t>(f - 1)];
      if (m == 0) continue;
      const int32_t first = first_entry(f), end = end_entry(f);
      if (end - first > 1) {
        const int32_t p1 = entry_part(first);
        if (p1 == entry_part(end - 1)) {
          m = 0;
        } else if (p1 == k) {
          // test_candidate accepts hits on the side opposite to the working normal, so that normal
          // has to point out of part k. An interface is reversed when k is its first entry and
          // left alone when k is its last.
          for (double& v : working_[static_cast<size_t>(f)].x) v = -v;
        }
      } else if (end - first == 1) {
        if (a_.ext[static_cast<size_t>(f - 1)] == 0 || entry_part(first) != k) m = 0;
      } else {
        m = 0;
      }
      // Splitting gives an interior face a separate neighbour face, so it has one element and
      // could look like a boundary. It is dropped when the neighbour belongs to the same part.
      if (m != 0 && splitting_) {
        const int32_t g = a_.split_neigh[static_cast<size_t>(f - 1)];
        if (g > 0 && entry_part(first_entry(g)) == k) m = 0;
      }
      if (m == 0) continue;
      surface_.push_back(f);
      area += a_.area[static_cast<size_t>(f - 1)];
      size = std::max(size, a_.size[static_cast<size_t>(f - 1)]);
      for (size_t i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], centroid_[static_cast<size_t>(f)].x[i]);
        hi[i] = std::max(hi[i], centroid_[static_cast<size_t>(f)].x[i]);
      }
    }
  }

  // Cell of a point per axis, clamped to the grid.
  std::array<int32_t, 3> cell_of(const double* p) const {
    // Cells count from 1: with origin 0 and width 2, a point at 5 gives floor(2.5) + 1 = 3. The
    // clamp is applied to the double, before the cast, so a point far outside cannot overflow the
    // integer.
    std::array<int32_t, 3> c{};
    for (size_t i = 0; i < 3; ++i) {
      const double v = std::floor((p[i] - x0_[i]) / delta_[i]) + 1.0;
      c[i] = static_cast<int32_t>(std::clamp(v, 1.0, static_cast<double>(cells_[i])));
    }
    return c;
  }
  int64_t linear(int32_t ix, int32_t iy, int32_t iz) const {
    // x runs fastest, which makes the cells of a row consecutive; the dense branch of search
    // relies on that. In a grid of 4 x 3 x 2 cells, (2, 3, 1) becomes 2 * 4 + 2 = 10. The products
    // are formed in 64 bits because the cell count can exceed 32 bits.
    return (int64_t{iz} - 1) * cells_[0] * cells_[1] + (int64_t{iy} - 1) * cells_[0] + ix;
  }

  void build_grid(double size, const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    // The margin keeps the outermost centroids off the grid border and gives a flat set of faces a
    // nonzero extent, so cell_of can divide by the cell width.
    const double margin = 0.001 * size;
    for (size_t i = 0; i < 3; ++i) {
      x0_[i] = lo[i] - margin;
      const double extent = hi[i] - lo[i] + 2.0 * margin;
      // Adding 1 keeps a cell no wider than the largest face: an extent of 10.5 and a size of 2
      // give 5 + 1 = 6 cells of 1.75. The cap keeps the cast within 32 bits.
      cells_[i] =
          size > 0.0 ? static_cast<int32_t>(std::min(std::floor(extent / size), 1e9)) + 1 : 1;
      delta_[i] = extent / cells_[i];
    }
    // Faces sorted by cell, those of one cell in list order.
    std::vector<std::pair<int64_t, int32_t>> keyed(surface_.size());
    for (size_t j = 0; j < surface_.size(); ++j) {
      const std::array<int32_t, 3> c = cell_of(centroid_[static_cast<size_t>(surface_[j])].x);
      keyed[j] = {linear(c[0], c[1], c[2]), static_cast<int32_t>(j)};
    }
    std::sort(keyed.begin(), keyed.end());
    cell_faces_.resize(keyed.size());
    for (size_t j = 0; j < keyed.size(); ++j)
      cell_faces_[j] = surface_[static_cast<size_t>(keyed[j].second)];
    const int64_t cells = int64_t{cells_[0]} * cells_[1] * cells_[2];
    // The dense form costs memory per cell but finds a cell by direct index, so it is used while
    // the cell count stays moderate or in proportion to the faces. With 300000 faces the limit is
    // 4.8 million cells.
    dense_ = cells <= std::max<int64_t>(kDenseCells, 16 * static_cast<int64_t>(keyed.size()));
    if (dense_) {
      // Counting at index c for cell c, then summing, leaves the start of cell c at c - 1 and its
      // end at c. Counts of 2, 0 and 3 become 0, 2, 2, 5, so cell 3 holds positions 2 to 4.
      cell_start_.assign(static_cast<size_t>(cells) + 1, 0);
      for (const auto& k : keyed) ++cell_start_[static_cast<size_t>(k.first)];
      for (size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
      return;
    }
    for (size_t j = 0; j < keyed.size(); ++j) {
      if (j == 0 || keyed[j].first != keyed[j - 1].first) {
        cell_ids_.push_back(keyed[j].first);
        cell_start_.push_back(static_cast<int32_t>(j));
      }
    }
    // Closing entry: cell() reads the start of the next listed cell to find where the last one
    // ends.
    cell_start_.push_back(static_cast<int32_t>(keyed.size()));
  }

  // The faces of cell c (none when it is empty).
  std::span<const int32_t> cell(int64_t c) const {
    if (dense_)
      return {cell_faces_.data() + cell_start_[static_cast<size_t>(c - 1)],
              static_cast<size_t>(cell_start_[static_cast<size_t>(c)] -
                                  cell_start_[static_cast<size_t>(c - 1)])};
    // The binary search needs cell_ids_ in ascending order, which holds because the IDs were
    // appended from the sorted pairs.
    const auto it = std::lower_bound(cell_ids_.begin(), cell_ids_.end(), c);
    if (it == cell_ids_.end() || *it != c) return {};
    const size_t i = static_cast<size_t>(it - cell_ids_.begin());
    return {cell_faces_.data() + cell_start_[i],
            static_cast<size_t>(cell_start_[i + 1] - cell_start_[i])};
  }

  // Step 10: nearest opposite face of the part along the inward normal of f.
  void search(int32_t f) {
    // The search starts at the centre of f. All zeros is the centre of a quad, three thirds that
    // of a triangle. The size h of the first attached element later rejects hits that are too
    // close.
    const int32_t j = first_entry(f);
    const double h = element_size_(entry_element(j), entry_class(j));
    const double* n = working_[static_cast<size_t>(f)].x;
    std::array<double, 3> s{0.0, 0.0, 0.0};
    if (triangle_type(record(f, 5))) s = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    std::array<double, 3> p{};
    face_coord_at_parametric_location_(f, s, p);
    std::array<int32_t, 4> own{};
    const int32_t own_count = corners(f, own);
    for (int32_t& c : own) c = mapped(c);
    const std::array<int32_t, 3> at = cell_of(p.data());
    // Radius r searches the cube of cells within r of P's cell. The faces of
    // its inner cells were all tested at smaller radii (the candidate mark
    // skips them), so only the shell of cells at distance r is visited, in
    // the same z, y, x order.
    for (int32_t r = 0; r <= kSearchRadii; ++r) {
      // Reset per radius without losing anything, since the loop returns after the first radius
      // that produced a hit.
      double best = kUnset;
      const auto range = [&](size_t i) {
        return std::pair{std::max(1, at[i] - r), std::min(cells_[i], at[i] + r)};
      };
      const auto [z0, z1] = range(2);
      const auto [y0, y1] = range(1);
      const auto [xa, xb] = range(0);
      const auto visit = [&](int32_t ix, int32_t iy, int32_t iz) {
        for (int32_t g : cell(linear(ix, iy, iz))) test_candidate(f, g, p, n, h, best);
      };
      for (int32_t iz = z0; iz <= z1; ++iz) {
        for (int32_t iy = y0; iy <= y1; ++iy) {
          // A row on a z or y side of the cube belongs to the shell over its whole length; any
          // other row adds just its two end cells. For r = 1 away from the borders that is 18 + 6
          // + 2 = 26 cells, the 27 of the cube less the centre.
          if (std::abs(iz - at[2]) == r || std::abs(iy - at[1]) == r) {
            if (dense_) {
              // The cells of a row are consecutive: one range of faces.
              const size_t from =
                  static_cast<size_t>(cell_start_[static_cast<size_t>(linear(xa, iy, iz) - 1)]);
              const size_t to =
                  static_cast<size_t>(cell_start_[static_cast<size_t>(linear(xb, iy, iz))]);
              for (size_t q = from; q < to; ++q) test_candidate(f, cell_faces_[q], p, n, h, best);
            } else {
              for (int32_t ix = xa; ix <= xb; ++ix) visit(ix, iy, iz);
            }
          } else {
            if (at[0] - r >= 1) visit(at[0] - r, iy, iz);
            if (r > 0 && at[0] + r <= cells_[0]) visit(at[0] + r, iy, iz);
          }
          for (int32_t k = 0; k < own_count; ++k) {
            const int32_t node = own[static_cast<size_t>(k)];
            // A node shared by several faces keeps the smallest distance found from any of them.
            // While nothing is found, best equals kUnset, the test fails and the node is not
            // marked as measured.
            if (node > 0 && t(node) > best) {
              t(node) = best;
              measured_[static_cast<size_t>(node)] = 1;
            }
          }
        }
      }
      if (best < kUnset) return;
    }
  }

  void test_candidate(int32_t f, int32_t g, const std::array<double, 3>& p, const double* n,
                      double h, double& best) {
    // The mark is the number of the searching face, so nothing has to be cleared between searches.
    // Face numbers start at 1, hence the initial 0 matches none.
    if (g == f || candidate_[static_cast<size_t>(g)] == f) return;
    candidate_[static_cast<size_t>(g)] = f;
    // The normals must differ by more than about 114 degrees. The far side of a plate gives -1 and
    // passes; a side face at a right angle gives 0 and is skipped.
    if (dot_(n, working_[static_cast<size_t>(g)].x) > -0.4) return;
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(g, nodes);
    const bool quad = !triangle_type(face_type_(g)) && nodes[3] != 0 && nodes[3] != nodes[2];
    const int32_t n1 = mapped(nodes[0]), n2 = mapped(nodes[1]), n3 = mapped(nodes[2]);
    int32_t inside = 0;
    double l[3] = {0.0, 0.0, 0.0};
    std::array<double, 3> s{};
    thickness_parloc_tri_(x(n1), x(n2), x(n3), p.data(), n, inside, l);
    if (inside == 1) {
      // Turns area coordinates into quad coordinates for the half made of corners 1, 2, 3, which
      // lie at (-1,-1), (1,-1) and (1,1). For example l = (0, 1, 0) gives (1, -1), corner 2.
      s = quad ? std::array<double, 3>{-l[0] + l[1] + l[2], -l[0] - l[1] + l[2], 0.0}
               : std::array<double, 3>{l[0], l[1], l[2]};
    } else if (quad) {
      // The other half, corners 3, 4 and 1, has its own conversion: l = (0, 1, 0) gives (-1, 1),
      // corner 4. The flag is still 0 here, as the first call left it unset.
      thickness_parloc_tri_(x(n3), x(mapped(nodes[3])), x(n1), p.data(), n, inside, l);
      if (inside != 1) return;
      s = {l[0] - l[1] - l[2], l[0] + l[1] - l[2], 0.0};
    } else {
      return;
    }
    std::array<double, 3> q{};
    face_coord_at_parametric_location_(g, s, q);
    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double dist = std::sqrt(dot_(d, d));
    // A positive product means the hit lies behind f, through the material. Hits nearer than 0.9
    // of the element size are refused, then the shortest remaining one wins and is stored at once
    // as the thickness of f.
    if (dot_(d, n) > 0.0 && dist > 0.9 * h && dist < best) {
      best = dist;
      a_.thickness[static_cast<size_t>(f - 1)] = static_cast<float>(dist);
    }
  }

  // Step 12: node thicknesses more than twice the thinnest corner of an
  // element (and above the mean thickness) are pulled down to it. Elements
  // whose corners all lack a thickness change nothing, so the passes visit
  // only the elements at a measured node, in class and index order.
  void pull_down_outliers() {
    std::vector<int64_t> keys;
    for (int32_t node = 1; node <= nodes_; ++node) {
      if (t(node) == kUnset) continue;
      // The row of a node in ip_node_ccon1 delimits its (element, class) pairs in ip_node_ccon2.
      // Pairs of other than solid classes are skipped because class_offset_ covers only the solid
      // ones.
      const int32_t end = db_at(slot::ip_node_ccon1, node + 1);
      for (int32_t j = db_at(slot::ip_node_ccon1, node); j < end; ++j) {
        const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
        const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
        if (c >= 1 && c <= kSolidClassCount)
          keys.push_back(class_offset_[static_cast<size_t>(c)] + e);
      }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<Element> near;
    near.reserve(keys.size());
    for (int64_t key : keys) {
      // Undoes the numbering by stepping down to the last class whose offset is below the key.
      // With offsets 0 and 10, key 10 is element 10 of class 1 and key 11 is element 1 of class 2,
      // so the comparison has to include equality.
      int32_t c = kSolidClassCount;
      while (class_offset_[static_cast<size_t>(c)] >= key) --c;
      near.push_back({static_cast<int32_t>(key - class_offset_[static_cast<size_t>(c)]), c});
    }
    for (int32_t pass = 0; pass < kSmoothingPasses; ++pass) {
      for (const Element& el : near) {
        const size_t nc = static_cast<size_t>(kClassCorners[el.cls]);
        std::array<int32_t, kMaxElementNodes> list{};
        element_nodes_(el.e, el.cls, list);
        double e_min = kUnset;
        for (size_t k = 0; k < nc; ++k)
          if (list[k] > 0 && t(list[k]) > 0.0 && t(list[k]) < kUnset)
            e_min = std::min(e_min, t(list[k]));
        // With a mean of 2 and a thinnest corner of 1.5 the limit is 3: a corner at 3.5 drops to
        // 1.5, one at 2.8 stays. Values change in place, so later elements and passes see them and
        // a low value can travel through the mesh.
        const double limit = std::max(mean_thickness_, 2.0 * e_min);
        for (size_t k = 0; k < nc; ++k) {
          const int32_t node = list[k];
          if (node < 1 || t(node) == kUnset || t(node) <= 0.0 || t(node) <= limit) continue;
          t(node) = e_min;
          // Withdraws the value from the copy too, so the node ends up without a thickness unless
          // element_corner_minimum writes one for it.
          node_copy_[static_cast<size_t>(node)] = kUnset;
        }
      }
    }
  }

  // Step 13: the thinnest corner of each surface face, kept per element.
  void surface_face_minimum(int32_t k) {
    for (int32_t f : surface_) {
      std::array<int32_t, 4> c{};
      const int32_t n = corners(f, c);
      double m = std::min(t(c[0]), kUnset);
      for (int32_t j = 1; j < n; ++j) m = std::min(m, t(c[static_cast<size_t>(j)]));
      if (m == kUnset) continue;
      const int32_t first = first_entry(f), last = end_entry(f) - 1;
      int32_t j = 0;
      // An interface has elements of two parts; the minimum goes to the one in part k. An element
      // with several surface faces keeps the thinnest of them.
      if (entry_part(first) == k) {
        j = first;
      } else if (entry_part(last) == k) {
        j = last;
      }
      if (j == 0) continue;
      double& fm = face_min(entry_element(j), entry_class(j));
      fm = std::min(fm, m);
    }
  }

  // Elements whose nodes all belong to part k, per class in index order.
  void mark_members(int32_t k) {
    members_.clear();
    const int32_t id = part_i2u_(k);
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      const int32_t count = ig(kSolidCountFirst + c - 1);
      if (count == 0) continue;
      std::vector<int32_t> flags(static_cast<size_t>(count), 0);
      mark_elements_in_set_(kEntityPart, id, c, flags, 0);
      for (int32_t e = 1; e <= count; ++e)
        if (flags[static_cast<size_t>(e - 1)] != 0) members_.push_back({e, c});
    }
  }

  // Visits the members of the part with their corner nodes, split-mapped.
  template <class Visit>
  void each_member(Visit&& visit) {
    for (const Element& el : members_) {
      std::array<int32_t, kMaxElementNodes> list{};
      element_nodes_(el.e, el.cls, list);
      const size_t nc = static_cast<size_t>(kClassCorners[el.cls]);
      for (size_t j = 0; j < nc; ++j) list[j] = mapped(list[j]);
      visit(el.e, el.cls, std::span<const int32_t>(list.data(), nc));
    }
  }

  // Returns kUnset when no corner has a thickness, which callers then compare like any other
  // value.
  double corner_minimum(std::span<const int32_t> corners) {
    double a = kUnset;
    for (int32_t node : corners)
      if (node > 0) a = std::min(a, t(node));
    return a;
  }

  // Steps 15 and 16.
  void element_corner_minimum() {
    each_member([&](int32_t e, int32_t c, std::span<const int32_t> corners) {
      // Reads node_t_ and writes node_copy_, so the result of one element does not feed the next.
      // A node shared by several elements ends with the minimum of the one visited last, which
      // makes the order of members_ part of the result.
      const double a = corner_minimum(corners);
      for (int32_t node : corners)
        if (node > 0) node_copy_[static_cast<size_t>(node)] = a;
      double& fm = face_min(e, c);
      // Drops a face distance that disagrees with the corners: with a = 2 and a mean of 2.5, a
      // value of 6 exceeds 4 and is unset. element_values then falls back to the corner minimum.
      if (fm > std::max(2.0 * a, mean_thickness_)) fm = kUnset;
    });
    node_t_ = node_copy_;
  }

  // Step 17: nodes left without a thickness take the mean of the measured
  // corners of the faces around them.
  void fill_gaps(int32_t k) {
    std::fill(mask_.begin(), mask_.end(), 0);
    int32_t id = part_i2u_(k);
    mark_faces_in_entity_(std::span<int32_t>(mask_.data(), static_cast<size_t>(faces_)),
                          kEntityPart, id, 0);
    std::vector<int32_t> open;
    // The list is built once and kept for all passes; faces whose corners all have a value need no
    // work.
    for (int32_t f = 1; f <= faces_; ++f) {
      if (mask_[static_cast<size_t>(f - 1)] == 0) continue;
      std::array<int32_t, 4> c{};
      const int32_t n = corners(f, c);
      for (int32_t j = 0; j < n; ++j)
        if (t(mapped(c[static_cast<size_t>(j)])) == kUnset) {
          open.push_back(f);
          break;
        }
    }
    if (open.empty()) return;
    for (int32_t pass = 0; pass < kSmoothingPasses; ++pass) {
      std::fill(node_sum_.begin(), node_sum_.end(), 0.0);
      std::fill(node_count_.begin(), node_count_.end(), 0);
      bool again = false;
      for (int32_t f : open) {
        std::array<int32_t, 4> c{};
        const int32_t n = corners(f, c);
        double sum = 0.0;
        int32_t known = 0;
        for (int32_t j = 0; j < n; ++j) {
          const int32_t node = mapped(c[static_cast<size_t>(j)]);
          if (t(node) != kUnset) sum += t(node), ++known;
        }
        // No corner can supply a value yet. Another pass is requested, as neighbouring faces may
        // have filled one of these corners by then.
        if (known == 0) {
          again = true;
          continue;
        }
        for (int32_t j = 0; j < n; ++j) {
          const size_t node = static_cast<size_t>(mapped(c[static_cast<size_t>(j)]));
          if (measured_[node] != 0) continue;
          // Contributions are gathered first and applied after the loop, so a pass depends only on
          // values from before it and not on face order. A node beside faces with means of 3 and 5
          // gets 4.
          node_sum_[node] += sum / known;
          ++node_count_[node];
        }
      }
      for (int32_t node = 1; node <= nodes_; ++node)
        if (node_count_[static_cast<size_t>(node)] > 0)
          t(node) = node_sum_[static_cast<size_t>(node)] / node_count_[static_cast<size_t>(node)];
      if (!again) break;
    }
  }

  // Step 18.
  void element_values() {
    each_member([&](int32_t e, int32_t c, std::span<const int32_t> corners) {
      double v = corner_minimum(corners);
      const double fm = face_min(e, c);
      // The surface distance is preferred unless it is at least three times the corner minimum.
      // With v = 2, a distance of 5 is taken and one of 7 is not.
      if (fm < 3.0 * v) v = fm;
      set_element_part_thickness_(e, c, v);
    });
  }

  // Step 19: a face distance more than twice the thickness of an element
  // next to it (a side face looking along the wall) is dropped.
  void clean_faces() {
    for (int32_t f = 1; f <= faces_; ++f) {
      const int32_t first = first_entry(f), end = end_entry(f);
      if (end <= first) continue;
      float& th = a_.thickness[static_cast<size_t>(f - 1)];
      // For a face with one element both entries are the same and the second test changes nothing.
      // An element without a minimum still holds kUnset, so it never causes a drop. A minimum of 2
      // keeps a distance of 3.9 and zeroes one of 4.1.
      for (int32_t j : {first, end - 1})
        if (th > 2.0 * face_min(entry_element(j), entry_class(j))) th = 0.0f;
    }
  }
};

template <class T>
std::span<T> view(auto k) {
  return db_view(k).span();
}

}  // namespace

// Moves the triangle along n into the plane through p at right angles to n and computes the area
// coordinates of p there, so it tells whether the line through p along n meets the triangle. n
// must have unit length. The caller must set inside to 0 first, because this function only ever
// sets it to 1.
void thickness_parloc_tri_(const double* a, const double* b, const double* c, const double* p,
                           const double* n, int32_t& inside, double* l) {
  const double da = (a[0] - p[0]) * n[0] + (a[1] - p[1]) * n[1] + (a[2] - p[2]) * n[2];
  const double db = (b[0] - p[0]) * n[0] + (b[1] - p[1]) * n[1] + (b[2] - p[2]) * n[2];
  const double dc = (c[0] - p[0]) * n[0] + (c[1] - p[1]) * n[1] + (c[2] - p[2]) * n[2];
  double pa[3], pb[3], pc[3], e_bc[3], e_ca[3];
  for (int i = 0; i < 3; ++i) {
    pa[i] = a[i] - da * n[i];
    pb[i] = b[i] - db * n[i];
    pc[i] = c[i] - dc * n[i];
    e_bc[i] = pc[i] - pb[i];
    e_ca[i] = pa[i] - pc[i];
  }
  double w[3], length = 0.0;
  cross_(e_bc, e_ca, w);
  const double twice_area = std::sqrt(dot_(w, w));
  // The triangle is seen edge-on or has no area; returning here avoids dividing by zero and leaves
  // inside and l as they were.
  if (twice_area == 0.0) return;
  normalize_(w, length);
  // g_a lies in the plane, at right angles to side BC and pointing towards A; g_b does the same
  // for side CA and B. Dividing by the heights h_a and h_b makes l1 fall from 1 at A to 0 on BC,
  // and l2 likewise from B to CA.
  double g_a[3], g_b[3];
  cross_(w, e_bc, g_a);
  cross_(w, e_ca, g_b);
  normalize_(g_a, length);
  normalize_(g_b, length);
  const double h_a = twice_area / std::sqrt(dot_(e_bc, e_bc));
  const double h_b = twice_area / std::sqrt(dot_(e_ca, e_ca));
  double to_a[3], to_b[3];
  for (int i = 0; i < 3; ++i) {
    to_a[i] = p[i] - pa[i];
    to_b[i] = p[i] - pb[i];
  }
  const double l1 = 1.0 + dot_(g_a, to_a) / h_a;
  const double l2 = 1.0 + dot_(g_b, to_b) / h_b;
  const double l3 = 1.0 - l1 - l2;
  l[0] = l1;
  l[1] = l2;
  l[2] = l3;
  // The tolerance of 0.01 lets a line that meets the common edge of two triangles count for at
  // least one of them despite rounding: (-0.005, 0.5, 0.505) is inside.
  if (std::min({l1, l2, l3}) > -0.01 && std::max({l1, l2, l3}) < 1.01) inside = 1;
}

void thickness_1_(std::span<const int32_t> face_ext, std::span<const int32_t> face_1,
                  std::span<const int32_t> face_2, std::span<const int32_t> face_3,
                  std::span<const double> face_size, std::span<const double> face_area,
                  std::span<float> face_thickness, std::span<const int32_t> split_face_neigh,
                  std::span<const int32_t> split_n2m, std::span<const double> node_coord,
                  std::span<const double> mat_parm) {
  if (ig(kFaceCount) < 1) return;
  const FaceArrays arrays{face_ext,  face_1,     face_2,         face_3,
                          face_size, face_area,  face_thickness, split_face_neigh,
                          split_n2m, node_coord, mat_parm};
  WallThickness(arrays).run();
}

void thickness_2_() {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    for (int32_t e = 1; e <= ig(kSolidCountFirst + c - 1); ++e) {
      const int32_t type = element_mat_type_(e, c);
      // The history position that receives the thickness depends on the material type; 0 stands
      // for a type that does not keep it.
      const int32_t slot = type == 3 ? 28 : type == 45 ? 18 : 0;
      if (slot == 0) continue;
      const double value = element_part_thickness_(e, c);
      // Every integration point of the element gets the same value, since the thickness is stored
      // per element.
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) store_history_variable_(e, c, p, slot, value);
    }
  }
}

void thickness_(int32_t mode) {
  // The direction set-up needs the measurement only up to the start time; later calls go on only
  // for forming output or regularised damage.
  const bool at_build = ig(kWallThicknessForDirections) != 0 && rg(kCurrentTime) <= rg(kStartTime);
  if (ig(kFormingOutput) != 1 && ig(kRegularisedDamage) != 1 && !at_build) return;
  // Any mode other than 1 copies values and measures nothing, so a mode 1 call has to come first
  // for the copied thickness to be current.
  if (mode != 1) {
    thickness_2_();
    return;
  }
  // With splitting off the two arrays are passed as empty spans and their slots are not looked up;
  // WallThickness then uses node numbers unmapped.
  const auto split_neigh = ig(kNodeSplitting) >= 1
                               ? std::span<const int32_t>(view<int32_t>(slot::ip_split_face_neigh))
                               : std::span<const int32_t>();
  const auto split_n2m = ig(kNodeSplitting) >= 1
                             ? std::span<const int32_t>(view<int32_t>(slot::ip_split_n2m))
                             : std::span<const int32_t>();
  thickness_1_(view<int32_t>(slot::ip_face_ext), view<int32_t>(slot::ip_face_1),
               view<int32_t>(slot::ip_face_2), view<int32_t>(slot::ip_face_3),
               view<double>(slot::ip_face_size), view<double>(slot::ip_face_area),
               view<float>(slot::ip_face_thickness), split_neigh, split_n2m,
               view<double>(slot::ip_node_coord), view<double>(slot::ip_mat_parm));
}
