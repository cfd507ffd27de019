// The fluid module's contact launchers between particles and finite-element
// faces: the face buckets (counts and slots), the contact search keys, the
// contact assignment and the penalty force. Part of kernel_sph_fluid.cu,
// included at its end. The per-thread work is in fluid_contact_bodies.h.
// Faces the kernels cannot take (more than 80 buckets, a face type other
// than 1 or 2) are flagged in a device word and reported by the launcher,
// after its kernel, as a failing result: the next check ends the run.
#pragma once

#include <cstdio>

#include "fluid_contact_bodies.h"
#include "fluid_fe_launchers.h"

namespace {

// Fault flags of one launch: one device word per fault kind.
class FaultWords {
 public:
  // Allocates the two device words, then zeroes them, because fresh device memory holds arbitrary
  // values and any nonzero word counts as a fault in report().
  FaultWords() {
    if (cudaMalloc(reinterpret_cast<void**>(&words_), sizeof(uint32_t) * 2) != cudaSuccess) {
      // After a failed allocation the pointer stays null. flag_faults, report() and the destructor
      // each test for that, so the kernel still runs, only without recording faults.
      words_ = nullptr;
      return;
    }
    (void)cudaMemset(words_, 0, sizeof(uint32_t) * 2);
  }
  // The object owns its device allocation. A copy would hold the same pointer and free it a second
  // time, so copying is ruled out.
  FaultWords(const FaultWords&) = delete;
  FaultWords& operator=(const FaultWords&) = delete;
  ~FaultWords() {
    if (words_ != nullptr) (void)cudaFree(words_);
  }
  // Lends the pointer to a kernel without giving up ownership. The object must stay alive until
  // report() has read the words, which is why each launcher keeps it as a local declared before
  // the launch.
  uint32_t* get() const { return words_; }
  // Waits for the launch; reports the faults met under the kernel's name.
  void report(const Site& site) const {
    // Word 0 stands for too many buckets and word 1 for a bad face type, the same order in which
    // flag_faults writes them.
    uint32_t seen[2] = {0, 0};
    if (words_ == nullptr ||
        cudaMemcpy(seen, words_, sizeof(seen), cudaMemcpyDeviceToHost) != cudaSuccess) {
      return;
    }
    if (seen[0] != 0)
      std::fprintf(stderr, " %s: a contact face covers more than %u buckets\n", site.kernel,
                   kBucketSlots);
    if (seen[1] != 0)
      std::fprintf(stderr, " %s: a contact face of a type other than 1 or 2\n", site.kernel);
    // Both messages can be printed for one launch, but the site is refused just once.
    if (seen[0] != 0 || seen[1] != 0) refuse(site);
  }

