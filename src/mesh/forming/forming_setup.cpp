// Sheet-forming set-up at the model build: the rigid-node marks, the forming
// direction of every hexahedron and prism, and the initial sheet thickness
// given per node by INITIAL_THICKNESS.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "sheet_forming.h"

namespace {

constexpr double kNoPair = 1e20;
constexpr double kPairLimit = 1e10;

// What a face is to the sheet and where its centre lies.
struct FaceSide {
  int32_t flag = 0;  // 1 free surface, -1 against another part, 0 inside the part
  std::array<double, 3> centre{};
};

FaceSide face_side(int32_t face, const int32_t* face_1, const int32_t* face_2,
                   const int32_t* face_3, const double* coord) {
  FaceSide side;
  if (face < 1) return side;
  const int32_t first = face_2[face - 1], last = face_2[face] - 1;
  if (last == first) {
    side.flag = 1;
  } else if (last > first) {
    const int32_t part_first = element_pid_(face_3[2 * first - 2], face_3[2 * first - 1]);
    const int32_t part_last = element_pid_(face_3[2 * last - 2], face_3[2 * last - 1]);
    if (part_first != part_last) side.flag = -1;
  }
  const int32_t* corner = face_1 + 6LL * (face - 1);
  const int32_t corners = corner[3] != 0 && corner[3] != corner[2] ? 4 : 3;
  for (int32_t k = 0; k < corners; ++k)
    for (int i = 0; i < 3; ++i) side.centre[i] += coord[3LL * (corner[k] - 1) + i];
  for (double& x : side.centre) x /= corners;
  return side;
}

// Both faces on the sheet's surface or against another part, at least one of
// them free surface: the distance of their centres; otherwise no pair.
double pair_distance(const FaceSide& a, const FaceSide& b) {
  const bool qualifies =
      (std::abs(a.flag) == 1 && b.flag == 1) || (a.flag == 1 && std::abs(b.flag) == 1);
  if (!qualifies) return kNoPair;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += (b.centre[i] - a.centre[i]) * (b.centre[i] - a.centre[i]);
  return std::sqrt(sum);
}

int32_t forming_direction(int32_t e, int32_t cls, const int32_t* face_1, const int32_t* face_2,
                          const int32_t* face_3, const double* coord) {
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(e, cls, faces, count);
  const auto side = [&](int32_t local) {
    return face_side(faces[static_cast<size_t>(local - 1)], face_1, face_2, face_3, coord);
  };
  std::array<double, 3> d{kNoPair, kNoPair, kNoPair};
  if (is_hexahedron(cls)) {
    for (int32_t k = 0; k < 3; ++k) d[k] = pair_distance(side(2 * k + 1), side(2 * k + 2));
  } else {
    d[0] = pair_distance(side(4), side(5));
  }
  const double m = std::min({d[0], d[1], d[2]});
  if (!(m < kPairLimit)) return 0;
  // The higher direction wins a tie.
  return m == d[2] ? 3 : m == d[1] ? 2 : 1;
}

}  // namespace

void init_forming_1_() {
  const DbView<int32_t> rigid = db_view(slot::ip_forming_rigid);
  std::fill(rigid.begin(), rigid.end(), 0);
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies < 1 || db_view(slot::ip_rigid_nptr).size() <= bodies) return;
  const int32_t end = db_at(slot::ip_rigid_nptr, bodies + 1);
  for (int32_t k = 1; k < end; ++k) {
    const int32_t n = db_at(slot::ip_rigid_node, k);
    if (n >= 1 && n <= rigid.size()) rigid(n) = 1;
  }
}

void init_forming_2_() {
  if (ig(kFaceCount) < 1) return;
  const int32_t* face_1 = db_view(slot::ip_face_1).data();
  const int32_t* face_2 = db_view(slot::ip_face_2).data();
  const int32_t* face_3 = db_view(slot::ip_face_3).data();
  const double* coord = db_view(slot::ip_node_coord).data();
  for (const int32_t cls : kFormingClasses) {
    int32_t* dir = db_view(forming_dir_slot(cls)).data();
    const int32_t count = ig(kSolidCountFirst + cls - 1);
#pragma omp parallel for schedule(static)
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t d = forming_direction(e, cls, face_1, face_2, face_3, coord);
      if (d != 0) dir[e - 1] = d;
    }
  }
}

void initial_sheet_thickness_() {
  const int64_t nodes = ig(kNodeCount);
  const DbView<float> thick = db_view(slot::ip_forming_thick);
  std::fill(thick.begin() + nodes, thick.begin() + 2 * nodes, 0.0f);
  const int32_t records = command_count(kKeywordInitialThickness);
  for (int32_t k = 1; k <= records; ++k) {
    const int32_t id = command_record_integer(kKeywordInitialThickness, k, 1);
    const int32_t n = node_u2i_(id, 0);
    // Reported on the record's own line and field.
    if (n == 0) error1_(kKeywordInitialThickness, k, 1, 1, kMsgInvalidNodeId, 1, id, 0, 0);
    const double value = command_record_real(kKeywordInitialThickness, k, 1);
    // A negative thickness has no meaning; 0 leaves the node to the build.
    if (!(value >= 0.0)) error0_(kKeywordInitialThickness, k, 1, 2, kMsgInvalidValue, 1);
    db_at(slot::ip_forming_thick, nodes + n) = static_cast<float>(value);
  }
}
