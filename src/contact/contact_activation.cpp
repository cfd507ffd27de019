// Activation of the contact triangles, every cycle before the contact worker
// starts: each triangle is switched off or on from the state of its face
// (exterior flag, growth, tied corners, the selecting commands) and, every
// 101st call, from its on-the-fly geometry. A triangle that switches on takes
// its contact mass from the element behind its face and asks for a new
// candidate search.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "contact/contact_cycle.h"
#include "contact/contact_records.h"
#include "contact/contact_shares.h"
#include "contact/contact_team.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "gpu_entry.h"
#include "mesh_access.h"
#include "model_sets.h"

namespace {

// Flag word of a contact triangle.
constexpr int32_t kInContact = 1;
constexpr int32_t kOutsideGeometry = 2;
constexpr int32_t kParticleStructure = 4;
// ip_face_contact bits: selected by a CONTACT, by the particle domain.
constexpr int32_t kSelectedByContact = 1;
constexpr int32_t kSelectedByParticleDomain = 4;
// A face whose area exceeds this multiple of its initial area takes no part
// in contact.
constexpr double kGrowthLimit = 1000.0;
// Share of the element mass that a triangle carries as contact mass.
constexpr double kMassShare = 0.1;
constexpr int32_t kShellClass = 100;
// The geometry-check counter runs 0..kLastCount; the call that wraps it to 0
// tests the on-the-fly geometries.
constexpr int32_t kLastCount = 99;
constexpr int64_t kMinParallelTriangles = 256;

// What one triangle's activation did.
enum Outcome : unsigned {
  kForcesSearch = 1,  // the candidate lists must be rebuilt
  kFlagChanged = 2,   // the set of active triangles changed
};

struct Arrays {
  const int32_t* face;
  int32_t* conn;
  int32_t* active;
  float* dens;
  float* parloc;
  const int32_t* idgeo;
  int32_t* element;
  const int32_t* face_1;
  const int32_t* face_2;
  const int32_t* face_3;
  const int32_t* face_ext;
  const double* face_area;
  const double* face_ini_area;
  const int32_t* face_contact;
  const int32_t* node_merge;
  const int32_t* merge_n2f;
  const double* node_coord;
  bool has_merges;
};

// The on-the-fly geometries of the triangles, fetched once per test call.
class Geometries {
 public:
  void fetch(int64_t nt, const int32_t* idgeo) {
    entries_.clear();
    for (int64_t t = 0; t < nt; ++t) {
      const int32_t id = idgeo[t];
      if (id == 0 || find(id) != nullptr) continue;
      entries_.emplace_back(id, GeoQuery(id, 0));
    }
  }
  // A missing geometry excludes nothing.
  bool inside(int32_t id, const double* point) const {
    const GeoQuery* q = find(id);
    return q == nullptr || !q->ok() || q->inside(point, 0.0);
  }

