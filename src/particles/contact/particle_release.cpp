// The impulse release of the particle contacts: the face impulses collected
// in a cycle become nodal forces (spatial smoothing over neighbouring faces,
// spreading over the face nodes, temporal smoothing over cycles), and the
// rows of "particle_contact.out".
#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "output_entry.h"
#include "particles/contact/particle_contact.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"
#include "units.h"

namespace pdomain {
namespace {

constexpr int kContactUnit = 131;  // "particle_contact.out"

// One smoothing pass: a tenth (area-weighted) of each face's normal impulse
// moves to each flat-enough exterior neighbour. The weights of a face are
// scaled down to sum to at most 1, so that a small face beside large ones
// does not hand on more than its impulse.
void smoothing_pass(const FaceTables& ft, double* imp) {
  // Each face owns six words: 0, 2 and 4 hold the impulse vector at the start of the pass, 1, 3
  // and 5 collect the result. All collecting words must be zero before the next loop, because a
  // face adds to neighbours with lower and higher numbers alike.
  const int32_t nf = ft.n_faces;
  for (int32_t f = 1; f <= nf; ++f) {
    double* e = imp + 6 * static_cast<int64_t>(f - 1);
    e[1] = e[3] = e[5] = 0.0;
  }
  for (int32_t f = 1; f <= nf; ++f) {
    double* e = imp + 6 * static_cast<int64_t>(f - 1);
    // Added, not assigned: neighbours visited earlier may already have left their shares here.
    e[1] += e[0];
    e[3] += e[2];
    e[5] += e[4];
    const double I[3] = {e[0], e[2], e[4]};
    if (I[0] == 0.0 && I[1] == 0.0 && I[2] == 0.0) continue;
    const double* nf_ = ft.face_norm + 3 * static_cast<int64_t>(f - 1);
    const double area_f = ft.face_area[f - 1];
    int32_t g[4];
    double w[4], sum = 0.0;
    int m = 0;
    for (int k = 0; k < 4; ++k) {
      const int32_t h = ft.face_neigh[4 * static_cast<int64_t>(f - 1) + k];
      // Entry 0 means no neighbour on that side.
      if (h == 0 || ft.face_ext[h - 1] == 0) continue;
      // For unit normals 0.9 admits up to about 26 degrees between the faces. The negated form
      // also rejects a NaN product.
      if (!(dot3(nf_, ft.face_norm + 3 * static_cast<int64_t>(h - 1)) >= 0.9)) continue;
      if (!(area_f > 0.0)) continue;
      g[m] = h;
      // The weight grows with the root of the area ratio. Four neighbours of equal area get 0.1
      // each and the face keeps 0.6 of its normal impulse; four neighbours 16 times larger get 0.4
      // each, sum 1.6, so scale 0.625 brings each to 0.25 and the face keeps none.
      w[m] = 0.1 * std::sqrt(ft.face_area[h - 1] / area_f);
      sum += w[m];
      ++m;
    }
    const double scale = sum > 1.0 ? 1.0 / sum : 1.0;
    // Only the normal component moves; the tangential part stays on its face. The share is taken
    // off along this face's normal and added along the neighbour's, so the signed normal amount is
    // kept while its direction follows the receiving face.
    const double In = dot3(I, nf_);
    for (int k = 0; k < m; ++k) {
      const double s = scale * w[k] * In;
      const double* ng = ft.face_norm + 3 * static_cast<int64_t>(g[k] - 1);
      double* eg = imp + 6 * static_cast<int64_t>(g[k] - 1);
      eg[1] += s * ng[0];
      eg[3] += s * ng[1];
      eg[5] += s * ng[2];
      e[1] -= s * nf_[0];
      e[3] -= s * nf_[1];
      e[5] -= s * nf_[2];
    }
  }
  // Copied back only after every face has shared, so that all shares of a pass derive from the
  // values at its start and not from the face numbering.
  for (int32_t f = 1; f <= nf; ++f) {
    double* e = imp + 6 * static_cast<int64_t>(f - 1);
    e[0] = e[1];
    e[2] = e[3];
    e[4] = e[5];
  }
}

}  // namespace

void adjust_sf2_(double* w, const int32_t* nodes, int32_t n, const double* normal,
                 const double* node_velo) {
  // The weights in w are changed in place: the release fills them with get_sf_ and spreads with
  // what this call leaves.
  adjust_sf2_ref_(w, nodes, n, normal, node_velo, 1000.0 * speed_unit_factor());
}

void particle_domain_release_() {
  const StageClock clock(&StepStageSeconds::release);
  const double dt_old = rg(kPreviousTimeStep), dt = rg(kTimeStep), t = rg(kCurrentTime);
  // The same mean step with which the sphere contact turns its forces into impulses, so dividing
  // by it below gives the force back when alpha is 1.
  const double dt_mid = 0.5 * (dt_old + dt);
  rg(kParticleMidStep) = dt_mid;
  int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  const float* rdata = db_view(slot::ip_pdomain_rdata).data();
  idata[dint::kReleaseCalls - 1] += 1;
  const double tau = rdata[dreal::kImpulseSmoothing - 1];
  const double S = rdata[dreal::kSpatialSmoothing - 1];
  // With tau zero everything is released at once, and the division is avoided. Otherwise dt = tau
  // releases about 0.632 and leaves 0.368; the remainder decays as exp(-time/tau) however the time
  // is cut into steps.
  const double alpha = tau == 0.0 ? 1.0 : 1.0 - std::exp(-dt / tau);
  // Rounded to the nearest count: 2.5 gives three passes, 0.4 gives none, though any positive S
  // still adjusts the node weights below.
  const int32_t passes = static_cast<int32_t>(std::lround(S));
  const FaceTables ft = bind_face_tables();
  const NodeTables nt = bind_node_tables();
  auto face_imp = db_view(slot::ip_pdomain_face_imp);
  double* imp = face_imp.data();
  // Without a full-sized face table only the spreading is skipped; impulse stored at the nodes in
  // earlier cycles is still released.
  if (imp != nullptr && face_imp.size() >= 6LL * ft.n_faces) {
    if (ft.face_neigh != nullptr)
      for (int32_t p = 0; p < passes; ++p) smoothing_pass(ft, imp);
    // Spreading over the face nodes, face by face.
    float* node_imp = db_view(slot::ip_pdomain_impulse).data();
    // Neighbouring faces share nodes and add to the same entries, so this loop cannot simply be
    // run in parallel.
    for (int32_t f = 1; f <= ft.n_faces; ++f) {
      const double* e = imp + 6 * static_cast<int64_t>(f - 1);
      if (e[0] == 0.0 && e[2] == 0.0 && e[4] == 0.0) continue;
      const int32_t type = ft.face_1[6 * static_cast<int64_t>(f - 1) + 4];
      double w[16];
      get_sf_(type, w);
      int32_t nodes[16];
      contact_face_nodes(ft, f, nodes);
      const int32_t count = face_node_count(type);
      if (S > 0.0)
        adjust_sf2_(w, nodes, count, ft.face_norm + 3 * static_cast<int64_t>(f - 1), nt.velo);
      for (int k = 0; k < count; ++k) {
        float* r = node_imp + 3 * static_cast<int64_t>(nodes[k] - 1);
        // Adds to what earlier cycles left unreleased at the node.
        r[0] = static_cast<float>(r[0] + w[k] * e[0]);
        r[1] = static_cast<float>(r[1] + w[k] * e[2]);
        r[2] = static_cast<float>(r[2] + w[k] * e[4]);
      }
    }
  }
  // Temporal smoothing: each node releases the fraction alpha of its stored
  // impulse as a force over the mid-step time step.
  float* node_imp = db_view(slot::ip_pdomain_impulse).data();
  double* force = db_view(slot::ip_node_force).data();
  double* pforce = db_view(slot::ip_node_pforce).data();
  float* dimp = db_view(slot::ip_sburn_dimp).data();
  const bool burn = ig(kPowderBurnPresent) == 1 && dimp != nullptr;
  const bool arrival = idata[dint::kAirCount - 1] >= 1;
  const int32_t nodes = nt.n_nodes;
  if (node_imp == nullptr) return;
#pragma omp parallel for schedule(static) if (nodes >= kParallelParticles)
  // An iteration writes only to the entries of its own node k; the parallel loop relies on that.
  for (int32_t k = 1; k <= nodes; ++k) {
    float* r = node_imp + 3 * static_cast<int64_t>(k - 1);
    if (nt.ext[k - 1] != 1) {
      // A node that is not exterior drops its stored impulse, so none of it reappears should the
      // node become exterior later.
      r[0] = r[1] = r[2] = 0.0f;
      continue;
    }
    const double I[3] = {r[0], r[1], r[2]};
    const double mag = std::sqrt(dot3(I, I));
    // Takes the magnitude of the whole stored impulse, before alpha is applied.
    if (burn) dimp[k - 1] = static_cast<float>(dimp[k - 1] + mag);
    if (mag == 0.0) continue;
    const double R[3] = {alpha * I[0], alpha * I[1], alpha * I[2]};
    double* fk = force + 3 * static_cast<int64_t>(k - 1);
    // For example, 2.0 stored with alpha 0.25 and dt_mid 0.5 releases 0.5, a force of 1.0, and
    // leaves 1.5 for later cycles.
    for (int c = 0; c < 3; ++c) fk[c] += R[c] / dt_mid;
    if (pforce != nullptr) {
      double* pk = pforce + 3 * static_cast<int64_t>(k - 1);
      const double rmag = std::sqrt(dot3(R, R));
      // Books the released impulse, not the force, with its full magnitude: positive when it
      // points against the node normal or across it, negative when along it.
      if (dot3(R, nt.norm + 3 * static_cast<int64_t>(k - 1)) <= 0.0)
        pk[0] += rmag;
      else
        pk[0] -= rmag;
      // Zero marks a time not yet set, so a time once stored is not overwritten.
      if (arrival && pk[0] != 0.0 && pk[1] == 0.0) pk[1] = t;
    }
    for (int c = 0; c < 3; ++c) r[c] = static_cast<float>(I[c] - R[c]);
  }
  if (ig(kBlastExport) == 1) blast_export_function_update_();
}

}  // namespace pdomain

