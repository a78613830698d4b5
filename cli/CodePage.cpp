#include "cli/CodePage.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/FieldWords.h"

namespace kvr::cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsWindows1252(const std::string& name) {
  const std::string upper = AsciiUpperText(name);
  return upper == "WINDOWS-1252" || upper == "CP1252" || upper == "WINDOWS1252";
}

// The code point of one byte through iconv; kReplacement for an undefined
// byte. Raises when the byte starts a longer sequence (not single-byte).
char32_t ConvertByte(iconv_t cd, unsigned char byte, const std::string& name) {
  char in[1] = {static_cast<char>(byte)};
  char32_t out[2] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
    return outLeft == sizeof out - sizeof(char32_t) ? out[0] : kReplacement;
  if (errno == EINVAL) throw Exception("A p\xe1gina de c\xf3" "digo '" + name + "' n\xe3o \xe9 de um byte por caractere");
  return kReplacement;
}

// Whether eight bytes (a word, in any byte order) are all in
// 0x20..0x7E. With bit 7 of every byte clear no byte carries or borrows into
// the next: byte | 0x80 minus 0x20 keeps bit 7 exactly when the byte is at
// least 0x20, and byte + 1 sets it exactly for 0x7F.
bool AllPrintableAscii(uint64_t w) {
  using words::kHighBits, words::kOnes;
  return (w & kHighBits) == 0 && (((w | kHighBits) - kOnes * 0x20) & kHighBits) == kHighBits &&
         ((w + kOnes) & kHighBits) == 0;
}

}  // namespace

TCodePage::TCodePage(const std::string& name, bool showControls) : name_(name) {
  std::array<char32_t, 256> codes;
  if (IsWindows1252(name)) {
    name_ = kDefault;
    for (int b = 0; b < 256; ++b) codes[b] = Cp1252ToUnicode(static_cast<unsigned char>(b));
  } else {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("P\xe1gina de c\xf3" "digo desconhecida: '" + name + "'");
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    for (int b = 0; b < 256; ++b) codes[b] = ConvertByte(cd, static_cast<unsigned char>(b), name);
  }
  for (int b = 0; b < 256; ++b) {
    char32_t cp = codes[b];
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    if (showControls && control) cp = '?';
    if (cp > 0xFFFF) cp = kReplacement;
    std::string encoded;  // at most three bytes: cp is within the 16-bit range here
    kvr::AppendUtf8(encoded, cp);
    TUtf8& slot = table_[b];
    std::memcpy(slot.bytes, encoded.data(), encoded.size());
    slot.length = static_cast<unsigned char>(encoded.size());
    plain_[b] = cp < 0x80 && cp == static_cast<char32_t>(b);
  }
  printablePlain_ = true;
  for (int b = 0x20; b < 0x7F; ++b) printablePlain_ = printablePlain_ && plain_[b];
}

void TCodePage::AppendUtf8(std::string_view bytes, std::string& out) const {
  size_t plain = 0;  // bytes that stand for themselves are copied in runs
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (printablePlain_) {  // printable ASCII, the bulk of most texts, eight bytes at a time
      while (i + 8 <= bytes.size() && AllPrintableAscii(words::Word(bytes.data() + i))) i += 8;
      if (i == bytes.size()) break;
    }
    if (plain_[static_cast<unsigned char>(bytes[i])]) continue;
    const TUtf8& slot = table_[static_cast<unsigned char>(bytes[i])];
    out.append(bytes.data() + plain, i - plain);
    out.append(slot.bytes, slot.length);
    plain = i + 1;
  }
  out.append(bytes.data() + plain, bytes.size() - plain);
}

std::string TCodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  AppendUtf8(bytes, out);
  return out;
}

size_t Utf8Width(std::string_view utf8) {
  size_t width = 0;
  for (unsigned char c : utf8) width += (c & 0xC0) != 0x80;
  return width;
}

}  // namespace kvr::cli
