#pragma once
// Readers of NTX files that share no code with the engine: the format reader
// ntx_read.py (beside this file, run with the system's Python 3) and Perl's
// XBase::Index (Debian's libdbd-xbase-perl) through xbase_list.pl.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kvr::test {

// What ntx_read.py finds in `path`: "size", "header" (every field by name),
// "entries" (in-order walk: [key as hex, record number]), "pages" (offset,
// count, depth in walking order) and "problems" (structural faults, texts).
nlohmann::json ReadNtxIndependently(const std::string& path);

// The entries XBase::Index lists for `path`, as (key as hex, record number),
// in its walking order. Raises kvr::Exception when the reader fails.
std::vector<std::pair<std::string, long>> ListWithXBase(const std::string& path);

// `bytes` as lower-case hex, the form both readers give keys in.
std::string Hex(const std::string& bytes);

}  // namespace kvr::test
