// The GPU contact module.
#include "gpu/contact.h"

#include "gpu/poly.h"

// placeholder: keeps the record only; no contact points or search data are built.
Contact::Contact(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
                 const std::string& gpuInfoPath)
    : param_(param) {}

// placeholder: holds no host or device objects to release.
Contact::~Contact() = default;

// placeholder: computes no contact-point positions.
int Contact::executeContactPre(ContactPreParam param) {
  return 0;
}

// placeholder: zeroes no contact forces or distances.
int Contact::executeContactReset(ContactPreParam param) {
  return 0;
}

// placeholder: runs no contact search; the contact lists stay as they are.
int Contact::executeContactList(ContactParam param) {
  return 0;
}

// placeholder: has no download to wait for.
int Contact::synchronize() {
  return 0;
}

// placeholder: predicts no allocation; the module needs no device memory yet.
uint64_t Contact::getAllocatedSize() {
  return 0;
}

// placeholder: allocates nothing.
int Contact::allocateMemory() {
  return 0;
}

// placeholder: does not keep the plan.
int Contact::setDevicePlan(DevicePlan plan) {
  return 0;
}

// placeholder: keeps no polygon copy or coordinates and clears nothing.
int Contact::setDeviceMemoryInit(Poly* polygons, double* deviceCoord) {
  return 0;
}

// placeholder: has no streams, events or arrays to free.
int Contact::releaseMemory() {
  return 0;
}

// placeholder: runs no timer.
float Contact::getTimerTotal() {
  return 0.0f;
}

// placeholder: writes no timing rows.
void Contact::printTimerResult() {}
