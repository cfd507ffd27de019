// Per-thread work of the renormalisation matrix with finite-element faces
// as mirror planes (formulation 4): the sums of the domain-face images and
// of the images across the face planes near the particle, added to what the
// plain renormalisation kernel wrote.
#pragma once

#include <cstdint>

#include "ale_bodies.h"
#include "classic_bodies.h"

namespace vesk {

// L and the count of particle i (statuses through the unsorted index,
// eroded neighbours left out, no part restriction) over the images of every
// candidate: across the selected domain faces and, for a candidate on the
// particle's side of every collected plane, across each plane.
template <class Real, int Dim>
KESTROM_HD inline void renormalized_face_body(uint32_t i, const Set101<Real>& set,
                                              const SPHParamsBlock<Real>& p,
                                              const FaceGrid<Real>& grid,
                                              const MatrixOut<Real>& out) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  FacePlanes<Real> planes;
  collect_planes(me.x, p, grid, planes);
  const MirrorFaces<Real> axes = mirror_faces(me.x, p);
  Real l[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};
  Real count = Real(0);
  for_each_face_candidate(me, p, set, [&](uint32_t j) {
    for_each_face_image<Real, Dim>(
        me, axes, planes, particle_at(set, j),
        [&](const Particle101<Real>& image, const Real* s, Real r, int, const Real*) {
          matrix_term<Real, Dim>(me, image, s, r, l);
          count += Real(1);
        });
  });
  store_matrix<true, Dim>(out, out.slice + own, l, count);
}

}  // namespace vesk
