// The SPH-to-structure contact: the set-up of the contact faces and nodes,
// the removal of generated particles that start inside the structure, the
// face bucket grid of a contact step with the projection of a particle onto
// a face, and the penalty forces between particles and face nodes with the
// rows of "sph_contact.out".
//
// Numbers are 1-based as in the model arrays (face f has its ip_face_1 row at
// 6 (f - 1), node k its coordinates at 3 (k - 1)); pointers point at the
// first value of each array.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "particles/contact/particle_contact.h"

namespace sph_contact {

using pdomain::FaceTables;
using pdomain::NodeTables;

// ---- Set-up -------------------------------------------------------------------------
// Contact faces and nodes of the parts of the contact entity (0 none, 6 part,
// 7 part set) of *SPH. Pass 1 counts (nc, nf); pass 2 also fills the face
// and node lists in ascending order and widens box (min x, y, z, max x, y, z)
// by the nodes. Both passes set idata(2), idata(3), rdata(45) = stiffness,
// the contact switch, iglobal_(882) and the contact time-step limit 1e20.
// Another entity type is an input error under *SPH (message 11).
void init_contact_sph_(int32_t entity_type, int32_t entity_id, double stiffness, int32_t* idata,
                       float* rdata, std::span<int32_t> node_list, std::span<int32_t> face_list,
                       const FaceTables& faces, std::span<int32_t> node_flags, int32_t& nc,
                       int32_t& nf, const double* coord, std::span<double, 6> box, int32_t pass);
// The same selection for the water-entry model: rdata(45) = 2 x the SPH time
// step, no switch, no step limit, no box; its errors end the run under
// *SPH_WATER_ENTRY_LAB.
void init_contact_sph_water_entry_lab_(int32_t entity_type, int32_t entity_id, int32_t* idata,
                                       float* rdata, std::span<int32_t> node_list,
                                       std::span<int32_t> face_list, const FaceTables& faces,
                                       std::span<int32_t> node_flags, int32_t& nc, int32_t& nf,
                                       int32_t pass);

// The particle arrays that the overlap clean-up compacts (n1 = their
// allocated particle count; stress six and history h blocks of n values).
struct CleanupArrays {
  int32_t* idata = nullptr;
  int32_t* fail = nullptr;
  const int32_t* cont_face = nullptr;
  float* coord = nullptr;
  float* velo = nullptr;
  float* density = nullptr;
  float* pres = nullptr;
  float* eint = nullptr;
  float* stress = nullptr;
  float* history = nullptr;
  int32_t* part = nullptr;
  int32_t* geo = nullptr;
  int32_t* ghost = nullptr;
  int32_t history_count = 0;
  int64_t n = 0;     // particles on entry
  int64_t keep = 0;  // the first `keep` particles are never removed
};
// Removes the particles keep + 1 .. n that lie inside the closed structure of
// the exterior non-shell contact faces (at least two of the three axis runs
// say inside), compacts the arrays in order, re-lays stress and history for
// the new count, remaps the ghost entries (clearing their fail flags; a ghost
// of a removed particle is removed with it). Returns the new count.
int64_t init_sph_cleanup_2_(CleanupArrays& a, const FaceTables& faces, const double* node_coord,
                            int32_t node_count);

// ---- Face buckets and projection --------------------------------------------------------
// Box of the contact nodes that are exterior and not free (every node when
// ext[0] is -10); none: (1e20, 1e20, 1e20, -1e20, -1e20, -1e20).
void sph_contact_bucket_boundary_(const double* coord, const int32_t* nodes, const int32_t* ext,
                                  const int32_t* free_flags, int32_t nc, double* box);

// The bucket grid of one contact step over the face positions 1 .. nf.
struct FaceGrid {
  double lo[3] = {0, 0, 0};
  double d[3] = {0, 0, 0};
  int32_t n[3] = {0, 0, 0};  // 0: no grid
  const int32_t* ptr = nullptr;
  const int32_t* entries = nullptr;
  bool built() const { return n[0] > 0 && n[1] > 0 && n[2] > 0; }
  int64_t cell(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{n[0]} * (j - 1) + int64_t{n[0]} * n[1] * (k - 1);
  }
};
// Sorts the exterior faces of the list into the grid by their boxes swept
// over the look-ahead time (padded by 0.2 of their largest extent). Faces of
// a cell in descending list position. More than 80 nf entries: retry 1 and
// factor 0.9 x 80 nf / entries (lists not filled).
void sph_bucket_sort_faces_(const FaceTables& faces, const NodeTables& nodes,
                            const int32_t* face_list, int32_t nf, int32_t* ptr, int32_t* entries,
                            int32_t* ranges, const FaceGrid& grid, double look_ahead,
                            int32_t& retry, double& factor);
// The grid of a step: the contact-node box grown by max(0.01 x extents, s),
// about nf cells, coarsened until the entries fit. An empty or flat box (no
// positive volume) builds no grid.
FaceGrid sph_contact_build_grid_(const FaceTables& faces, const NodeTables& nodes,
                                 const int32_t* node_list, int32_t nc, const int32_t* face_list,
                                 int32_t nf, int32_t* ptr, int32_t* entries, int32_t* ranges,
                                 double margin, double look_ahead);

// Result of a projection (sph_face_parloc_): parametric point q (area
// coordinates or (xi, eta, 0)), normal distance d (1e10: no projection),
// unit face normal, shape values, inside flag, edge excess, outside measure,
// normal agreement and face extent.
struct Projection {
  double q[3] = {0, 0, 0};
  double d = 0.0;
  double normal[3] = {0, 0, 0};
  double shape[16] = {};
  bool inside = false;
  double edge_excess = 0.0;
  double outside = 0.0;
  double agreement = 1.0;
  double extent = 0.0;
};
void sph_face_parloc_(const double* coord, const double* point, const double* node_norm,
                      const int32_t* fnodes, int32_t type, double band, Projection& p);
void sph_face_parloc_quad_(const double* coord, const double* point, const double* node_norm,
                           const int32_t* fnodes, int32_t type, Projection& p, double& h_xi,
                           double& h_eta);
void sph_face_parloc_tri_(const double* coord, const double* point, const double* node_norm,
                          const int32_t* fnodes, int32_t type, double band, Projection& p,
                          double* heights);

// What a face check found.
struct FaceContact {
  int32_t face = 0;
  int32_t type = 0;
  int32_t count = 0;  // nodes of the face type
  int32_t nodes[16] = {};
  double weights[16] = {};
  double shape[16] = {};
  double normal[3] = {0, 0, 0};
  double gap = 0.0;         // <= 0
  double v_normal = 0.0;    // relative velocity along the normal
  double w[3] = {0, 0, 0};  // relative velocity particle - face
  double q[3] = {0, 0, 0};
};
// Checks particle x (velocity v, penetration of the last contact eta) against
// face f (reversed when reverse): true on contact (result in c); always
// lowers the distance estimate.
bool sph_contact_check_face_(const FaceTables& faces, const NodeTables& nodes, int32_t f,
                             bool reverse, const double* x, const double* v, double detection,
                             double band_factor, float eta, double& estimate, FaceContact& c);

// ---- Forces -------------------------------------------------------------------------
// Node mass factor by node type code 1..13.
double sf_ntype(int32_t code);
// One row of "sph_contact.out" (format (e13.4,i10,6e13.4,i10)).
std::string sph_contact_row_(double time, int32_t id, const double* force, double elastic,
                             double friction, double penetration, int32_t particle);

}  // namespace sph_contact
