#include <unistd.h>

#include <cstdlib>

#include "startup.h"

namespace {

// OpenMP threads waiting at a barrier spin before they sleep. The library's
// own spin keeps waiting threads on their cores long enough that a run
// sharing its cores with other work (more runnable threads than cores) is
// slowed many times over. Unless the environment sets the wait itself
// (OMP_WAIT_POLICY or GOMP_SPINCOUNT), a waiting thread spins this many
// rounds and then sleeps.
constexpr const char* kWaitSpinCount = "10000";

// The OpenMP library reads its settings when it is loaded, before main (and
// before any constructor of the program) runs: the process starts its own
// image again with the setting in its environment. Where that is not
// possible the run goes on with the library's own wait.
void bound_openmp_wait(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  if (::setenv("GOMP_SPINCOUNT", kWaitSpinCount, 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  ::unsetenv("GOMP_SPINCOUNT");
}

}  // namespace

int main(int argc, char** argv) {
  bound_openmp_wait(argv);
  set_command_line(argc, argv);
  main_();
  return 0;
}
