// Entry points of the contact subsystem that the time loop and the contact
// worker thread call.
#pragma once

#include <cstdint>

// CPU contact set-up of the cycle.
void csup_setup_();
// Stops the run, naming the array, when a face or edge array that only
// surface contact keeps (edge-to-face lists, edge angles, contact face flags,
// reference areas, face heat) is missing.
void csup_require_surface_arrays_();
// GPU contact set-up; sets both outputs for csup_gpu_setup_.
void triangle_setup_(int32_t& contact_flag, double& contact_value);
void csup_gpu_setup_(int32_t& contact_flag, double& contact_value);
// Contact of the cycle; runs on the contact worker thread.
void csup_();
void contact_efc_();
// Notes after the force pass: the initial penetrations of each contact (once)
// and the first penetration deeper than half the element thickness.
void contact_notes_();
void init_contact_2_();
// After elements have failed in the cycle, with the worker joined: the
// pairs of the cycle's force pass one of whose triangles belongs to a failed
// element leave the contact with their face, and the elastic energy of their
// penalty springs, which the next pass no longer counts, is added to the
// command's running damping energy (dissipated by the contact). Returns the
// energy booked; each pair is booked once.
double csup_book_failed_face_energy_();
// After the step that follows such a cycle has moved the nodes: the forces
// of the pairs that left worked over that step, which no pass sees; half
// their work over the pairs' relative motion leaves the commands' damping
// energy, as for a spring that parts. Returns the energy booked.
double csup_book_departed_pair_work_();
void contact_penetration_relaxation_();
void contact_penetration_relaxation_output_();
// Output services: nodal impulses (contact_pressure_) and nodal pressures,
// friction and wear fields (contact_pressure2_) for the result frame; the
// contact histories and contact-force rows of every cycle; the wear
// displacements of the last frame.
void contact_pressure_();
void contact_pressure2_();
void output_contact_wear_displacements_();
void contact_out_();
void output_contact_force_();

// CONTACT_PENETRATION_RELAXATION: the nodes whose initial penetrations relax.
void init_contact_penetration_relaxation_();

// Model build: the command ID of every CONTACT into word 1 of its record,
// before anything else of the contact is read.
void init_csup_id_();