// ---- "particle_contact.out" -------------------------------------------------------------------

void particle_domain_output_contact_() {
  using namespace pdomain;
  if (!unit_is_open(kContactUnit)) return;
  const auto plist = db_view(slot::ip_pdomain_plist);
  const auto ascii = db_view(slot::ip_pdomain_ascii);
  const double t = rg(kCurrentTime);
  // The smallest of the three sizes bounds the loop, so neither table is read past its end.
  const int32_t parts = static_cast<int32_t>(
      std::min<int64_t>({ig(kPartCount), plist.size(), ascii.size() / contact_word::kWords}));
  double sum[22] = {};
  bool any = false;
  for (int32_t p = 1; p <= parts; ++p) {
    const int32_t id = plist.data()[p - 1];
    if (id == 0) continue;
    const double* A = ascii.data() + contact_word::kWords * static_cast<int64_t>(p - 1);
    double row[22];
    // Columns 0 to 2 are the total over the four impulse vectors that columns 3 to 14 list
    // separately.
    for (int c = 0; c < 3; ++c) row[c] = A[c] + A[3 + c] + A[6 + c] + A[9 + c];
    for (int k = 0; k < 12; ++k) row[3 + k] = A[k];
    // A[12] is left out of the row; column 15 is A[13].
    for (int k = 0; k < 7; ++k) row[15 + k] = A[13 + k];
    fwrite_unit(kContactUnit, "(e13.6,i10,22e13.5)",
                {t,       id,      row[0],  row[1],  row[2],  row[3],  row[4],  row[5],
                 row[6],  row[7],  row[8],  row[9],  row[10], row[11], row[12], row[13],
                 row[14], row[15], row[16], row[17], row[18], row[19], row[20], row[21]});
    // Column 15 is combined by maximum, the others by sum. The first row is taken as it is, so the
    // initial zero cannot win over negative values: -3 and -5 give -3.
    for (int k = 0; k < 22; ++k)
      sum[k] = k == 15 ? (any ? std::max(sum[k], row[k]) : row[k]) : sum[k] + row[k];
    any = true;
  }
  // The totals row carries id 0, which no part row can have, and is written even when no part was
  // listed.
  fwrite_unit(kContactUnit, "(e13.6,i10,22e13.5)",
              {t,       0,       sum[0],  sum[1],  sum[2],  sum[3],  sum[4],  sum[5],
               sum[6],  sum[7],  sum[8],  sum[9],  sum[10], sum[11], sum[12], sum[13],
               sum[14], sum[15], sum[16], sum[17], sum[18], sum[19], sum[20], sum[21]});
}
