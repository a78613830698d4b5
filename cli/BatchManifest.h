#pragma once
// The manifest of `kvr-cli lote`: the pairs of data files to criticise, one
// pair a row of a CSV file.
//
// Form: an optional UTF-8 byte-order mark, then a header row naming the
// columns `riscos`, `sinistros` and, optionally, `nome` (in this order, any
// ASCII case), separated by "," or ";": the header's separator is the
// manifest's. Each further row is one pair with as many fields as the header
// names; fields are as RFC 4180 writes them (a field in double quotes may
// hold the separator, line ends and doubled double quotes). Rows end in LF or
// CR LF; empty rows are skipped. A field is the file system's name of a data
// file, as the criticar command takes it (an empty field is a blank box).
// `nome` names the pair's outputs; when empty or absent it is the risks
// file's name without its folder and its last extension (the claims file's
// when the risks field is empty, "par<line>" when both are).
//
// Invariants of a parsed manifest: at least one pair; no field holds a NUL
// byte; every name is a plain file name (no "/", no control character, not
// "." or "..", at most kMaxPairName bytes) and no two pairs share one.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::cli {

inline constexpr size_t kMaxPairName = 200;

struct TBatchPair {
  std::string risks, claims;  // the file system's names; empty: a blank box
  std::string name;           // what the pair's outputs are named after
  int line = 0;               // the manifest's line the row starts on (the header's is 1)
};

// Raises kvr::Exception "Manifest line N: <reason>" (or "Manifest: <reason>")
// for text of any other form.
std::vector<TBatchPair> ParseBatchManifest(std::string_view text);

// Raises kvr::Exception when two pairs name one data file: the same file
// however it is reached (spellings, hard and symbolic links; device and
// inode), a missing file by its path made absolute and normal. Every run
// opens its data files exclusively, so such a batch could not be run.
void RefuseSharedDataFiles(const std::vector<TBatchPair>& pairs);

}  // namespace kvr::cli
