// A worker thread with its own CUDA device and a queue of jobs.
//
// The thread makes its device current once and then runs the queued jobs in
// queue order, each batch (the whole queue taken at once) to its end. The
// first failing result of any job is kept for good; the next sync reports
// it, naming the tag set last. On the main thread that report ends the
// process with exit code 1; on any other thread (a worker, the contact
// thread) sync marks the stop as pending and returns the failing code, and
// the main thread's next checkCUDAError ends the run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "device/runtime.h"

class ThreadWorker {
 public:
  // A job takes no argument and returns a CUDA result.
  using Job = std::function<cudaError_t()>;

  // Starts the thread and waits until it has made `device` current; device -1
  // keeps the thread's default device (0), touched once by a small
  // allocation. The last three arguments are not used.
  explicit ThreadWorker(int device, int unused_a = 0, int* unused_b = nullptr, int unused_c = 0);
  // Runs the jobs still queued, then ends the thread. Not from the worker's
  // own thread.
  ~ThreadWorker();
  ThreadWorker(const ThreadWorker&) = delete;
  ThreadWorker& operator=(const ThreadWorker&) = delete;

  // Queues a job and returns at once.
  void callAsync(Job job);
  // Waits until the worker is idle; 0 when no job failed (see above).
  int sync();
  // callAsync then sync, serialised against other callers of call.
  int call(Job job);
  // The call site a later error report names.
  void setTag(std::string file, unsigned int line);
  int getDevice() const { return device_; }

 private:
  void work();
  // Writes the report of the stored error once; returns the error.
  cudaError_t report_failure();

  bool stop_ = false;
  bool work_pending_ = false;
  cudaError_t first_error_ = cudaSuccess;
  bool reported_ = false;
  std::string tag_file_;
  int tag_line_ = 0;
  int device_ = 0;
  std::deque<Job> queue_;
  std::mutex queue_mutex_;
  std::mutex call_mutex_;
  std::condition_variable work_condition_;
  std::condition_variable idle_condition_;
  std::thread thread_;
};
