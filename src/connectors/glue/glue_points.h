// What the glue surfaces and glue lines share: a glue point joins a point of
// a face of the first entity to a material point (its anchor) of the solid
// element behind a face of the second entity. Fixed local storage only.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "connectors/glue/glue_laws.h"
#include "connectors_entry.h"
#include "database.h"

namespace glue {

inline constexpr int kPointWords = 20;
inline constexpr int kRecordWords = 100;
inline constexpr int kMaxElementNodes = 64;

// The nodes and type of a face of the face table.
struct FaceNodes {
  int32_t type = 0, count = 0;
  int32_t nodes[16] = {};
};
FaceNodes face_nodes(int32_t face);

// Shape-function values at the face point xi and the point they interpolate
// over the coordinates (three reals per node).
void face_point(const FaceNodes& f, const double* xi, const double* coord, double* shape,
                double* x);
// Unit normal of the face at xi (current coordinates).
void face_normal(int32_t face, const double* xi, double* n);

// The solid element behind an exterior face: the element of the face's pair
// list that has not failed.
void element_behind(int32_t face, int32_t& element, int32_t& cls);

// The three natural coordinates kept for an anchor from the four of the
// inverse map (prisms keep their axial coordinate in the third), and the four
// the element's shape functions take back from them.
void keep_natural(int32_t cls, const double* natural, double* kept);
void natural_of(int32_t cls, const double* kept, double* natural);

// The kept natural coordinates of point x in the element. The inverse map is
// driven far below its usual tolerance (1e-6 on the squared correction): an
// anchor off x by that much would preload a thin, stiff glue layer beyond its
// strength before the first cycle. When the tight search does not settle the
// usual one answers.
void locate_anchor(int32_t element, int32_t cls, const double* x, double* kept);

// The anchor: nodes and shape-function values of the element at the kept
// point, and the point they interpolate; returns the node count.
int32_t anchor(int32_t element, int32_t cls, const double* kept, const double* coord,
               int32_t* nodes, double* shape, double* x);

// Adds the glue mass share 0.5 m b_i (b the face's positive basis at xi) to
// the nodal masses of the face.
void add_face_mass(const FaceNodes& f, const double* xi, double mass);
// The shares of add_face_mass on the face's nodes, in face node order.
void face_mass_shares(const FaceNodes& f, const double* xi, double mass, double* shares);
// Appends the shares of add_face_mass on face `face`, each with the face's part.
void append_face_mass_shares(int32_t face, const double* xi, double mass,
                             std::vector<NodeMassShare>& shares);
// The masses the set-ups of glue lines, glue surfaces and spot welds put on
// the joined faces' nodes, appended in record and point order.
void line_node_masses(std::vector<NodeMassShare>& shares);
void surface_node_masses(std::vector<NodeMassShare>& shares);
void weld_node_masses(std::vector<NodeMassShare>& shares);

// The command's title (160 characters) and its report form with the ID.
std::string_view command_title(int32_t kw, int32_t k);
std::string report_title(int32_t kw, int32_t k, int32_t id, int32_t width);
// 1 when the command has a title line (its first data card is then card 2).
int32_t title_cards(int32_t kw, int32_t k);

// Writes the title table head of a history file with title columns of
// `width` characters to the opened unit.
void title_table_head(int unit, int32_t width);

// True for the entity types whose faces an entity can mark (node sets, face
// sets, parts, part sets, geometry sets and geometries); any other type
// would mark no face and leave the glue without points unnoticed.
bool face_entity_type(int32_t type);

// Words 1-7 of a glue command's real record from its row (word 1 first):
// strengths and fracture energies, the layer's stiffnesses and its stable
// step; the connector step bound is lowered to that step.
void store_layer(double* row, const glue_law::Strength& s, const glue_law::Layer& layer);

// Refuses a negative strength or fracture energy (fields first .. first + 3
// of the card), which would fail every point at once.
void check_strength(int32_t kw, int32_t k, int32_t card, int32_t first,
                    const glue_law::Strength& s);

// The name of an entity type code, trimmed.
std::string entity_type_name(int32_t type);

// The work state of point p (1-based) in a real point array of `points`
// records: kGlueWorkWords reals behind the records (the opening d, the force f
// and the elastic energy of the point's last cycle).
static_assert(glue_law::kWorkWords == kGlueWorkWords);
inline double* work_state(slot::R rdata, int32_t points, int32_t p) {
  return &db_at(rdata, int64_t{kPointWords} * points + kGlueWorkWords * (p - 1) + 1);
}
// The constant part of every glue point of one kind, gathered once from its
// records: the nodes of its two faces with the shape functions and their
// derivatives at its face points, and the anchor's element nodes with their
// shape functions. Each cycle a point then only reads its nodes' current
// coordinates. Rebuilt when the number of points changes (a new model or a
// run continued from a dump).
class PointCache {
 public:
  // The glue normal unit(n1 - n2), the face-1 point and the anchor now.
  struct Now {
    double n[3], p1[3], anchor[3];
  };
  void refresh(slot::I idata, slot::R rdata, int32_t points);
  // Forgets the constants (the set-up has placed the points afresh).
  void invalidate() { count_ = -1; }
  void now(int32_t p, const double* coord, Now& g) const;
  // Adds f to the face-1 nodes and takes it from the anchor's nodes.
  void spread(int32_t p, const double* f, double* force) const;

