// Contact triangles of the model build: every selected element face split
// into flat triangles by a table per face code, the degenerate ones dropped,
// the kept ones counted and, in the second pass, stored face by face.
#include "contact/contact_surfaces.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "numerics.h"

namespace {

// Parametric coordinates (xi, eta) of the face nodes by face code (the
// stored values: 0.66667, 0.33333 and +-0.333, not exact thirds).
struct NodeParloc {
  float xi, eta;
};
// Corners first, then the middles of edges 1-2, 2-3 and 3-1. Code 1 uses only the corners, so it
// shares the table with code 3.
constexpr NodeParloc kTriangleNodes[6] = {
    {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.0f},
};
// After the corners come two nodes per edge, walking round from corner 1, and the interior node
// last.
constexpr NodeParloc kCubicTriangleNodes[10] = {
    {1.0f, 0.0f},         {0.0f, 1.0f},         {0.0f, 0.0f},     {0.66667f, 0.33333f},
    {0.33333f, 0.66667f}, {0.0f, 0.66667f},     {0.0f, 0.33333f}, {0.33333f, 0.0f},
    {0.66667f, 0.0f},     {0.33333f, 0.33333f},
};
constexpr NodeParloc kQuadrilateralNodes[9] = {
    {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f},  {-1.0f, 1.0f}, {0.0f, -1.0f},
    {1.0f, 0.0f},   {0.0f, 1.0f},  {-1.0f, 0.0f}, {0.0f, 0.0f},
};
constexpr NodeParloc kCubicQuadrilateralNodes[16] = {
    {-1.0f, -1.0f},     {1.0f, -1.0f},     {1.0f, 1.0f},     {-1.0f, 1.0f},
    {-0.333f, -1.0f},   {0.333f, -1.0f},   {1.0f, -0.333f},  {1.0f, 0.333f},
    {0.333f, 1.0f},     {-0.333f, 1.0f},   {-1.0f, 0.333f},  {-1.0f, -0.333f},
    {-0.333f, -0.333f}, {0.333f, -0.333f}, {0.333f, 0.333f}, {-0.333f, 0.333f},
};

// Triangles as node positions (1-based) in the face's node list.
struct Triple {
  int8_t n[3];
};
constexpr Triple kCode1[] = {{{2, 3, 1}}};
constexpr Triple kCode1Shell[] = {{{2, 3, 1}}, {{3, 2, 1}}};
// Both triangles share the diagonal 1-3 and start at the corner opposite it.
constexpr Triple kCode2[] = {{{2, 3, 1}}, {{4, 1, 3}}};
constexpr Triple kCode2Shell[] = {{{2, 3, 1}}, {{4, 1, 3}}, {{1, 3, 2}}, {{3, 1, 4}}};
constexpr Triple kCode3[] = {{{1, 4, 6}}, {{4, 2, 5}}, {{4, 5, 6}}, {{6, 5, 3}}};
constexpr Triple kCode4[] = {{{1, 5, 8}}, {{9, 8, 5}}, {{2, 6, 5}}, {{9, 5, 6}},
                             {{9, 7, 8}}, {{4, 8, 7}}, {{9, 6, 7}}, {{3, 7, 6}}};
constexpr Triple kCode5[] = {{{1, 4, 9}},  {{4, 5, 10}}, {{5, 2, 6}},  {{4, 10, 9}}, {{5, 6, 10}},
                             {{9, 10, 8}}, {{10, 6, 7}}, {{10, 7, 8}}, {{8, 7, 3}}};
// Two triangles for each of the 3 x 3 cells. These 18 fill the arrays of FaceTriangles exactly, so
// a longer table needs a larger kMaxFaceTriangles.
constexpr Triple kCode6[] = {
    {{1, 5, 12}},   {{5, 13, 12}},  {{6, 14, 5}},   {{13, 5, 14}},  {{2, 7, 6}},  {{7, 14, 6}},
    {{13, 16, 12}}, {{11, 12, 16}}, {{14, 15, 13}}, {{16, 13, 15}}, {{7, 8, 14}}, {{15, 14, 8}},
    {{11, 16, 10}}, {{4, 11, 10}},  {{15, 9, 16}},  {{10, 16, 9}},  {{15, 8, 9}}, {{3, 9, 8}}};

// The shell flag changes the result for codes 1 and 2 only. An unknown code gives an empty table,
// so the face ends up with no triangles.
std::span<const Triple> triangle_table(int32_t code, bool shell) {
  switch (code) {
    case 1:
      return shell ? std::span<const Triple>(kCode1Shell) : std::span<const Triple>(kCode1);
    case 2:
      return shell ? std::span<const Triple>(kCode2Shell) : std::span<const Triple>(kCode2);
    case 3:
      return kCode3;
    case 4:
      return kCode4;
    case 5:
      return kCode5;
    case 6:
      return kCode6;
    default:
      return {};
  }
}

const double* coordinates(int32_t node) {
  // Nodes are 1-based with three reals each: node 2 starts at entry 4. The caller reads x, y, z
  // from the returned pointer.
  return &db_at(slot::ip_node_coord, 3LL * node - 2);
}

// (x2 - x1) x (x3 - x1) of the nodes has a length greater than 0.
bool has_area(const int32_t* n) {
  const double *a = coordinates(n[0]), *b = coordinates(n[1]), *c = coordinates(n[2]);
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double w[3];
  cross_(u, v, w);
  // The test is against exact zero, so thin triangles stay. On a quadrilateral whose node 4
  // repeats node 3, triangle 4, 1, 3 has a zero edge vector and is dropped, while 2, 3, 1 is kept.
  return dot_(w, w) > 0.0;
}

// The part-pair table has a self-contact entry for the part.
bool self_contact(int32_t part) {
  const int64_t parts = ig(kPartCount);
  if (part < 1 || part > parts) return false;
  // The entry is on the diagonal of a square table stored row by row: with 3 parts, part 2 is at 1
  // * 3 + 2 = 5. The range check above must come first, as the index is formed from the part
  // number.
  return db_at(slot::ip_csup_p2p_cid, (part - 1) * parts + part) != 0;
}

}  // namespace

