#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "messages.h"
#include "startup.h"
#include "units.h"

namespace {

// OpenMP threads waiting at a barrier spin before they sleep. The library's
// own spin keeps waiting threads on their cores long enough that a run
// sharing its cores with other work (more runnable threads than cores) is
// slowed many times over; a short bounded spin keeps the all-core run faster
// than a sleeping wait on an idle machine and than the long spin on a busy
// one; on a machine whose other work already fills every core the threads
// sleep at once (openmp_spin_count_for).

// Cores this process may run on, 0 when unknown.
int32_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int32_t>(online) : 0;
}

// The OpenMP library reads its settings when it is loaded, before main (and
// before any constructor of the program) runs: the process starts its own
// image again with the setting in its environment. Where that is not
// possible the run goes on with the library's own wait.
void bound_openmp_wait(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  double load[1] = {0.0};
  if (::getloadavg(load, 1) < 1) load[0] = 0.0;
  const int32_t cores = usable_cores();
  const std::string marker = openmp_wait_marker(load[0], cores);
  if (::setenv("GOMP_SPINCOUNT", openmp_spin_count_for(load[0], cores), 1) != 0) return;
  if (::setenv(kOpenmpWaitMarker, marker.c_str(), 1) == 0) ::execv("/proc/self/exe", argv);
  ::unsetenv("GOMP_SPINCOUNT");
  ::unsetenv(kOpenmpWaitMarker);
}

}  // namespace

int main(int argc, char** argv) {
  bound_openmp_wait(argv);
  // A file grown past the process's file-size limit fails its write instead
  // of ending the process, so the fault is reported naming the file.
  std::signal(SIGXFSZ, SIG_IGN);
  unit_set_fault_handler(report_write_fault_);
  set_command_line(argc, argv);
  main_();
  // The run ends as successful only when every file is whole on disk.
  unit_finish_all();
  return 0;
}
