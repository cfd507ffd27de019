// The update of one solid element by its material, shared by the CPU
// material stage (its part runs and the element sweep) and the device stress
// pass: the strain-increment check, the two halves of the stress power, the
// type's point call with its accumulators, the failed-point count, the
// stiffness words, the equation of state after the routine, the first-cycle
// hold of restored elements and the stress range check.
//
// Host-and-device: no globals and no allocation. What the update reads
// besides the element's own arrays (time, step, curve tables, the material
// record, the routine row) comes in ElementUpdateContext; the element's
// arrays in ElementData, built by the caller from its own layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "device/qualifiers.h"
#include "element_classes.h"
#include "materials/material_dispatch.h"
#include "materials/models/eos_gruneisen.h"
#include "materials_entry.h"
#include "solid_elements.h"

// Everything a point routine of the routine table may receive for one point.
struct PointCall {
  const double* strain;
  const double* deps;
  double* stress;
  const double* fmat;
  const double* umat;
  double* history;
  const double* record;
  const double* volume;
  const double* volume0;
  const double* size;
  int32_t* fail;
  double* fields;
  int32_t* counter;
  double* acc;  // shear, bulk, xi, bfac
  double dt;
  double time, start_time, previous_dt;
  const int32_t* lc_idat;
  const double* lc_val;
  int32_t nfield;
  int32_t element, point, element_class;
};

// What the update of the elements of one part run reads besides their
// arrays. eos_record is null without an equation of state.
struct ElementUpdateContext {
  double dt = 0.0, time = 0.0, start_time = 0.0, previous_dt = 0.0;
  int32_t field_count = 0;  // field values the point calls are told of
  const int32_t* lc_idat = nullptr;
  const double* lc_val = nullptr;
  MaterialRoutineRow row{};
  const double* record = nullptr;
  const double* eos_record = nullptr;
  double eos_cutoff = kNoPressureCutoff;
  int32_t nip = 0, nsv = 0, element_class = 0;
  bool energy = false;  // a deformable material: increment check and energies
  double limit = 0.0;   // the part's strain-increment limit
  double stress_range = 0.0;
};

// The arrays of one element: per-point pointers at its first point, per-
// element pointers at its own word.
struct ElementData {
  double* stress;         // 6 per point
  const double* strain;   // 6 per point
  const double* deps;     // 6 per point
  const double* volume;   // 1 per point
  const double* fmat;     // 9 per point
  const double* umat;     // 6 per point
  const double* volume0;  // 1 per point
  double* history;        // nsv per point
  double* fields;         // field_stride per point
  int32_t field_stride;
  int32_t* fail;       // the element's status word
  const double* size;  // the element's size
  double* stiffness;   // the element's 6 stiffness words
  float* eint;         // 1 per point
  double* pressure;    // equation of state: 1 per point, the energy eos_half further
  int64_t eos_half;
  int32_t element;
  bool held;  // restored from a state: the update keeps its stress and history
};

// Elements per summing block of the internal energy, counted from a run's
// first element: fixed, so a part's energy is summed in one order for any
// thread count (and on the device, blocks of the same elements).
inline constexpr int32_t kEnergyBlock = 256;

// The `sum` of an element body that keeps each point's energy half in
// out[point] instead of adding it up: the device sums them per block
// afterwards in the CPU's order. The caller clears out[] first (a point whose
// half is not added keeps 0, which leaves a sum as it is); a null out keeps
// nothing.
struct PointEnergyAdds {
  double* out;
  int32_t n = 0;
  KESTROM_HD PointEnergyAdds& operator+=(double add) {
    if (out != nullptr) out[n] = add;
    ++n;
    return *this;
  }
};

// Doubles of history the hold of a restored element keeps at once: one
// point's for the point routines, the element's for a routine that takes the
// whole element (8 values over at most 64 points).
inline constexpr int32_t kHeldHistoryWords = 512;

