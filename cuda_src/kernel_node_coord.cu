// Nodal velocity and coordinate kernels and their launchers: the velocity
// update, the release of failed merges, the displacements and moves of the
// merge levels, petrified nodes, symmetry walls and the work of the step.
// Each kernel is one index loop over the bodies of inc/node_update.h, with
// the device's 0-based lists.
#include "gpu/kernel_node_coord.h"
#include "gpu/launcher.h"
#include "gpu/node_slots.h"
#include "node_update.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_node_coord";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace node_coord {

// Capped: the instance with the speed cap (a cap that is not positive still
// caps nothing).
template <bool Capped>
__global__ void kernel_vel(const int32_t* bc, const int32_t* rigid, double* vel, const double* acc,
                           int64_t n, double cap, double halfStep) {
  KESTROM_THREAD_INDEX(i, n) {
    double v[3];
    node_update::advance_node(i, halfStep, Capped ? cap : 0.0, vel, acc, bc, rigid, v);
    for (int c = 0; c < 3; ++c) vel[3 * i + c] = v[c];
  }
}

__global__ void kernel_merged_failed(const int32_t* list, int32_t* state, const int32_t* free,
                                     const int32_t* jcon1, const int32_t* jcon2, int64_t count) {
  KESTROM_THREAD_INDEX(i, count) node_update::release_merge(list[i], state, free, jcon1, jcon2, 0);
}

// Without a merge state every listed node, with one the released ones.
__global__ void kernel_displace(const int32_t* list, const int32_t* state,
                                node_update::Motion motion, int64_t count) {
  KESTROM_THREAD_INDEX(i, count) {
    const int64_t k = list[i];
    if (state == nullptr || state[k] < 0) motion.displace(k);
  }
}

__global__ void kernel_merged(const int32_t* list, const int32_t* state, node_update::Motion motion,
                              int64_t count) {
  KESTROM_THREAD_INDEX(i, count) motion.move_merged(list[i], state[list[i]]);
}

__global__ void kernel_non_merged(const int32_t* list, node_update::Motion motion, int64_t count) {
  KESTROM_THREAD_INDEX(i, count) motion.move_listed(list[i]);
}

__global__ void kernel_petrify(const int32_t* list, double* coord, const double* frozen,
                               int64_t count) {
  KESTROM_THREAD_INDEX(i, count) node_update::petrify_entry(i, list, frozen, coord);
}

__global__ void kernel_symm_wall(const int32_t* codes, const int32_t* rigid, double* vel,
                                 double* coord, const double* coordOld,
                                 const double* __restrict__ points,
                                 const double* __restrict__ normals, int plane, int64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  node_update::symmetry_wall(plane, i, codes, rigid, points, normals, coord, vel, coordOld + 3 * i);
}

// Damping: the instance that also books the damping work.
template <bool Damping>
__global__ void kernel_external_work(const double* coord, const double* coordOld,
                                     const double* eforce, const double* dforce, double* speed,
                                     float* extWork, float* dampWork, double dt, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    double sums[2] = {0.0, 0.0};
    node_update::node_work(i, coord, coordOld + 3 * i, eforce, Damping ? dforce : nullptr, dt,
                           speed, sums);
    extWork[i] = static_cast<float>(sums[0]);
    if (Damping) dampWork[i] = static_cast<float>(sums[1]);
  }
}

// The work of the step with the host's arithmetic: thread b sums the nodes
// of block b in node order into blockSums[2 b] (external) and [2 b + 1]
// (damping, 0 without it), as the host's time integration does.
template <bool Damping>
__global__ void kernel_external_work_blocks(const double* coord, const double* coordOld,
                                            const double* eforce, const double* dforce,
                                            double* speed, double* blockSums, double dt,
                                            int64_t n) {
  const int64_t blocks = (n + node_update::kWorkBlockNodes - 1) / node_update::kWorkBlockNodes;
  KESTROM_THREAD_INDEX(b, blocks) {
    double sums[2] = {0.0, 0.0};
    const int64_t end =
        (b + 1) * node_update::kWorkBlockNodes < n ? (b + 1) * node_update::kWorkBlockNodes : n;
    for (int64_t k = b * node_update::kWorkBlockNodes; k < end; ++k)
      node_update::node_work(k, coord, coordOld + 3 * k, eforce, Damping ? dforce : nullptr, dt,
                             speed, sums);
    blockSums[2 * b] = sums[0];
    blockSums[2 * b + 1] = sums[1];
  }
}

}  // namespace node_coord

using namespace node_coord;
using node_slots::items;

namespace {
// The arrays of the moves of one step; arrays a kernel does not read are null.
node_update::Motion motion_of(double* coord, double* vel, double* disp, const int32_t* bc,
                              const int32_t* free, const int32_t* rigid, const int32_t* icon1,
                              const int32_t* icon2, const double* rcon2, const int32_t* jcon1,
                              const int32_t* jcon2, const double* scon2, double dt) {
  return node_update::Motion{coord, vel,   disp,  bc,    free,  rigid, icon1,
                             icon2, rcon2, jcon1, jcon2, scon2, dt,    0};
}
}  // namespace