int32_t triangulation_face_code_(int32_t type, int32_t second_type) {
  // Type 4 with second entry 2 gives 2, so the face is split by its corners alone; a second entry
  // of 0 leaves 4.
  return second_type > 0 && second_type < type ? second_type : type;
}

// A code or node number outside the tables yields (0, 0) instead of reading past them.
void face_node_parloc_(int32_t code, int32_t k, float& xi, float& eta) {
  xi = eta = 0.0f;
  NodeParloc p{0.0f, 0.0f};
  if ((code == 1 || code == 3) && k >= 1 && k <= 6)
    p = kTriangleNodes[k - 1];
  else if (code == 5 && k >= 1 && k <= 10)
    p = kCubicTriangleNodes[k - 1];
  else if ((code == 2 || code == 4) && k >= 1 && k <= 9)
    p = kQuadrilateralNodes[k - 1];
  else if (code == 6 && k >= 1 && k <= 16)
    p = kCubicQuadrilateralNodes[k - 1];
  xi = p.xi;
  eta = p.eta;
}

void subdivide_face_(int32_t code, int32_t cls, std::span<const int32_t, 16> nodes,
                     FaceTriangles& out) {
  const std::span<const Triple> table = triangle_table(code, cls == kShell);
  out.count = static_cast<int32_t>(table.size());
  for (int32_t t = 0; t < out.count; ++t)
    for (int c = 0; c < 3; ++c) {
      // The same position k picks the node and its parametric coordinates, which keeps the two
      // arrays matched corner by corner.
      const int32_t k = table[t].n[c];
      out.nodes[t][c] = nodes[k - 1];
      face_node_parloc_(code, k, out.parloc[t][2 * c], out.parloc[t][2 * c + 1]);
    }
}

void csup_triangulate_face_(int32_t face, int32_t on_the_fly_geometry, int32_t pass,
                            std::span<int32_t> node_mask) {
  const int64_t record = 6LL * (face - 1);
  const int32_t code = triangulation_face_code_(db_at(slot::ip_face_1, record + 5),
                                                db_at(slot::ip_face_1, record + 6));
  // The element is reached in two steps: the face gives a pair number, and the pair holds the
  // element and its class.
  const int32_t pair = db_at(slot::ip_face_2, face);
  const int32_t element = db_at(slot::ip_face_3, 2LL * pair - 1);
  const int32_t cls = db_at(slot::ip_face_3, 2LL * pair);
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  FaceTriangles split;
  subdivide_face_(code, cls, nodes, split);

  int32_t kept[kMaxFaceTriangles];
  int32_t count = 0;
  for (int32_t t = 0; t < split.count; ++t)
    if (has_area(split.nodes[t])) kept[count++] = t;
  if (count == 0) return;
  // This runs in every pass and only sets entries, so the caller clears the mask if it wants a
  // fresh one. Nodes used only by dropped triangles stay unmarked.
  for (int32_t j = 0; j < count; ++j)
    for (int32_t n : split.nodes[kept[j]]) node_mask[n - 1] = 1;

  // Positions follow from the running count: with 5 triangles stored and 2 kept, they go to 6 and
  // 7. The count is shared and updated without a lock, so faces must be handled one at a time.
  const int64_t first = int64_t{ig(kContactTriangleCount)} + 1;
  ig(kContactTriangleCount) = checked_count(first - 1 + count);
  if (pass != 2) return;
  if (db_capacity(kPoolI, slot::ip_csup_face) < first - 1 + count)
    stop_build("Contact triangles exceed the arrays sized for them");

  const int32_t part = element_pid_(element, cls);
  const bool rigid = element_mat_type_(element, cls) == 4;
  // Zero is stored only for a part that is not of material type 4 and has a self-contact entry;
  // otherwise the part number itself is stored.
  const int32_t gpu_part = rigid || !self_contact(part) ? part : 0;
  for (int32_t j = 0; j < count; ++j) {
    const int64_t t = first + j;
    const int32_t s = kept[j];
    for (int c = 0; c < 3; ++c) db_at(slot::ip_csup_conn, 3 * (t - 1) + c + 1) = split.nodes[s][c];
    db_at(slot::ip_csup_face, t) = face;
    db_at(slot::ip_csup_part, t) = part;
    db_at(slot::ip_csup_idgeo, t) = on_the_fly_geometry;
    db_at(slot::ip_csup_gpu_part, t) = gpu_part;
    for (int c = 0; c < 6; ++c)
      db_at(slot::ip_csup_parloc, 6 * (t - 1) + c + 1) = split.parloc[s][c];
    db_at(slot::ip_csup_wtri, 2 * t - 1) = 1.0f;
    db_at(slot::ip_csup_wtri, 2 * t) = 0.0f;
  }
}
