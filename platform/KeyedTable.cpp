#include "platform/KeyedTable.h"

#include "platform/Locale.h"

namespace kvr {

int CompareKeyParts(const TKeyPart& a, const TKeyPart& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;  // null first
  switch (a.kind) {
    case TKeyPart::Kind::Null:
      return 0;
    case TKeyPart::Kind::Number:
      return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case TKeyPart::Kind::Text:
      if (a.text == b.text) return 0;
      return FormatSettings().Compare(a.text, b.text);
  }
  return 0;
}

// Encoding: a kind byte, then 8 bytes of the number, or 4 bytes of length and
// the text bytes; lengths make concatenated encodings unambiguous.
void AppendKeyEncoding(std::string& out, const TKeyPart& part, int width) {
  char head[9] = {static_cast<char>(part.kind)};
  if (part.kind == TKeyPart::Kind::Number) {
    const uint64_t n = static_cast<uint64_t>(part.number);
    for (int i = 0; i < 8; ++i) head[1 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(head, 9);
  } else if (part.kind == TKeyPart::Kind::Text) {
    std::string_view text = part.text;
    if (width > 0 && text.size() > static_cast<size_t>(width)) text = text.substr(0, width);
    const uint32_t n = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) head[1 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(head, 5);
    out.append(text);
  } else {
    out.append(head, 1);
  }
}

}  // namespace kvr
