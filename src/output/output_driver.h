// Internals of the output driver shared with its tests.
#pragma once

#include <cstdint>
#include <vector>

// The device copies the output driver asks for, as replaceable entries so that
// a test can count them. Each copies from the GPU modules into the host arrays.
struct OutputDeviceCopies {
  void (*element_data)(int32_t mode);  // collect_element_data_from_gpu_
  void (*fmat)();                      // collect_fmat_from_gpu_
  void (*ascii_element_data)();        // stresses, history, rotations, strains
  void (*element_energies)();          // element energies of every class
  void (*particles_surface)();         // particle surface data
  void (*cfd_data)();                  // CFD state
  void (*cfd_database_data)();         // CFD database data of a dump
};
OutputDeviceCopies& output_device_copies();
// Whether the output of this cycle writes a result frame: the interval
// reached, the end time passed (not while springback runs on), a frame asked
// for out of turn or the run ending. The fragment search asks the same.
bool result_frame_due();
// Restores the copies that call the GPU driver.
void reset_output_device_copies();

// ip_node_mscale = 100 * added mass / mass for every node of positive mass.
void mass_scaling_percentages();

// The material directions of the current result output, sized from the
// counting pass at every output and handed to the result database.
struct ElementDirections {
  int32_t materials = 0;
  std::vector<int32_t> perMaterial, elementPtr, directionPtr, elementIds, materialIds;
  std::vector<double> values;
  // Zeroed buffers for the counts; the pointer arrays get one entry more.
  void size(int32_t elements, int32_t directions, int32_t listed);
};
ElementDirections& frame_directions();
// Counts, sizes and fills the directions of this output.
void collect_frame_directions();