 private:
  // Owned device memory of two words, or null when the allocation failed.
  uint32_t* words_ = nullptr;
};

// Turns the fault bits of one thread into the words of FaultWords. The bits are tested
// independently, so one call can raise both. Many threads may raise the same word: each stores 1,
// so the word tells that a fault occurred, not how often.
__device__ inline void flag_faults(uint32_t* words, uint32_t faults) {
  if (words == nullptr) return;
  if (faults & kFaultTooManyBuckets) atomicExch(words, 1u);
  if (faults & kFaultFaceType) atomicExch(words + 1, 1u);
}

// Counts, for each bucket, the active faces whose swept range covers it, and stores each range as
// six words: the lower x, y, z, then the upper x, y, z. An inactive face adds nothing and leaves
// its six words as they were.
__global__ void kernel_sph_fe_cont_ptr_buk(uint32_t* counters, uint32_t* ranges,
                                           const uint32_t* list, const int32_t* active,
                                           FaceMesh mesh, double dt, BucketGrid grid, uint32_t n) {
  KESTROM_THREAD_INDEX(k, n) {
    // The list holds face numbers starting at 1, so the flag lookup subtracts 1 while
    // swept_bucket_range gets the number unchanged. An entry of 0 would wrap around to a huge
    // index.
    const uint32_t f = list[k];
    if (active[f - 1] != 0) {
      uint32_t lo[3], hi[3];
      swept_bucket_range(f, mesh, dt, grid, lo, hi);
      for (int a = 0; a < 3; ++a) {
        // The index is widened before the multiplication, since 6 * k no longer fits in 32 bits
        // from k = 715827883 on.
        ranges[6 * uint64_t(k) + a] = lo[a];
        ranges[6 * uint64_t(k) + 3 + a] = hi[a];
      }
      // Upper bounds are exclusive, so an axis with lo equal to hi yields no buckets. The bucket
      // number runs fastest in x: with counts 4, 3, 2 the bucket (1, 2, 1) is (1 * 3 + 2) * 4 + 1
      // = 21. The addition is atomic because different faces can cover the same bucket at once.
      for (uint32_t z = lo[2]; z < hi[2]; ++z)
        for (uint32_t y = lo[1]; y < hi[1]; ++y)
          for (uint32_t x = lo[0]; x < hi[0]; ++x)
            atomicAdd(counters + (z * grid.count[1] + y) * grid.count[0] + x, 1u);
    }
  }
}

// Writes one key per bucket covered by a face into a fixed block of kBucketSlots slots belonging
// to that face. Threads never share a block, so keys and entries need no atomics. With the same dt
// and grid it visits the same buckets, under the same numbers, as kernel_sph_fe_cont_ptr_buk.
__global__ void kernel_sph_fe_calculate_hash(const uint32_t* list, const int32_t* active,
                                             FaceMesh mesh, double dt, BucketGrid grid,
                                             uint32_t* entries, uint32_t* keys, uint32_t* faults,
                                             uint32_t n) {
  KESTROM_THREAD_INDEX(k, n) {
    const uint64_t first = uint64_t(k) * kBucketSlots;
    for (uint32_t s = 0; s < kBucketSlots; ++s) {
      // The whole block is filled first, so an inactive face, or the slots behind the last covered
      // bucket, hold the unused key rather than old data.
      keys[first + s] = grid.unused_key();
      // The entry records the slot's own position, from which the list position can be recovered
      // after reordering: with 80 slots per face, entry 165 is slot 5 of list position 2.
      entries[first + s] = static_cast<uint32_t>(first + s);
    }
    const uint32_t f = list[k];
    if (active[f - 1] != 0) {
      uint32_t lo[3], hi[3];
      swept_bucket_range(f, mesh, dt, grid, lo, hi);
      uint32_t slot = 0;
      for (uint32_t z = lo[2]; z < hi[2]; ++z)
        for (uint32_t y = lo[1]; y < hi[1]; ++y)
          for (uint32_t x = lo[0]; x < hi[0]; ++x) {
            // A full block takes no more keys, as the next write would land in the following
            // face's block. A range of 5 by 5 by 4 buckets stores 80 keys, and the remaining 20
            // passes only raise the flag.
            if (slot == kBucketSlots) {
              flag_faults(faults, kFaultTooManyBuckets);
              continue;
            }
            // Keys fill the block from its front, so the unused ones form its tail.
            keys[first + slot++] = (z * grid.count[1] + y) * grid.count[0] + x;
          }
    }
  }
}

__global__ void kernel_sph_calculate_contact_search_hash(uint32_t* keys, uint32_t* index,
                                                         const float* distances, float a, float b,
                                                         const int32_t* flags, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) contact_search_key_body(i, keys, index, distances, a, b, flags);
}

__global__ void kernel_sph_calculate_contact_and_distribution_hash(
    const uint32_t* state, AssignmentOut out, SortedBuckets buckets, ContactFaces faces,
    FaceMesh mesh, ParticleContact contact, const float4* positions, const float4* velocities,
    double R, double dt, const uint32_t* candidates, uint32_t no_face, uint32_t* faults,
    uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    // The body returns its fault bits, which are recorded once the candidate has been handled.
    flag_faults(faults, assign_contact_body(i, state, out, buckets, faces, mesh, contact, positions,
                                            velocities, R, dt, candidates, no_face));
  }
}