 private:
  const GeoQuery* find(int32_t id) const {
    for (const auto& [key, query] : entries_)
      if (key == id) return &query;
    return nullptr;
  }
  std::vector<std::pair<int32_t, GeoQuery>> entries_;
};

// Every corner of the triangle is a tied (merged) node with a non-negative
// merge-face entry.
bool tied(const Arrays& a, const int32_t* c) {
  if (!a.has_merges) return false;
  for (int k = 0; k < 3; ++k)
    if (a.node_merge[c[k] - 1] == 0 || a.merge_n2f[c[k] - 1] < 0) return false;
  return true;
}

// Test call: a centroid outside the geometry excludes the triangle until the
// next test; a centroid inside lets an excluded triangle back in.
unsigned geometry_test(const Arrays& a, int64_t t, const Geometries& geometries) {
  const int32_t* c = a.conn + 3 * t;
  double centroid[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) centroid[d] += a.node_coord[3 * (int64_t{c[k]} - 1) + d] / 3.0;
  int32_t& flags = a.active[t];
  if (!geometries.inside(a.idgeo[t], centroid)) {
    const bool was_in = (flags & kInContact) != 0;
    flags = (flags & ~kInContact) | kOutsideGeometry;
    return was_in ? kForcesSearch | kFlagChanged : 0u;
  }
  if ((flags & kOutsideGeometry) == 0) return 0;
  flags = (flags & ~kOutsideGeometry) | kInContact;
  return kForcesSearch | kFlagChanged;
}

// Switches triangle t on with the mass of the element behind its face: the
// face's first listed element when the face is seen from the other side
// (exterior flag -1, corners 1 and 3 exchanged), else its last one.
void switch_on(const Arrays& a, int64_t t, int64_t f) {
  a.active[t] |= kInContact;
  const bool reversed = a.face_ext[f] == -1;
  if (reversed) {
    int32_t* c = a.conn + 3 * t;
    std::swap(c[0], c[2]);
    float* p = a.parloc + 6 * t;
    std::swap(p[0], p[4]);
    std::swap(p[1], p[5]);
  }
  const int64_t first = a.face_2[f], last = a.face_2[f + 1] - 1;
  const int64_t entry = reversed ? first : last;
  int32_t index = 0, cls = 0;
  if (entry >= first && last >= first) {
    index = a.face_3[2 * entry - 2];
    cls = a.face_3[2 * entry - 1];
  }
  a.element[2 * t] = index;
  a.element[2 * t + 1] = cls;
  a.dens[t] = static_cast<float>(kMassShare * element_mass_(index, cls));
}

unsigned activate_one(const Arrays& a, int64_t t, bool keep_tied, bool test_call,
                      const Geometries& geometries) {
  const int64_t f = a.face[t] - 1;
  int32_t& flags = a.active[t];
  if (a.face_ext[f] == 0) {
    flags &= ~(kInContact | kParticleStructure);
    a.dens[t] = 0.0f;
    return 0;
  }
  const int32_t* c = a.conn + 3 * t;
  if (!keep_tied && tied(a, c)) {
    flags &= ~kInContact;
    a.dens[t] = 0.0f;
    return 0;
  }
  if (a.face_area[f] > kGrowthLimit * a.face_ini_area[f]) {
    flags &= ~(kInContact | kParticleStructure);
    a.dens[t] = 0.0f;
    return 0;
  }
  const int32_t first_corner = c[0];
  const int32_t selection = a.face_contact[f];
  unsigned outcome = 0;
  if ((selection & kSelectedByContact) != 0) {
    if (a.idgeo[t] != 0 && test_call) outcome |= geometry_test(a, t, geometries);
    if ((flags & kOutsideGeometry) == 0 && a.dens[t] == 0.0f) {
      switch_on(a, t, f);
      outcome |= kForcesSearch | kFlagChanged;
    }
  }
  if ((selection & kSelectedByParticleDomain) != 0) {
    const int64_t entry = a.face_2[f];
    const bool shell = a.face_3[2 * entry - 1] == kShellClass;
    const int32_t* corners = a.face_1 + 6 * f;
    if (!shell || first_corner == corners[1] || first_corner == corners[3])
      flags |= kParticleStructure;
  }
  return outcome;
}

// Nodes of the active triangles, for the GPU's node list.
void mark_active_nodes(int64_t nt, const int32_t* conn, const int32_t* active, int32_t* nactive) {
  std::fill_n(nactive, ig(kNodeCount), 0);
  for (int64_t t = 0; t < nt; ++t) {
    if ((active[t] & kInContact) == 0 || (active[t] & kOutsideGeometry) != 0) continue;
    for (int k = 0; k < 3; ++k) nactive[conn[3 * t + k] - 1] = 1;
  }
}

}  // namespace

