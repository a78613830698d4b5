#include "run/findings/WorkbookCellText.h"

#include <array>
#include <cstdint>

#include "platform/Cp1252.h"

namespace kvr {

namespace {

constexpr size_t kEscapeCharacters = 7;  // _xHHHH_
const char* const kCut = "[\xe2\x80\xa6]";  // "[…]" in UTF-8, three characters

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The text holds an escape of the workbook's form at `at`: _xHHHH_.
bool IsEscapeAt(std::string_view text, size_t at) {
  if (text.size() - at < kEscapeCharacters || text[at] != '_' || text[at + 1] != 'x' ||
      text[at + 6] != '_')
    return false;
  for (size_t i = at + 2; i < at + 6; ++i)
    if (!IsHexDigit(text[i])) return false;
  return true;
}

bool IsControlToEscape(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n'; }

// A byte written as an escape: a control byte other than tab and LF, or the
// underscore that starts a text's own escape.
bool NeedsEscape(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20) return IsControlToEscape(byte);
  return byte == '_' && IsEscapeAt(text, at);
}

void AppendEscape(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "_x00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
  out += '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// How a byte of a Windows-1252 text reaches the sheet's XML when it is not
// copied as it is: its UTF-8 form, an XML entity or the workbook's escape;
// an underscore is escaped only where a text's own escape starts.
struct TByteForm {
  uint8_t size = 0;  // 0: the byte as it is
  bool underscore = false;
  std::array<char, kEscapeCharacters> bytes{};
};

std::array<TByteForm, 256> MakeByteForms() {
  std::array<TByteForm, 256> forms{};
  const auto set = [&forms](unsigned char byte, std::string_view form) {
    forms[byte].size = static_cast<uint8_t>(form.size());
    form.copy(forms[byte].bytes.data(), form.size());
  };
  std::string form;
  for (unsigned byte = 0; byte < 256; ++byte) {
    form.clear();
    if (IsControlToEscape(static_cast<unsigned char>(byte)))
      AppendEscape(form, static_cast<unsigned char>(byte));
    else if (byte >= 0x80)
      AppendUtf8(form, Cp1252ToUnicode(static_cast<unsigned char>(byte)));
    set(static_cast<unsigned char>(byte), form);
  }
  set('&', "&amp;");
  set('<', "&lt;");
  set('>', "&gt;");
  forms['_'].underscore = true;
  return forms;
}

// Appends UTF-8 text with "&", "<" and ">" as entities.
void AppendXmlEscaped(std::string& out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' && c != '<' && c != '>') continue;
    out.append(text.data() + from, i - from);
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

// The escaped XML of a text that cannot reach the cell's limit, in one pass.
void AppendShortTextXml(std::string& out, std::string_view text) {
  static const std::array<TByteForm, 256> kForms = MakeByteForms();
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const TByteForm& form = kForms[static_cast<unsigned char>(text[i])];
    if (form.size == 0 && !(form.underscore && IsEscapeAt(text, i))) continue;
    out.append(text.data() + from, i - from);
    if (form.size != 0)
      out.append(form.bytes.data(), form.size);
    else
      AppendEscape(out, '_');
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

}  // namespace

// Each byte is a character, each escape kEscapeCharacters; runs of plain
// bytes are converted at once. While no cut is marked, the characters so
// far fit before the cut mark "[…]".
void MakeCellText(std::string_view text, std::string& out) {
  constexpr size_t kKept = kCellCharacters - 3;
  out.clear();
  size_t characters = 0;
  size_t cutAt = std::string::npos;  // where a text too long is cut
  for (size_t from = 0; from < text.size();) {
    size_t to = from;
    while (to < text.size() && !NeedsEscape(text, to)) ++to;
    const size_t run = to - from;
    if (cutAt == std::string::npos && characters + run > kKept) {
      const size_t room = kKept - characters;
      AppendCp1252AsUtf8(out, text.substr(from, room));
      cutAt = out.size();
      AppendCp1252AsUtf8(out, text.substr(from + room, run - room));
    } else {
      AppendCp1252AsUtf8(out, text.substr(from, run));
    }
    characters += run;
    if (to == text.size()) break;
    if (cutAt == std::string::npos && characters + kEscapeCharacters > kKept) cutAt = out.size();
    characters += kEscapeCharacters;
    AppendEscape(out, static_cast<unsigned char>(text[to]));
    from = to + 1;
  }
  if (characters > kCellCharacters) {
    out.resize(cutAt);
    out += kCut;
  }
}

// A text of at most kCellCharacters / kEscapeCharacters bytes stays within
// the limit however many escapes it needs, and its first and last bytes
// tell whether the cell's text starts or ends with a blank.
void AppendInlineString(std::string& out, std::string_view text, std::string& scratch) {
  const bool isShort = text.size() <= kCellCharacters / kEscapeCharacters;
  if (!isShort) {
    MakeCellText(text, scratch);
    text = scratch;
  }
  out += !text.empty() && (IsBlank(text.front()) || IsBlank(text.back())) ? "<is><t xml:space=\"preserve\">"
                                                                          : "<is><t>";
  if (isShort)
    AppendShortTextXml(out, text);
  else
    AppendXmlEscaped(out, text);
  out += "</t></is>";
}

}  // namespace kvr