// The increments of an element hold a NaN or a component over the limit.
KESTROM_HD inline bool strain_increment_exceeds(const double* d, int32_t nip, double limit) {
  // An integer count without an early exit: the tests run in vector
  // registers and the counts add in any order (a floating-point count would
  // wait on each add in turn).
  int64_t bad = 0;
  for (int64_t k = 0; k < 6LL * nip; ++k) bad += std::isnan(d[k]) || std::fabs(d[k]) > limit;
  return bad != 0;
}

// Whether the stresses of an element's points are all finite and inside the
// range.
KESTROM_HD inline bool stress_in_range(const double* stress, int32_t nip, double range) {
  int64_t bad = 0;
  for (int64_t k = 0; k < 6LL * nip; ++k) bad += !(std::fabs(stress[k]) <= range);
  return bad == 0;
}

// p + k, or null for a null p (an array the caller does not have).
template <class T>
KESTROM_HD inline T* at_or_null(T* p, int64_t k) {
  return p != nullptr ? p + k : nullptr;
}

KESTROM_HD inline void copy_words(const double* from, int64_t n, double* to) {
  for (int64_t k = 0; k < n; ++k) to[k] = from[k];
}

// Equation of state of the element's points after its routine: the
// pressure replaces the mean stress; bulk and xi go to stiffness words 2, 3.
KESTROM_HD inline void element_eos_(const ElementUpdateContext& c, const ElementData& d,
                                    double* acc) {
  double* stiff = d.stiffness;
  acc[1] = 0.0;
  acc[2] = c.row.eos == 2 ? stiff[2] : 0.0;
  double size = *d.size;
  // No viscous pressure in the first cycle of the run.
  const bool viscous = c.time != c.start_time;
  for (int32_t p = 0; p < c.nip; ++p)
    eos_gruneisen_point(d.stress + 6 * p, d.deps + 6 * p, d.volume[p], d.volume0[p], c.eos_record,
                        c.record, d.pressure[p], d.pressure[p + d.eos_half], acc[1], acc[2], size,
                        c.eos_cutoff, c.dt, viscous);
  stiff[1] = acc[1];
  stiff[2] = acc[2];
}

// The point routine run over the element's points (or the whole element at
// once when the routine says so), then the stiffness words, the failed
// count, the equation of state; returns the erosion code (4 when the
// element failed, else 0). A held element gets each point's history back
// after its call; its stress the caller puts back.
template <class Point>
KESTROM_HD inline int32_t element_points_update_(const ElementUpdateContext& c,
                                                 const ElementData& d, Point& point) {
  const MaterialRoutineRow& row = c.row;
  int32_t counter = 0;
  double acc[4] = {row.start[0], row.start[1], row.start[2], row.start[3]};
  double saved[kHeldHistoryWords];
  if constexpr (Point::kWholeElement) {
    // A held element point by point, each point's history kept apart (the
    // routine gives each point what it gives it among the others).
    if (!d.held) {
      point.element(c, d, c.nip, counter, acc);
    } else {
      for (int32_t p = 0; p < c.nip; ++p) {
        ElementData one = d;
        one.strain += 6 * p;
        one.deps += 6 * p;
        one.stress += 6 * p;
        one.history += static_cast<int64_t>(p) * c.nsv;
        copy_words(one.history, c.nsv, saved);
        point.element(c, one, 1, counter, acc);
        copy_words(saved, c.nsv, one.history);
      }
    }
  } else {
    PointCall call{};
    call.record = c.record;
    call.fail = d.fail;
    call.counter = &counter;
    call.acc = acc;
    call.element = d.element;
    call.element_class = c.element_class;
    call.size = d.size;
    call.dt = c.dt;
    call.time = c.time;
    call.start_time = c.start_time;
    call.previous_dt = c.previous_dt;
    call.lc_idat = c.lc_idat;
    call.lc_val = c.lc_val;
    call.nfield = c.field_count;
    for (int32_t p = 0; p < c.nip; ++p) {
      call.strain = d.strain + 6 * p;
      call.deps = d.deps + 6 * p;
      call.stress = d.stress + 6 * p;
      call.fmat = at_or_null(d.fmat, 9 * p);
      call.umat = at_or_null(d.umat, 6 * p);
      call.history = d.history + static_cast<int64_t>(p) * c.nsv;
      call.volume = d.volume + p;
      call.volume0 = d.volume0 + p;
      call.fields = at_or_null(d.fields, static_cast<int64_t>(d.field_stride) * p);
      call.point = p + 1;
      if (d.held) copy_words(call.history, c.nsv, saved);
      point(call);
      if (d.held) copy_words(saved, c.nsv, call.history);
    }
  }
  double* stiff = d.stiffness;
  for (int i = 0; i < 4; ++i) {
    if (row.column[i] == 0) continue;
    if (row.nonzero_only && acc[i] == 0.0) continue;
    stiff[row.column[i] - 1] = acc[i];
  }
  const int32_t quarter = c.nip / 4 > 1 ? c.nip / 4 : 1;
  if (row.counter == PointCounter::kEvaluated && counter >= quarter) *d.fail = 1;
  if (row.eos != 0 && c.eos_record != nullptr) element_eos_(c, d, acc);
  return *d.fail > 0 ? kErosionMaterialFailure : 0;
}

