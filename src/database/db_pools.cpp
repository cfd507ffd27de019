// Typed pools: blocks, amortised growth with a spill through a scratch file
// when a second block cannot be had, and the start sizes of a fresh run.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "database.h"
#include "database/db_internal.h"
#include "file_names.h"
#include "util.h"

DbArrays db_arrays_;
int64_t db_array_size_[kDbArraySizeWords];
int32_t db_mem_tmp_ = 0;

namespace {

constexpr int64_t kStartSize[kDbPoolCount] = {6553600, 6553600, 6553600, 2000000};
constexpr int64_t kStartIncrement[kDbPoolCount] = {20000000, 40000000, 20000000, 20000000};
constexpr float kGrowthFraction[kDbPoolCount] = {0.1f, 0.1f, 0.1f, 0.2f};
constexpr size_t kElementBytes[kDbPoolCount] = {sizeof(int32_t), sizeof(double), sizeof(float),
                                                sizeof(char)};

DbBlockWatcher* g_block_watcher = nullptr;
// Bytes mapped for each pool's block.
size_t g_mapped_bytes[kDbPoolCount] = {};

void* block_of(DbPool p) {
  switch (p) {
    case kPoolI:
      return db_arrays_.ia;
    case kPoolR:
      return db_arrays_.ra;
    case kPoolS:
      return db_arrays_.sa;
    case kPoolC:
      break;
  }
  return db_arrays_.ca;
}

void set_block(DbPool p, void* block) {
  switch (p) {
    case kPoolI:
      db_arrays_.ia = static_cast<int32_t*>(block);
      return;
    case kPoolR:
      db_arrays_.ra = static_cast<double*>(block);
      return;
    case kPoolS:
      db_arrays_.sa = static_cast<float*>(block);
      return;
    case kPoolC:
      db_arrays_.ca = static_cast<char*>(block);
      return;
  }
}

bool request_fails() {
  return g_block_watcher != nullptr && g_block_watcher->refuse_block();
}

// Blocks are anonymous mappings: a new one reads as zeros until written, and
// an enlarged one keeps its pages without a copy.
void* new_block(size_t bytes) {
  if (request_fails()) return nullptr;
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Large pages where the system offers them: a pool of gigabytes is touched
  // with far fewer page faults. A refusal changes nothing but the speed.
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

// Enlarges the block in place or moves it; nullptr (old block untouched) when
// no block of the new size can be had.
void* larger_block(void* old, size_t old_bytes, size_t bytes) {
  if (request_fails()) return nullptr;
  void* block = ::mremap(old, old_bytes, bytes, MREMAP_MAYMOVE);
  return block == MAP_FAILED ? nullptr : block;
}

void release_block(DbPool p) {
  void* block = block_of(p);
  if (block != nullptr) ::munmap(block, g_mapped_bytes[p]);
  set_block(p, nullptr);
  g_mapped_bytes[p] = 0;
}

[[noreturn]] void out_of_memory() {
  std::printf(" Error, out of memory\n");
  std::fflush(stdout);
  stop_code_(1);
}

[[noreturn]] void scratch_failure(const std::string& what) {
  db_defect_stop({"Error: input/output error on the scratch file of pool growth",
                  "      " + what + ": " + std::strerror(errno)});
}

// Output folder prefix ending in "/" (empty: the working folder).
std::string folder_prefix() {
  std::string prefix = output_folder_prefix();
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix;
}

// Creates a scratch file of a unique name ("memN_XXXXXX.tmp") in the output
// folder, or in the system's temporary folder when the output folder refuses,
// and removes its name at once: the open descriptor is all the spill needs,
// and nothing is left behind or overwritten whatever happens to the run.
int open_scratch_file(int32_t counter) {
  std::vector<std::string> folders = {folder_prefix()};
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec) folders.push_back(temp.string() + "/");
  for (const std::string& folder : folders) {
    std::string name = folder + "mem" + std::to_string(counter) + "_XXXXXX.tmp";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) continue;
    unlink(name.c_str());
    return fd;
  }
  scratch_failure("cannot create it");
}

void write_all(int fd, const char* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, std::min<size_t>(bytes, size_t{1} << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) scratch_failure("cannot write it");
    data += n;
    bytes -= static_cast<size_t>(n);
  }
}

void read_all(int fd, char* data, size_t bytes) {
  off_t offset = 0;
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, data, std::min<size_t>(bytes, size_t{1} << 30), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) scratch_failure("cannot read it back");
    data += n;
    offset += n;
    bytes -= static_cast<size_t>(n);
  }
}

