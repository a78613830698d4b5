/*
 * Turns the CSV text of a batch list into pairs of data files and checks that the pairs can run
 * side by side. Parsing takes the separator from the header row, then pulls rows one at a time
 * from a reader that keeps its position and line count between calls, and gives each pair a
 * checked, unique name. A second, separate pass over the finished pairs compares the files
 * themselves. Either pass stops at the first fault by throwing an Exception whose text, in nearly
 * every case, names the line.
 */
#include "cli/BatchManifest.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
// The literal is split after \xe7 because a hex escape takes in every hex digit that follows, and
// the "a" of "alho" is one.
constexpr const char* kHeaderForm = "a linha de cabe\xe7" "alho deve ser riscos,sinistros[,nome] (ou com \";\")";

[[noreturn]] void Refuse(int line, const std::string& reason) {
  throw Exception("Lista de pares, linha " + std::to_string(line) + ": " + reason);
}

// Reads the rows of the CSV text one at a time.
class TRowReader {
 public:
  TRowReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The line the last row read starts on.
  int Line() const { return rowLine_; }
  // The fields of the next row that is not empty; none at the end.
  std::optional<std::vector<std::string>> Next() {
    while (at_ < text_.size()) {
      rowLine_ = ++line_;
      std::vector<std::string> fields = ReadRow();
      // A blank line reads as one empty, unquoted field and is skipped, though still counted. A
      // line with just a separator has two fields and is returned.
      if (fields.size() > 1 || !fields.front().empty() || quotedEmpty_) return fields;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> ReadRow() {
    std::vector<std::string> fields(1);
    quotedEmpty_ = false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\n') break;
      // Drops only the CR of a CRLF; a lone CR stays in the field as data.
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') continue;
      if (c == separator_) {
        fields.emplace_back();
      } else if (c == '"' && fields.back().empty()) {
        ReadQuoted(fields.back());
      } else {
        Append(fields.back(), c);
      }
    }
    return fields;
  }

  // A quoted field up to its closing quote, which must end the field.
  void ReadQuoted(std::string& field) {
    // A doubled quote stands for one, so "a""b" gives a"b. Line breaks inside the quotes are kept
    // and advance line_, so later rows still report their true line, while rowLine_ stays at the
    // row's start.
    for (;;) {
      if (at_ >= text_.size()) Refuse(rowLine_, "um campo entre aspas n\xe3o tem as aspas que o fecham");
      const char c = text_[at_++];
      if (c == '\n') ++line_;
      if (c != '"') {
        Append(field, c);
      } else if (at_ < text_.size() && text_[at_] == '"') {
        Append(field, '"');
        ++at_;
      } else {
        break;
      }
    }
    quotedEmpty_ = true;
    if (at_ < text_.size() && text_[at_] != separator_ && text_[at_] != '\n' &&
        !(text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n'))
      Refuse(line_, "h\xe1 texto depois das aspas que fecham um campo");
  }

  void Append(std::string& field, char c) const {
    // Paths reach stat() as C strings, which would end at the NUL and name another file.
    if (c == '\0') Refuse(line_, "um campo cont\xe9m um byte NUL");
    field += c;
  }

  std::string_view text_;
  char separator_;
  size_t at_ = 0;
  int line_ = 0, rowLine_ = 0;
  bool quotedEmpty_ = false;  // the row read has a quoted field (so it is not empty)
};

// The separator the header row uses: what follows its first column name.
char SeparatorOf(std::string_view text) {
  constexpr std::string_view kFirst = "riscos";
  // The length test also guarantees that the byte after the name exists: in "riscos;sinistros" it
  // is text[6], the ";".
  if (text.size() <= kFirst.size() || !EqualsIgnoringAsciiCase(text.substr(0, kFirst.size()), kFirst))
    Refuse(1, kHeaderForm);
  const char separator = text[kFirst.size()];
  if (separator != ',' && separator != ';')
    Refuse(1, kHeaderForm);
  return separator;
}

size_t ColumnsOf(const std::vector<std::string>& header) {
  const auto is = [&](size_t i, std::string_view name) {
    return EqualsIgnoringAsciiCase(header[i], name);
  };
  if ((header.size() == 2 || header.size() == 3) && is(0, "riscos") && is(1, "sinistros") &&
      (header.size() == 2 || is(2, "nome")))
    return header.size();
  Refuse(1, kHeaderForm);
}

// The file's name without its folder and its last extension.
std::string StemOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A leading dot is no extension: ".dbf" stays whole, while "riscos.2024.dbf" becomes
  // "riscos.2024".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

std::string DefaultName(const TBatchPair& pair) {
  for (const std::string* file : {&pair.risks, &pair.claims}) {
    const std::string stem = StemOf(*file);
    if (!stem.empty()) return stem;
  }
  return "par" + std::to_string(pair.line);
}

void CheckName(const TBatchPair& pair) {
  const std::string& name = pair.name;
  if (name == "." || name == "..") Refuse(pair.line, "o nome \"" + name + "\" n\xe3o \xe9 um nome de arquivo");
  if (name.size() > kMaxPairName)
    Refuse(pair.line, "o nome tem mais de " + std::to_string(kMaxPairName) + " bytes");
  // Without the cast, accented bytes would be negative where char is signed and be refused as
  // control characters.
  for (const char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
      Refuse(pair.line, "o nome \"" + TextOfOsPath(name) + "\" n\xe3o pode conter \"/\" nem um caractere de controle");
}

}  // namespace

std::vector<TBatchPair> ParseBatchManifest(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  TRowReader rows(text, SeparatorOf(text));
  // Next() has a row to give here, since SeparatorOf has already found a column name and a
  // separator at the start.
  const size_t columns = ColumnsOf(*rows.Next());
  std::vector<TBatchPair> pairs;
  std::map<std::string, int> lineOfName;
  while (auto fields = rows.Next()) {
    if (fields->size() != columns)
      Refuse(rows.Line(), "a linha tem " + std::to_string(fields->size()) + " campos, o cabe\xe7" "alho " +
                             std::to_string(columns));
    TBatchPair pair{std::move((*fields)[0]), std::move((*fields)[1]), {}, rows.Line()};
    // DefaultName reads the paths and line already stored in pair. Default names face the same
    // checks as given ones, so /a/riscos.dbf and /b/riscos.dbf without names clash.
    pair.name = columns == 3 && !(*fields)[2].empty() ? std::move((*fields)[2]) : DefaultName(pair);
    CheckName(pair);
    if (const auto [it, added] = lineOfName.emplace(pair.name, pair.line); !added)
      Refuse(pair.line, "o nome \"" + TextOfOsPath(pair.name) + "\" \xe9 tamb\xe9m o da linha " +
                           std::to_string(it->second) + " (d\xea a cada par um nome pr\xf3prio)");
    pairs.push_back(std::move(pair));
  }
  if (pairs.empty()) throw Exception("Lista de pares: n\xe3o indica nenhum par");
  return pairs;
}

namespace {

// What names one data file: "device:inode" of an existing file, the path
// made absolute and normal of a missing one.
std::string IdentityOf(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so two links to one file get one identity. The leading "/" below
  // keeps path identities apart from these, which start with a digit.
  if (::stat(path.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ignored;
  return "/" + std::filesystem::absolute(path, ignored).lexically_normal().string();
}

}  // namespace

void RefuseSharedDataFiles(const std::vector<TBatchPair>& pairs) {
  std::unordered_map<std::string, const TBatchPair*> owner;
  for (const TBatchPair& pair : pairs)
    for (const std::string* file : {&pair.risks, &pair.claims}) {
      // A blank path names no file, so any number of pairs may leave one out.
      if (file->empty()) continue;
      const auto [it, added] = owner.emplace(IdentityOf(*file), &pair);
      // One pair may name the same file twice; only a different pair is refused.
      if (!added && it->second != &pair)
        Refuse(pair.line, "o arquivo de dados \"" + TextOfOsPath(*file) + "\" est\xe1 tamb\xe9m na linha " +
                             std::to_string(it->second->line) + " (uma execu\xe7\xe3o abre seus arquivos com exclusividade)");
    }
}

}  // namespace kvr::cli
