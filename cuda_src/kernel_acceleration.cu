// Nodal acceleration kernels and their launchers: the force sum, the merge
// of split-node group forces, the mass sum and the level-by-level hand-over
// of forces and masses through float4 slots. Each kernel is one index loop
// over its bodies (inc/node_update.h, inc/gpu/node_slots.h).
#include "gpu/kernel_acceleration.h"
#include "gpu/launcher.h"
#include "gpu/node_slots.h"
#include "node_update.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_acceleration";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace acceleration {

__global__ void kernel_add_forces(node_update::ForceSources sources, double* force, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) node_update::sum_node_force(i, sources, force);
}

__global__ void kernel_merge_forces(const int32_t* splitStart, const int32_t* groupsPerRecord,
                                    const int32_t* splitNode, const int32_t* splitGroup,
                                    const int32_t* mergeState, double* force, int64_t records) {
  KESTROM_THREAD_INDEX(r, records)
  node_slots::merge_split_forces(r, splitStart, groupsPerRecord, splitNode, splitGroup, mergeState,
                                 force);
}

__global__ void kernel_sum_mass(double* mass, const double* addedMass, const float* contactMass,
                                int64_t contacts, int64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  mass[i] = node_update::sum_node_mass(i, mass, addedMass, contactMass, contacts);
}

__global__ void kernel_non_merged(const int32_t* list, const int32_t* free, const int32_t* icon1,
                                  const int32_t* icon2, const double* rcon2, uint32_t* touched,
                                  const uint32_t* slotOf, float4* slots, double* force,
                                  const double* force0, int64_t count) {
  KESTROM_THREAD_INDEX(i, count)
  node_slots::hand_on_augmented(i, list, free, icon1, icon2, rcon2, touched, slotOf, slots, force,
                                force0);
}

__global__ void kernel_released_merged(const int32_t* list, const int32_t* state,
                                       const int32_t* free, const int32_t* icon1,
                                       const int32_t* icon2, const double* rcon2, uint32_t* touched,
                                       const uint32_t* slotOf, float4* slots, double* force,
                                       const double* force0, int64_t count) {
  KESTROM_THREAD_INDEX(i, count)
  node_slots::hand_on_released(i, list, state, free, icon1, icon2, rcon2, touched, slotOf, slots,
                               force, force0);
}

__global__ void kernel_merged(const int32_t* list, const int32_t* state, const int32_t* free,
                              const int32_t* jcon1, const int32_t* jcon2, const double* scon2,
                              const double* mass, double* mass0, uint32_t* touched,
                              const uint32_t* slotOf, float4* slots, double* force,
                              double* mergeFail, int64_t count) {
  KESTROM_THREAD_INDEX(i, count)
  node_slots::hand_on_merged(i, list, state, free, jcon1, jcon2, scon2, mass, mass0, touched,
                             slotOf, slots, force, mergeFail);
}

__global__ void kernel_sum(const uint32_t* runStart, const uint32_t* runEnd,
                           const uint32_t* touched, const float4* slots, double* mass,
                           double* force, int64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  node_slots::sum_slots(i, runStart, runEnd, touched, slots, mass, force);
}

}  // namespace acceleration

using namespace acceleration;
using node_slots::items;

void kernelAccAddForces(const int32_t* free, const float* contactForce, const double* eforce,
                        const double* dforce, const double* jforce, const double* mforce,
                        const double* cforce, double* force, int numContacts, int dforceOn,
                        int jforceOn, int mforceOn, int cforceOn, int cforceOnFreeNodes, int n,
                        cudaStream_t stream) {
  const node_update::ForceSources sources{free,
                                          cforceOn != 0 ? cforce : nullptr,
                                          cforceOnFreeNodes != 0,
                                          numContacts > 0 ? contactForce : nullptr,
                                          nullptr,
                                          eforce,
                                          dforceOn != 0 ? dforce : nullptr,
                                          jforceOn != 0 ? jforce : nullptr,
                                          mforceOn != 0 ? mforce : nullptr};
  launch::run<kernel_add_forces>({"kernel_contact_force", kTag, __LINE__}, items(n), kBlock, stream,
                                 sources, force, int64_t{n});
}

void kernelAccMergeForces(const int32_t* splitStart, const int32_t* groupsPerRecord,
                          const int32_t* splitNode, const int32_t* splitGroup,
                          const int32_t* mergeState, double* force, int numSplitRecords,
                          cudaStream_t stream) {
  launch::run<kernel_merge_forces>({"kernel_merge_forces", kTag, __LINE__}, items(numSplitRecords),
                                   kBlock, stream, splitStart, groupsPerRecord, splitNode,
                                   splitGroup, mergeState, force, int64_t{numSplitRecords});
}

void kernelAccSumMasses(double* mass, const double* addedMass, const float* contactMass,
                        int contactMassOn, int numContacts, int n, cudaStream_t stream) {
  const int64_t contacts = contactMassOn != 0 && numContacts >= 1 ? numContacts : 0;
  launch::run<kernel_sum_mass>({"kernel_sum_mass", kTag, __LINE__}, items(n), kBlock, stream, mass,
                               addedMass, contactMass, contacts, int64_t{n});
}

void kernelAccNonMerged(const int32_t* levelList, const int32_t* free, const int32_t* icon1,
                        const int32_t* icon2, const double* rcon2, uint32_t* touched,
                        const uint32_t* slotOf, float4* slots, double* force, const double* force0,
                        int count, cudaStream_t stream) {
  launch::run<kernel_non_merged>({"kernel_non_merged", kTag, __LINE__}, items(count), kBlock,
                                 stream, levelList, free, icon1, icon2, rcon2, touched, slotOf,
                                 slots, force, force0, int64_t{count});
}

void kernelAccReleasedMerged(const int32_t* levelList, const int32_t* mergeState,
                             const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                             const double* rcon2, uint32_t* touched, const uint32_t* slotOf,
                             float4* slots, double* force, const double* force0, int count,
                             cudaStream_t stream) {
  launch::run<kernel_released_merged>({"kernel_released_merged", kTag, __LINE__}, items(count),
                                      kBlock, stream, levelList, mergeState, free, icon1, icon2,
                                      rcon2, touched, slotOf, slots, force, force0, int64_t{count});
}

// The double slots are only cleared by the module: the shares travel in the
// float4 slots.
void kernelAccMerged(const int32_t* levelList, const int32_t* mergeState, const int32_t* free,
                     const int32_t* jcon1, const int32_t* jcon2, const double* scon2,
                     const double* mass, double* mass0, uint32_t* touched, const uint32_t* slotOf,
                     double* /*doubleSlots*/, float4* slots, double* force, double* mergeFail,
                     int count, cudaStream_t stream) {
  launch::run<kernel_merged>({"kernel_merged", kTag, __LINE__}, items(count), kBlock, stream,
                             levelList, mergeState, free, jcon1, jcon2, scon2, mass, mass0, touched,
                             slotOf, slots, force, mergeFail, int64_t{count});
}

void kernelAccSum(const uint32_t* runStart, const uint32_t* runEnd, const uint32_t* touched,
                  const double* /*doubleSlots*/, const float4* slots, double* mass, double* force,
                  int n, cudaStream_t stream) {
  launch::run<kernel_sum>({"kernel_sum_forces", kTag, __LINE__}, items(n), kBlock, stream, runStart,
                          runEnd, touched, slots, mass, force, int64_t{n});
}
