/*
 * Counts the CPUs in the process's affinity mask, or those online when the mask cannot be read.
 */
#include "platform/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace kvr {

unsigned AvailableProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace kvr
