#include "worker.hpp"

#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>

namespace quorvatrine::worker {
namespace {

struct Job {
  const std::function<NativeOutcome()>& body;
  std::optional<NativeOutcome> outcome;
};

void report_fault(const char* what) { std::fprintf(stderr, "quorvatrine-mcp-native: internal fault: %s\n", what); }

void* run_job(void* raw) noexcept {
  Job& job = *static_cast<Job*>(raw);
  try {
    job.outcome.emplace(job.body());
  } catch (const std::exception& fault) {
    report_fault(fault.what());
  } catch (...) {
    report_fault("unknown exception");
  }
  return nullptr;
}

}  // namespace

NativeOutcome run(const std::function<NativeOutcome()>& body) {
  // The worker allocates from the main arena: the calling thread only waits
  // meanwhile, so nothing contends, and no arena is mapped for one thread.
  mallopt(M_ARENA_MAX, 1);
  Job job{body, std::nullopt};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return fail(native_error("Native calculation failed"));
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, STACK_SIZE) == 0 &&
                 pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (started) pthread_join(thread, nullptr);
  if (!job.outcome) return fail(native_error("Native calculation failed"));
  return std::move(*job.outcome);
}

}  // namespace quorvatrine::worker