void kernelNodeVelocity(const int32_t* bc, const int32_t* rigid, double* vel, const double* acc,
                        int n, cudaStream_t stream, double cap, double halfStep) {
  if (cap != 0.0) {
    launch::run<kernel_vel<true>>({"kernel_vel", kTag, __LINE__}, items(n), kBlock, stream, bc,
                                  rigid, vel, acc, int64_t{n}, cap, halfStep);
    return;
  }
  launch::run<kernel_vel<false>>({"kernel_vel", kTag, __LINE__}, items(n), kBlock, stream, bc,
                                 rigid, vel, acc, int64_t{n}, cap, halfStep);
}

void kernelNodeCoordMergedFailed(const int32_t* levelList, int32_t* mergeState, const int32_t* free,
                                 const int32_t* jcon1, const int32_t* jcon2, int count,
                                 cudaStream_t stream) {
  launch::run<kernel_merged_failed>({"kernel_merged_failed", kTag, __LINE__}, items(count), kBlock,
                                    stream, levelList, mergeState, free, jcon1, jcon2,
                                    int64_t{count});
}

void kernelNodeDisplace(const int32_t* levelList, const int32_t* bc, const int32_t* mergeState,
                        const double* vel, double* disp, double dt, int count,
                        cudaStream_t stream) {
  // displace() reads the velocities only.
  const node_update::Motion motion =
      motion_of(nullptr, const_cast<double*>(vel), disp, bc, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr, dt);
  launch::run<kernel_displace>({"kernel_displace", kTag, __LINE__}, items(count), kBlock, stream,
                               levelList, mergeState, motion, int64_t{count});
}

void kernelNodeCoordMerged(const int32_t* levelList, const int32_t* bc, const int32_t* mergeState,
                           const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                           double dt, const double* rcon2, const int32_t* jcon1,
                           const int32_t* jcon2, const double* scon2, double* coord, double* vel,
                           double* disp, double* acc, int count, cudaStream_t stream) {
  node_update::Motion motion =
      motion_of(coord, vel, disp, bc, free, nullptr, icon1, icon2, rcon2, jcon1, jcon2, scon2, dt);
  motion.acc = acc;
  launch::run<kernel_merged>({"kernel_merged", kTag, __LINE__}, items(count), kBlock, stream,
                             levelList, mergeState, motion, int64_t{count});
}

void kernelNodeCoordNonMerged(const int32_t* levelList, const int32_t* bc, const int32_t* rigid,
                              const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                              double dt, const double* rcon2, double* coord, double* vel, int count,
                              cudaStream_t stream) {
  const node_update::Motion motion = motion_of(coord, vel, nullptr, bc, free, rigid, icon1, icon2,
                                               rcon2, nullptr, nullptr, nullptr, dt);
  launch::run<kernel_non_merged>({"kernel_non_merged", kTag, __LINE__}, items(count), kBlock,
                                 stream, levelList, motion, int64_t{count});
}

void kernelNodePetrify(const int32_t* petrified, double* coord, const double* petrifyCoord,
                       int count, cudaStream_t stream) {
  launch::run<kernel_petrify>({"kernel_petrify", kTag, __LINE__}, items(count), kBlock, stream,
                              petrified, coord, petrifyCoord, int64_t{count});
}

// A plane index outside 0..2 launches nothing.
void kernelNodeSymmetryWall(const int32_t* codes, const int32_t* rigid, double* vel, double* coord,
                            const double* coordOld, const double* planePoints,
                            const double* planeNormals, int plane, int n, cudaStream_t stream) {
  const bool known = plane >= 0 && plane <= 2;
  launch::run<kernel_symm_wall>({"kernel_symm_wall", kTag, __LINE__}, known ? items(n) : 0u, kBlock,
                                stream, codes, rigid, vel, coord, coordOld, planePoints,
                                planeNormals, plane, int64_t{n});
}

void kernelNodeExternalWork(const double* coord, const double* coordOld, const double* eforce,
                            const double* dforce, double* speed, float* extWork, double dt,
                            float* dampWork, int dampingOn, int n, cudaStream_t stream) {
  if (dampingOn != 0) {
    launch::run<kernel_external_work<true>>({"kernel_external_work", kTag, __LINE__}, items(n),
                                            kBlock, stream, coord, coordOld, eforce, dforce, speed,
                                            extWork, dampWork, dt, int64_t{n});
    return;
  }
  launch::run<kernel_external_work<false>>({"kernel_external_work", kTag, __LINE__}, items(n),
                                           kBlock, stream, coord, coordOld, eforce, dforce, speed,
                                           extWork, dampWork, dt, int64_t{n});
}

void kernelNodeExternalWorkBlocks(const double* coord, const double* coordOld, const double* eforce,
                                  const double* dforce, double* speed, double* blockSums, double dt,
                                  int dampingOn, int n, cudaStream_t stream) {
  const uint64_t blocks = items(static_cast<int>(workBlockCount(n)));
  if (dampingOn != 0) {
    launch::run<kernel_external_work_blocks<true>>({"kernel_external_work_blocks", kTag, __LINE__},
                                                   blocks, kBlock, stream, coord, coordOld, eforce,
                                                   dforce, speed, blockSums, dt, int64_t{n});
    return;
  }
  launch::run<kernel_external_work_blocks<false>>({"kernel_external_work_blocks", kTag, __LINE__},
                                                  blocks, kBlock, stream, coord, coordOld, eforce,
                                                  dforce, speed, blockSums, dt, int64_t{n});
}
