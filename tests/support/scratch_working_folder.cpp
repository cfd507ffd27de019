// Linked into every test and benchmark executable: the process works in a
// folder of its own under the system's temporary folder, removed when the
// process ends, so that whatever the solver writes into the current folder
// (logs, the error file, result files) never lands in the source or build tree.
#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A forked child (a death test) has only the thread that forked. Once the
// process has run a parallel region, the OpenMP library keeps a team of
// threads that the child lacks, and a parallel region of the child waits for
// them for ever (a death test after other tests of the same process). The
// child of a process with more than one thread therefore runs its parallel
// regions on one thread; a process that forks before any other thread
// started, as every test run on its own does, is left as it is.
int threads_at_fork = 1;

int thread_count() {
  std::error_code e;
  int n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", e), end; !e && it != end;
       it.increment(e))
    ++n;
  return n;
}

void before_fork() { threads_at_fork = thread_count(); }

void in_forked_child() {
  if (threads_at_fork > 1) omp_set_num_threads(1);
}

const int fork_handlers = pthread_atfork(before_fork, nullptr, in_forked_child);

class ScratchWorkingFolder {
 public:
  // A new folder of its own: process ids come round again, and a process
  // that was killed or ended without its destructors leaves its folder with
  // what it wrote there.
  ScratchWorkingFolder() : owner_(::getpid()) {
    std::error_code e;
    std::string name = (std::filesystem::temp_directory_path(e) /
                        ("kestrom_cwd_" + std::to_string(::getpid()) + "_XXXXXX"))
                           .string();
    if (e || ::mkdtemp(name.data()) == nullptr) return;
    path_ = name;
    std::filesystem::current_path(path_, e);
  }
  // A forked child (a death test) that exits leaves the folder to its parent.
  ~ScratchWorkingFolder() {
    if (::getpid() != owner_ || path_.empty()) return;
    std::error_code e;
    std::filesystem::current_path(std::filesystem::temp_directory_path(e), e);
    std::filesystem::remove_all(path_, e);
  }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

const ScratchWorkingFolder scratch_working_folder;

}  // namespace