// One element: a failed one (state 1) loses its stress, an eroded one
// (state > 1) keeps stress and history and its code, an active one is
// updated point by point. With c.energy (a deformable material) the
// strain-increment check comes first: an element over the limit is left
// alone and `checked` gets code 8 (the caller erodes it after the run, before
// the update's own erosions, and clears its stress); and each point of an
// element that has not failed gains 1/2 (sigma_old V_old + sigma_new V) :
// deps in eint, V_old its volume before the step, each stress over the
// increment on its own configuration in a large step (point_power_before,
// point_power_after; one rounding to float) and in `sum` (a half whose
// stress power is not finite adds nothing). An update that leaves a stress non-finite or beyond
// the range of any model returns code 7 with the element at its last sound
// state: the stress of the step before is put back, and the step adds half
// that stress's work over the step's strain increment (the trapezoid from
// the sound stress to the unloaded, eroded element). Returns the erosion
// code of the update (0: none). Sum is a double or a PointEnergyAdds.
template <class Point, class Sum>
KESTROM_HD inline int32_t element_update_(const ElementUpdateContext& c, const ElementData& d,
                                          int32_t state, Sum& sum, int32_t& checked,
                                          Point&& point) {
  const int32_t nip = c.nip;
  double* stress = d.stress;
  checked = 0;
  if (state == 1) {
    for (int64_t k = 0; k < 6LL * nip; ++k) stress[k] = 0.0;
    return 0;
  }
  if (c.energy && strain_increment_exceeds(d.deps, nip, c.limit)) {
    checked = kErosionLargeStrainIncrement;
    return 0;
  }
  double before[kClassPoints[kHexc]];
  if (c.energy)
    for (int32_t p = 0; p < nip; ++p)
      before[p] = point_power_before(stress + 6 * p, d.deps + 6 * p);
  int32_t code = 0;
  if (state > 1) {
    code = state;
  } else if constexpr (std::remove_cvref_t<Point>::kHasRoutine) {
    double sound[6 * kClassPoints[kHexc]];
    copy_words(stress, 6LL * nip, sound);
    code = element_points_update_(c, d, point);
    if (d.held) copy_words(sound, 6LL * nip, stress);
    if (!stress_in_range(stress, nip, c.stress_range)) {
      copy_words(sound, 6LL * nip, stress);
      code = kErosionInvalidStress;
    }
  }
  if (!c.energy) return code;
  // An element that erodes in its update (its stress out of range, its
  // material failed) ends the step unloaded: its new stress never acts on
  // the nodes, so the trapezoid of its energy closes at zero stress.
  const bool unloaded = state == 0 && code != 0;
  for (int32_t p = 0; p < nip; ++p) {
    const double after = unloaded ? 0.0 : point_power_after(stress + 6 * p, d.deps + 6 * p);
    const double add = 0.5 * (before[p] + after) * d.volume[p];
    if (d.eint != nullptr) d.eint[p] = static_cast<float>(static_cast<double>(d.eint[p]) + add);
    sum += add;
  }
  return code;
}