__global__ void kernel_sph_compute_penalty_force(const float4* positions, const float4* velocities,
                                                 const uint32_t* list,
                                                 const uint32_t* particle_faces,
                                                 const uint32_t* face_map, FaceMesh mesh,
                                                 double* penetration, PenaltyLaw law,
                                                 PenaltyOut out, uint32_t* faults, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    flag_faults(faults, penalty_body(i, positions, velocities, list, particle_faces, face_map, mesh,
                                     penetration, law, out));
  }
}

BucketGrid bucket_grid(double ox, double oy, double oz, double ex, double ey, double ez,
                       uint32_t nx, uint32_t ny, uint32_t nz) {
  // The braces group the nine values as origin, edge lengths and counts, and depend on that member
  // order in BucketGrid.
  return BucketGrid{{ox, oy, oz}, {ex, ey, ez}, {nx, ny, nz}};
}

}  // namespace

extern "C" {

void kernelSPHFEContPtrBuk(uint32_t* bucketCounters, uint32_t* faceBucketRanges,
                           const uint32_t* contactFaceList, const int32_t* activeFlags,
                           const int32_t* faces, const int32_t* extraStart,
                           const int32_t* extraList, const double* nodes, const double* vectors,
                           double dt, double originX, double originY, double originZ, double edgeX,
                           double edgeY, double edgeZ, uint32_t countX, uint32_t countY,
                           uint32_t countZ, uint32_t contactFaceCount, cudaStream_t* streams) {
  const cudaStream_t stream = begin({"kernel_sph_FE_cont_ptr_buk", kModule, __LINE__}, streams);
  const BucketGrid grid =
      bucket_grid(originX, originY, originZ, edgeX, edgeY, edgeZ, countX, countY, countZ);
  // The kernel only adds to the counters, so without this step the counts of an earlier call would
  // carry over. It must precede the launch.
  clear(bucketCounters, uint64_t{grid.unused_key()}, streams);
  // The face count is given twice: first as the launch size, then as the kernel's own bound n. The
  // two must agree.
  launch_kernel<kernel_sph_fe_cont_ptr_buk>(
      contactFaceCount, stream, bucketCounters, faceBucketRanges, contactFaceList, activeFlags,
      FaceMesh{faces, extraStart, extraList, nodes, vectors}, dt, grid, contactFaceCount);
}

void kernelSPHFECalculateHash(const uint32_t* contactFaceList, const int32_t* activeFlags,
                              const int32_t* faces, const int32_t* extraStart,
                              const int32_t* extraList, const double* nodes, const double* vectors,
                              double dt, double originX, double originY, double originZ,
                              double edgeX, double edgeY, double edgeZ, uint32_t countX,
                              uint32_t countY, uint32_t countZ, uint32_t* slotEntries,
                              uint32_t* slotKeys, uint32_t contactFaceCount,
                              cudaStream_t* streams) {
  const Site site{"kernel_sph_FE_calculate_hash", kModule, __LINE__};
  const cudaStream_t stream = begin(site, streams);
  // Created before the launch so that the words are already zeroed when the kernel receives their
  // pointer.
  const FaultWords faults;
  launch_kernel<kernel_sph_fe_calculate_hash>(
      contactFaceCount, stream, contactFaceList, activeFlags,
      FaceMesh{faces, extraStart, extraList, nodes, vectors}, dt,
      bucket_grid(originX, originY, originZ, edgeX, edgeY, edgeZ, countX, countY, countZ),
      slotEntries, slotKeys, faults.get(), contactFaceCount);
  faults.report(site);
}

// The first argument is accepted but not used. The key body reports no faults, so no fault words
// are needed here.
void kernelSPHCalculateContactSearchHash(const uint32_t*, uint32_t* keys, uint32_t* index,
                                         const float* distances, float a, float b,
                                         const int32_t* flags, uint32_t n, cudaStream_t* streams) {
  const cudaStream_t stream =
      begin({"kernel_sph_calculate_contact_search_hash", kModule, __LINE__}, streams);
  launch_kernel<kernel_sph_calculate_contact_search_hash>(n, stream, keys, index, distances, a, b,
                                                          flags, n);
}

void kernelSPHCalculateContactAndDistributionHash(
    const uint32_t* state, uint32_t* contactKeys, uint32_t* keyIndex, uint32_t* contactFacesOut,
    uint32_t* faceIndex, double originX, double originY, double originZ, double upperX,
    double upperY, double upperZ, double edgeX, double edgeY, double edgeZ, uint32_t countX,
    uint32_t countY, uint32_t countZ, const uint32_t* bucketStart, const uint32_t* bucketEnd,
    const uint32_t* sortedSlotEntries, const uint32_t* contactFaceList, const int32_t* owners,
    uint32_t* particleContactFaces, const int32_t* activeFlags, const double* faceNormals,
    const double* faceLengths, const double* faceSpeeds, const int32_t* faces,
    const int32_t* extraStart, const int32_t* extraList, double* penetrations, const double* nodes,
    const double* vectors, const float4* positions, const float4* velocities, double searchRadius,
    double dt, const uint32_t* candidates, uint32_t noFace, uint32_t candidateCount,
    cudaStream_t* streams) {
  const Site site{"kernel_sph_calculate_contact_and_distribution_hash", kModule, __LINE__};
  const cudaStream_t stream = begin(site, streams);
  const SortedBuckets buckets{
      bucket_grid(originX, originY, originZ, edgeX, edgeY, edgeZ, countX, countY, countZ),
      {upperX, upperY, upperZ},
      bucketStart,
      bucketEnd,
      sortedSlotEntries};
  const FaultWords faults;
  // One thread runs per candidate, not per particle; the body receives the candidate list along
  // with the thread index.
  launch_kernel<kernel_sph_calculate_contact_and_distribution_hash>(
      candidateCount, stream, state,
      AssignmentOut{contactKeys, keyIndex, contactFacesOut, faceIndex}, buckets,
      ContactFaces{contactFaceList, owners, activeFlags, faceNormals, faceLengths, faceSpeeds},
      FaceMesh{faces, extraStart, extraList, nodes, vectors},
      ParticleContact{particleContactFaces, penetrations}, positions, velocities, searchRadius, dt,
      candidates, noFace, faults.get(), candidateCount);
  faults.report(site);
}

void kernelSPHComputePenaltyForce(const float4* positions, const float4* velocities,
                                  const uint32_t* contactList, const uint32_t* particleContactFaces,
                                  const uint32_t* contactFaceToFace, const int32_t* faces,
                                  const int32_t* extraStart, const int32_t* extraList,
                                  uint32_t* contactFacesOut, double* penetrations,
                                  const double* nodes, const double* vectors, double contactOffset,
                                  double penaltyConstant, double firstLength, double secondLength,
                                  int lengthSwitch, double* dampingForces, uint32_t stride,
                                  float4* forces, double* cleared, uint32_t contactCount,
                                  cudaStream_t* streams) {
  const Site site{"kernel_sph_compute_penalty_force", kModule, __LINE__};
  const cudaStream_t stream = begin(site, streams);
  // PenaltyLaw has no place for this constant, so any value but zero is refused before the launch
  // and the output arrays stay untouched. A NaN is refused as well, because it compares unequal to
  // 0.
  if (penaltyConstant != 0) {
    std::fprintf(stderr, " %s: a penalty constant other than 0\n", site.kernel);
    refuse(site);
    return;
  }
  const FaultWords faults;
  launch_kernel<kernel_sph_compute_penalty_force>(
      contactCount, stream, positions, velocities, contactList, particleContactFaces,
      contactFaceToFace, FaceMesh{faces, extraStart, extraList, nodes, vectors}, penetrations,
      PenaltyLaw{contactOffset, firstLength, secondLength, lengthSwitch},
      PenaltyOut{contactFacesOut, dampingForces, stride, forces, cleared}, faults.get(),
      contactCount);
  // Reads the words after the launch and before the destructor frees them at the end of the
  // function.
  faults.report(site);
}

}  // extern "C"