 private:
  std::vector<int64_t> ibase_, rbase_;
  std::vector<int32_t>
      ints_;  // per point: counts of face 1, face 2, element; their nodes' 3 (n - 1)
  std::vector<double> reals_;   // N, dN/ds, dN/dt of face 1; dN/ds, dN/dt of face 2; element N
  std::vector<int32_t> faces_;  // both faces per point, for a collapsed corner's normal
  std::vector<double> points_;  // both face points per point
  int32_t count_ = -1;
};

// What one point hands to the gather in a cycle: its force and energies, its
// damage and area. A point that does not act carries no force; its area
// counts as failed (a glue-line point dead before this cycle), and its
// dissipation still counts (a surface point whose face eroded).
struct PointSlot {
  double f[3] = {0.0, 0.0, 0.0};
  double elastic = 0.0, dissipated = 0.0, damage = 0.0, area = 0.0;
  bool acting = false;
};
// A command's sums over its points: force, elastic and dissipated energy,
// the acting and the failed area and the largest damage.
struct PointSums {
  double f[3] = {0.0, 0.0, 0.0};
  double elastic = 0.0, dissipated = 0.0, area = 0.0, failed_area = 0.0, largest = 0.0;
};

// Runs pass(p) for the points first .. first + n - 1 of a command into
// `slots` and gathers them in point order: sums (the dissipation added to
// the command's `dissipated` so far) and the acting points' forces on their
// nodes, so that neither depends on the thread count. On one thread (or few
// points) each point is gathered as soon as it is computed, while its nodes
// are at hand.
template <class Pass>
PointSums gather_points(std::vector<PointSlot>& slots, const PointCache& cache, int32_t first,
                        int32_t n, double dissipated, double* force, Pass pass) {
  PointSums sums;
  sums.dissipated = dissipated;
  if (n <= 0) return sums;
  if (slots.size() < static_cast<size_t>(n)) slots.resize(static_cast<size_t>(n));
  PointSlot* slot = slots.data();
  const bool serial = n <= 256 || omp_get_max_threads() == 1;
  if (!serial) {
#pragma omp parallel for schedule(static)
    for (int32_t j = 0; j < n; ++j) slot[j] = pass(first + j);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (serial) slot[j] = pass(first + j);
    const PointSlot& s = slot[j];
    sums.dissipated += s.dissipated;
    sums.largest = std::max(sums.largest, s.damage);
    if (!s.acting) {
      sums.failed_area += s.area;
      continue;
    }
    sums.elastic += s.elastic;
    sums.area += s.area;
    for (int i = 0; i < 3; ++i) sums.f[i] += s.f[i];
    cache.spread(first + j, s.f, force);
  }
  return sums;
}

}  // namespace glue