// The old contents pass through a scratch file so that the old block can be
// released before the new one is requested.
void* spill_and_reallocate(DbPool p, const void* old, size_t old_bytes, size_t new_bytes) {
  if (g_block_watcher != nullptr) g_block_watcher->spilled();
  const int fd = open_scratch_file(db_mem_tmp_);
  write_all(fd, static_cast<const char*>(old), old_bytes);
  release_block(p);
  void* block = new_block(new_bytes);
  if (block == nullptr) {
    ::close(fd);
    out_of_memory();
  }
  read_all(fd, static_cast<char*>(block), old_bytes);
  ::close(fd);
  return block;
}

}  // namespace

DbBlockWatcher* db_watch_blocks(DbBlockWatcher* watcher) {
  DbBlockWatcher* previous = g_block_watcher;
  g_block_watcher = watcher;
  return previous;
}

DbPoolStep db_pool_step(DbPool p, int64_t allocated, int64_t increment, int64_t n) {
  db_mem_tmp_ = db_mem_tmp_ + 1 == 3 ? 1 : db_mem_tmp_ + 1;
  const float product = kGrowthFraction[p] * static_cast<float>(allocated);
  const int64_t step = std::max(static_cast<int64_t>(product), increment);

  const int64_t limit =
      static_cast<int64_t>(std::numeric_limits<size_t>::max() / 2 / kElementBytes[p]);
  if (n < 0 || n >= limit) out_of_memory();
  return {std::max(n + 1, std::min(limit, allocated + step)), step};
}

void db_resize_pool(DbPool p, int64_t new_size) {
  int64_t& allocated = db_allocated_size(p);
  const size_t bytes = kElementBytes[p];
  const size_t new_bytes = static_cast<size_t>(new_size) * bytes;
  void* block = block_of(p);
  if (allocated == 0 || block == nullptr) {
    // A first allocation; a restart sets the size back to 0 to have the pool
    // created afresh, so an old block is released without a copy.
    release_block(p);
    block = new_block(new_bytes);
    if (block == nullptr) out_of_memory();
  } else {
    // Both ways keep positions 1 to the old size and add zero pages behind.
    void* moved = larger_block(block, g_mapped_bytes[p], new_bytes);
    const size_t old_bytes = static_cast<size_t>(allocated) * bytes;
    block = moved != nullptr ? moved : spill_and_reallocate(p, block, old_bytes, new_bytes);
  }
  set_block(p, block);
  g_mapped_bytes[p] = new_bytes;
  allocated = new_size;
  ++db_arrays_.generation[p];
}

int64_t db_zero_from(DbPool p) {
  if (p == kPoolC) return std::numeric_limits<int64_t>::max();
  return db_used_size(p) + 1;
}

void db_alloc_pool(DbPool p, int64_t n) {
  if (n < db_allocated_size(p)) return;
  const DbPoolStep step = db_pool_step(p, db_allocated_size(p), db_growth_increment(p), n);
  db_growth_increment(p) = step.increment;
  db_resize_pool(p, step.size);
}

void db_alloc(int64_t n, std::string_view pool) {
  const int p = db_pool_from_text(pool);
  if (p < 0) db_defect_stop({"Invalid array type in db_alloc"});
  db_apply_growths(DbPool(p));
  db_alloc_pool(DbPool(p), n);
}

void db_shrink(std::string_view pool) {
  (void)pool;
}

void db_release_pools() {
  db_discard_growths();
  for (int p = 0; p < kDbPoolCount; ++p) {
    release_block(DbPool(p));
    ++db_arrays_.generation[p];
  }
}

void allocate_initial_memory_() {
  int64_t size[kDbPoolCount] = {kStartSize[0], kStartSize[1], kStartSize[2], kStartSize[3]};
  read_file_memory_usage_(size[kPoolI], size[kPoolR], size[kPoolS], size[kPoolC]);
  for (int p = 0; p < kDbPoolCount; ++p) {
    size[p] = std::max<int64_t>(size[p], 1);
    db_alloc_pool(DbPool(p), size[p]);
  }
  // Zero from the start: only what the block may already hold is cleared.
  std::fill_n(db_arrays_.ia, std::min(size[kPoolI], db_zero_from(kPoolI) - 1), 0);
  std::fill_n(db_arrays_.ra, std::min(size[kPoolR], db_zero_from(kPoolR) - 1), 0.0);
  std::fill_n(db_arrays_.sa, std::min(size[kPoolS], db_zero_from(kPoolS) - 1), 0.0f);
  for (int p = 0; p < kDbPoolCount; ++p) db_growth_increment(DbPool(p)) = kStartIncrement[p];
}
