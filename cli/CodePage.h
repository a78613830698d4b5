#pragma once
// TCodePage: single-byte texts of one code page turned into UTF-8, for the
// edges that show DBF bytes (the dump's terminal and JSON output). The 256
// bytes are converted once into a table: Windows-1252 by the program's own
// table (Cp1252.h), any other code page through the C library's iconv.
// Bytes the code page leaves undefined become U+FFFD.
//
// Raises kvr::Exception for a code page iconv does not know and for one that
// is not single-byte (UTF-8, the East Asian code pages).
#include <array>
#include <string>
#include <string_view>

namespace kvr::cli {

class TCodePage {
 public:
  static constexpr const char* kDefault = "Windows-1252";

  // showControls: the control characters (C0, DEL and C1) become '?', so
  // that a text table stays aligned.
  explicit TCodePage(const std::string& name = kDefault, bool showControls = false);

  const std::string& Name() const { return name_; }
  void AppendUtf8(std::string_view bytes, std::string& out) const;
  std::string ToUtf8(std::string_view bytes) const;

 private:
  struct TUtf8 {
    char bytes[4];
    unsigned char length;
  };
  std::string name_;
  std::array<TUtf8, 256> table_;
  std::array<bool, 256> plain_;  // the byte is ASCII and stands for itself
  bool printablePlain_ = false;  // plain_ holds for all of 0x20..0x7E
};

// The number of characters of a UTF-8 text (what a terminal's columns count
// for the code pages above).
size_t Utf8Width(std::string_view utf8);

}  // namespace kvr::cli