namespace {

// One call's arrays and decisions, the same on every thread of a team.
struct Call {
  Arrays a{};
  int64_t nt = 0;
  bool keep_tied = false;
  bool gpu = false;
  // The counter's next value; the call that wraps it to 0 tests geometries.
  int32_t next = 0;
  bool test_call = false;
};

Call activation_call(slot::I idat, slot::I face, slot::I conn, slot::I active, slot::S dens,
                     slot::S parloc, slot::I idgeo, slot::I element, slot::I face_1,
                     slot::I face_2, slot::I face_3, slot::I face_ext, slot::R face_area,
                     slot::R face_ini_area, slot::I face_contact, slot::I node_merge,
                     slot::I merge_n2f, slot::R node_coord) {
  Call c;
  c.gpu =
      ig(kGpuContact) >= 1 || (ig(kGpuParticleDomain) >= 1 && ig(kParticleStructureContact) == 1);
  for (int32_t k = 1; k <= ig(kContactCount); ++k)
    c.keep_tied = c.keep_tied || db_at(idat, int64_t{csup_idat::kWords} * (k - 1) +
                                                 csup_idat::kMergedFacesFlag) != 0;
  c.nt = ig(kContactTriangleCount);
  const int64_t nodes = ig(kNodeCount);
  Arrays& a = c.a;
  a.face = db_view(face).data();
  a.conn = db_view(conn).data();
  a.active = db_view(active).data();
  a.dens = db_view(dens).data();
  a.parloc = db_view(parloc).data();
  a.idgeo = db_view(idgeo).data();
  a.element = db_view(element).data();
  a.face_1 = db_view(face_1).data();
  a.face_2 = db_view(face_2).data();
  a.face_3 = db_view(face_3).data();
  a.face_ext = db_view(face_ext).data();
  a.face_area = db_view(face_area).data();
  a.face_ini_area = db_view(face_ini_area).data();
  a.face_contact = db_view(face_contact).data();
  a.has_merges =
      db_capacity(kPoolI, node_merge) >= nodes && db_capacity(kPoolI, merge_n2f) >= nodes;
  a.node_merge = db_view(node_merge).data();
  a.merge_n2f = db_view(merge_n2f).data();
  a.node_coord = db_view(node_coord).data();
  const int32_t counter = ig(kGeometryCheckCounter);
  c.next = counter <= kLastCount ? counter + 1 : 0;
  c.test_call = c.next == 0;
  return c;
}

// Shared by a calling team.
Geometries& geometries() {
  static Geometries g;
  return g;
}

// The triangles of this thread's share (contact_shares.h, without a closing
// barrier); returns what they did.
unsigned activate_share(const Call& c) {
  if (c.test_call) {
#pragma omp single
    geometries().fetch(c.nt, c.a.idgeo);
  }
  unsigned outcome = 0;
  const CsupRange r = csup_triangle_share_();
  for (int64_t t = r.begin; t < r.end; ++t)
    outcome |= activate_one(c.a, t, c.keep_tied, c.test_call, geometries());
  return outcome;
}

// What follows from the outcome of every triangle, on one thread: the
// counter, the rebuild word and the GPU lists.
void activate_close(const Call& c, unsigned outcome, slot::I active, slot::I conn, slot::I edge,
                    slot::S parloc, slot::I gpu_nactive) {
  const int64_t nt = c.nt;
  ig(kGeometryCheckCounter) = c.next;
  if ((outcome & kForcesSearch) != 0) ig(kContactRebuild) = 1;
  if (!c.gpu) return;
  if (ig(kContactRebuild) == 1) {
    const auto ints = [nt](slot::I s, int64_t per) {
      return std::span<const int32_t>(db_view(s).data(), static_cast<size_t>(per * nt));
    };
    gpu_set_contact_active_list_(
        ints(active, 1), ints(conn, 3), ints(edge, 3),
        std::span<const float>(db_view(parloc).data(), static_cast<size_t>(6 * nt)));
  }
  if ((outcome & kFlagChanged) != 0)
    mark_active_nodes(nt, c.a.conn, c.a.active, db_view(gpu_nactive).data());
}

Call model_call() {
  using namespace slot;
  return activation_call(ip_csup_idat, ip_csup_face, ip_csup_conn, ip_csup_active, ip_csup_dens,
                         ip_csup_parloc, ip_csup_idgeo, ip_csup_element, ip_face_1, ip_face_2,
                         ip_face_3, ip_face_ext, ip_face_area, ip_face_ini_area, ip_face_contact,
                         ip_node_merge, ip_merge_n2f, ip_node_coord);
}

}  // namespace

void csup_activate_(slot::I idat, slot::I face, slot::I conn, slot::I active, slot::S dens,
                    slot::I edge, slot::I part, slot::S parloc, slot::I idgeo, slot::I element,
                    slot::I gpu_nactive, slot::I face_1, slot::I face_2, slot::I face_3,
                    slot::I face_ext, slot::R face_area, slot::R face_ini_area,
                    slot::I face_contact, slot::I node_merge, slot::I merge_n2f,
                    slot::R node_coord) {
  (void)part;
  const Call c = activation_call(idat, face, conn, active, dens, parloc, idgeo, element, face_1,
                                 face_2, face_3, face_ext, face_area, face_ini_area, face_contact,
                                 node_merge, merge_n2f, node_coord);
  static CsupTeamSlots<unsigned> slots;
  csup_team_(c.nt > kMinParallelTriangles, [&] {
    const unsigned outcome =
        slots.combine(activate_share(c), [](unsigned a, unsigned b) { return a | b; });
    // What reads the counter, the rebuild word and the GPU lists comes
    // after a later barrier of the calling stage (or this region's end).
#pragma omp single nowait
    activate_close(c, outcome, active, conn, edge, parloc, gpu_nactive);
  });
}

unsigned csup_activate_share_() {
  return activate_share(model_call());
}

bool csup_activation_forces_search_(unsigned outcome) {
  return (outcome & kForcesSearch) != 0;
}

void csup_activate_close_(unsigned outcome) {
  using namespace slot;
  activate_close(model_call(), outcome, ip_csup_active, ip_csup_conn, ip_csup_edge,
                 ip_csup_parloc, ip_csup_gpu_nactive);
}
