/*
 * Passes the fuzzer's bytes unchanged to PreviousReportInput, where a refused report returns
 * normally.
 */
#include "tests/fuzz/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::PreviousReportInput(data, size);
  return 0;
}