// A material group's arrays on the device, in the host's point-major layout,
// each at the group's first point or element: what a device run function
// hands the element body. pressure is null without an equation of state
// (else the energy half is eos_half further on); adds receives each point's
// energy half for the per-block sums (PointEnergyAdds). fmat, umat, eint,
// pressure and adds may be null when the group's model does not read them.
// restored (1 per element, null outside the run's first cycle) marks the
// elements restored from a state, whose update keeps stress and history.
struct GroupArrays {
  double* stress;
  const double* strain;
  const double* deps;
  const double* volume;
  const double* fmat;
  const double* umat;
  const double* volume0;
  double* history;
  int32_t* status;
  const double* size;
  double* stiffness;
  float* eint;
  double* pressure;
  int64_t eos_half;
  double* adds;
  const int32_t* restored;
};

// The arrays of element i (0-based) of a group of nip-point elements with
// nsv history values per point; the device has no field values.
KESTROM_HD inline ElementData group_element(const GroupArrays& g, uint64_t i, int32_t nip,
                                            int32_t nsv) {
  const int64_t e = static_cast<int64_t>(i);
  const int64_t k0 = e * nip;
  return ElementData{g.stress + 6 * k0,
                     g.strain + 6 * k0,
                     g.deps + 6 * k0,
                     g.volume + k0,
                     at_or_null(g.fmat, 9 * k0),
                     at_or_null(g.umat, 6 * k0),
                     g.volume0 + k0,
                     g.history + k0 * nsv,
                     nullptr,
                     0,
                     g.status + e,
                     g.size + e,
                     g.stiffness + 6 * e,
                     at_or_null(g.eint, k0),
                     at_or_null(g.pressure, k0),
                     g.eos_half,
                     static_cast<int32_t>(i + 1),
                     g.restored != nullptr && g.restored[e] != 0};
}

// Element i of a group through the element body on the device. An element
// whose status word holds an erosion code (from an earlier cycle, the
// Jacobian pass or the part's criteria of this cycle) is updated as failed,
// as the host stage sees an element those erode at once: its stress is
// cleared and it adds no energy; the word keeps its code for the host. An
// element the update erodes receives the update's code; one over the
// strain-increment limit loses its stress and gets code 8, as the CPU stage
// does for it after the run.
template <class Point>
KESTROM_HD inline void group_element_update(const GroupArrays& g, uint64_t i,
                                            const ElementUpdateContext& c, Point&& point) {
  const ElementData d = group_element(g, i, c.nip, c.nsv);
  double* adds = at_or_null(g.adds, static_cast<int64_t>(i) * c.nip);
  if (adds != nullptr)
    for (int32_t p = 0; p < c.nip; ++p) adds[p] = 0.0;
  PointEnergyAdds sum{adds};
  int32_t checked = 0;
  const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, point);
  if (checked != 0) {
    for (int64_t k = 0; k < 6LL * c.nip; ++k) d.stress[k] = 0.0;
    *d.fail = checked;
  } else if (code != 0) {
    *d.fail = code;
  }
}

// The energy sum of block b of a group: the energy halves of its elements
// (kEnergyBlock from the group's first element, the last block shorter)
// added in element and point order from 0, as the CPU stage adds them.
KESTROM_HD inline double group_energy_block(const double* adds, uint64_t b, uint64_t elements,
                                            int32_t nip) {
  const uint64_t first = b * kEnergyBlock;
  const uint64_t last = first + kEnergyBlock < elements ? first + kEnergyBlock : elements;
  double sum = 0.0;
  for (uint64_t k = first * nip; k < last * nip; ++k) sum += adds[k];
  return sum;
}
