#pragma once
// The body of each fuzz target: what it does with one input. A kvr::Exception
// is a clean refusal and is caught inside; anything else that goes wrong (a
// crash, a sanitizer report, a hang) is a finding. The libFuzzer entry points
// (<name>_fuzz.cpp) call these, and so does the ordinary test that replays the
// seed corpora and the inputs of past findings (tests/hardening).
#include <cstddef>
#include <cstdint>

namespace kvr::fuzz {

// dbf: the bytes as a DBF file, opened and walked as the run reads tables.
void DbfInput(const uint8_t* data, size_t size);
// expr: a mode byte, then an expression parsed and evaluated on a small table
// (ExprInput.cpp).
void ExprInput(const uint8_t* data, size_t size);
// ntx: the bytes as a risks file, indexed on its character fields as the
// claims check does, then looked up (NtxInput.cpp).
void NtxInput(const uint8_t* data, size_t size);
// run: the bytes as the risks file of a whole run against the example
// catalogue; checks that nothing is left open or behind (RunInput.cpp).
void RunInput(const uint8_t* data, size_t size);
// manifest: the bytes as the manifest of a batch (ManifestInput.cpp).
void ManifestInput(const uint8_t* data, size_t size);
// findings: the bytes as a findings spool of JSON Lines, each line read
// back (FindingsInput.cpp).
void FindingsInput(const uint8_t* data, size_t size);
// previous: the bytes as the earlier report of --compare-with, read and
// compared with (PreviousReportInput.cpp).
void PreviousReportInput(const uint8_t* data, size_t size);

}  // namespace kvr::fuzz
