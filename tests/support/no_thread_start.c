/* Preloaded into a run, refuses every thread start the way a system out of
 * threads does (pthread_create fails with EAGAIN), so that a test sees what
 * the run makes of a worker thread it cannot have. */
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                   void* (*start)(void*), void* argument) {
  (void)thread, (void)attributes, (void)start, (void)argument;
  return EAGAIN;
}
