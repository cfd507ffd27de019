// CPU routines of MAT_LEE_TARVER: the thin routines of the dispatch and
// start-up tables over the point bodies, and the diagnostics of long
// equilibrium iterations, written under a lock to
// "lee_tarver_equilibrium.txt" in the output folder and to the console.
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_ceramic_explosive_cpu.h"
#include "materials/models/mat_lee_tarver_cpu.h"
#include "mesh_access.h"
#include "messages.h"
#include "units.h"

namespace {

std::mutex notes_lock;
std::FILE* notes_file = nullptr;
// A failed write closes the file for the run; the fault is reported on the
// calling thread after the parallel update (lee_tarver_stop_if_notes_lost_).
bool notes_lost = false;
// Separate from notes_lost, which stays set: this flag is cleared once the fault is handed on for
// reporting.
bool notes_fault_pending = false;
int notes_fault = 0;

std::string notes_name() {
  return output_folder_prefix() + "lee_tarver_equilibrium.txt";
}

// Text beyond 511 characters is cut off, and the values must match the format's conversions in
// type and order.
std::string formatted(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// The caller holds notes_lock. The first note opens the file, so a run without long iterations
// creates none.
void write_notes(const LeeTarverIteration& it, double time) {
  if (notes_lost) return;
  if (notes_file == nullptr) notes_file = std::fopen(notes_name().c_str(), "w");
  // A failed open is not recorded as a fault: this note skips the file and the next one tries
  // again.
  if (notes_file == nullptr) return;
  bool written = std::fprintf(notes_file, "%14.6E %5d %14.6E %14.6E %14.6E %14.6E\n", time,
                              it.iteration, it.f, it.omega, it.energy_factor, it.error) >= 0;
  // The call stands left of && so that it runs even after an earlier failure, while written stays
  // false.
  written = std::fprintf(notes_file, "dV: %14.6E %14.6E\n", it.dv_u, it.dv_r) >= 0 && written;
  written = std::fprintf(notes_file, "V:  %14.6E %14.6E\n", it.v_u, it.v_r) >= 0 && written;
  written = std::fprintf(notes_file, "p:  %14.6E %14.6E\n", it.p_u, it.p_r) >= 0 && written;
  written = std::fprintf(notes_file, "K:  %14.6E %14.6E\n", it.k_u, it.k_r) >= 0 && written;
  written =
      std::fprintf(notes_file, "e:  %14.6E %14.6E %14.6E\n", it.w, it.e_u, it.e_r) >= 0 && written;
  if (it.capped)
    written = std::fprintf(notes_file,
                           "equilibrium not reached after %d iterations: the last state is kept\n",
                           it.iteration) >= 0 &&
              written;
  // Flushing each note brings a full disk to light here rather than at some later write.
  written = std::fflush(notes_file) == 0 && std::ferror(notes_file) == 0 && written;
  if (written) return;
  // Saved before fclose, which may overwrite errno.
  notes_fault = errno;
  notes_lost = true;
  notes_fault_pending = true;
  std::fclose(notes_file);
  notes_file = nullptr;
}

}  // namespace

// The point body calls this for iterations 51 to 100 at most, so one point can add up to 50 notes
// per update. The lock spans file and console output, which keeps the lines of one iteration
// together.
void LeeTarverCpuNotes::operator()(const LeeTarverIteration& it) const {
  const int32_t id = is_solid_class(element_class) ? element_i2u_(element, element_class) : 0;
  const std::lock_guard<std::mutex> hold(notes_lock);
  write_notes(it, time);
  unit_write_line(kUnitScreen,
                  formatted(" Lee-Tarver equilibrium: t = %.6E element %d point %d (ID %d) "
                            "iteration %d F = %.6E error %.6E p_u = %.6E p_r = %.6E e = %.6E",
                            time, element, point, id, it.iteration, it.f, it.error, it.p_u, it.p_r,
                            it.e_u * it.v_u + it.e_r * it.v_r));
  if (it.capped)
    unit_write_line(kUnitScreen,
                    formatted(" Lee-Tarver equilibrium not reached after %d iterations: the last "
                              "state is kept",
                              it.iteration));
}

// Must run outside the parallel update, because it reads the fault state without the lock.
void lee_tarver_stop_if_notes_lost_() {
  if (!notes_fault_pending) return;
  notes_fault_pending = false;
  report_write_fault_(notes_name(), notes_fault);
}

void mat_lee_tarver_(const double* deps, double* stress, double* hist, const double* cmat,
                     double& bulk, int32_t element, int32_t point) {
  // The equality holds in the cycle at the start time, for which the point body leaves out bulk
  // viscosity. The hook gets element class 0, as this signature carries none.
  mat_lee_tarver_point(deps, stress, hist, cmat, bulk, rg(kTimeStep),
                       rg(kCurrentTime) == rg(kStartTime),
                       LeeTarverCpuNotes{rg(kCurrentTime), element, point, 0});
}

void init_mat_lee_tarver_(const double* cmat, double* hist, double volume, double& a, double& b,
                          int32_t element, int32_t element_class) {
  // The point volume becomes V0, while the whole element's volume sets the viscous length when the
  // card gives none: volume 8 and class factor 2 give 2 / 2 = 1.
  init_mat_lee_tarver_point(cmat, hist, volume, element_volume_(element, element_class),
                            explosive_class_factor_(element_class));
  a = cmat[mat_slot::kShearModulus];
  b = cmat[mat_slot::kBulkModulus];
}

void init_lee_tarver_point_(const double* cmat, double* hist, int32_t element, int32_t point,
                            int32_t element_class, double& shear, double& bulk) {
  // The moduli of the record come back in shear and bulk, in that order.
  init_mat_lee_tarver_(cmat, hist, ip_volume_(element, element_class, point), shear, bulk, element,
                       element_class);
}
