// Element array transfers between the host arrays and the GPU element
// module; without a GPU driver nothing is copied.
#include "gpu_memory.h"

#include "class_arrays.h"
#include "database.h"
#include "gpu/kestrom_solver.h"

// Without a driver `values` keeps what the caller had in it, and nothing tells the caller that no
// copy took place.
void gpu_get_memory_element_double_(int32_t cls, int32_t array, int32_t element, double* values) {
  if (kestrom_solver != nullptr)
    kestrom_solver->getElementProcessingElement(cls, array, element, values);
}

// The work goes straight to the driver; with no driver it is dropped here, not added to a host
// array.
void gpu_add_element_energy_(int32_t cls, int32_t element, double work) {
  if (kestrom_solver != nullptr) kestrom_solver->addElementProcessingEnergy(cls, element, work);
}

// Fetches one element's history into its own place in the class's host array: the element's entry
// in `lochis` is the index in `history` that serves as the destination.
void gpu_get_element_history_(int32_t cls, int32_t element) {
  if (kestrom_solver == nullptr) return;
  const ClassArrays& a = class_arrays(cls);
  // A class with an empty history array is skipped before `lochis` is read, since there would be
  // no host entry to take the address of.
  if (db_view(a.history).size() > 0)
    gpu_get_memory_element_double_(cls, kGpuArrayHistory, element,
                                   &db_at(a.history, db_at(a.lochis, element)));
}

void gpu_get_memory_double_(int32_t cls, int32_t array, double* host) {
  if (kestrom_solver != nullptr) kestrom_solver->getElementProcessingArray(cls, array, host);
}

void gpu_set_memory_double_(int32_t cls, int32_t array, const double* host) {
  // The driver's floating-point setters take a non-const pointer, hence the cast; the int32_t one
  // accepts `host` as it is.
  if (kestrom_solver != nullptr)
    kestrom_solver->setElementProcessingArray(cls, array, const_cast<double*>(host));
}

void gpu_get_memory_float_(int32_t cls, int32_t array, float* host) {
  if (kestrom_solver != nullptr) kestrom_solver->getElementProcessingArray(cls, array, host);
}

void gpu_set_memory_float_(int32_t cls, int32_t array, const float* host) {
  if (kestrom_solver != nullptr)
    kestrom_solver->setElementProcessingArray(cls, array, const_cast<float*>(host));
}

void gpu_set_memory_int_(int32_t cls, int32_t array, const int32_t* host) {
  if (kestrom_solver != nullptr) kestrom_solver->setElementProcessingArray(cls, array, host);
}
