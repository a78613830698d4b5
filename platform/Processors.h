#pragma once
// The number of processors this process may run on (its CPU affinity; at
// least 1): the default of the run's threads and of a batch's runs at once.
namespace kvr {

unsigned AvailableProcessors();

}  // namespace kvr
