#include "run/findings/FindingsLineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

[[noreturn]] void Refuse(const std::string& reason) { throw Exception("Not a findings line: " + reason); }

constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

const TFinding& TFindingsLineReader::Parse(std::string_view line) {
  const nlohmann::ordered_json row = nlohmann::ordered_json::parse(line, nullptr, false);
  if (!row.is_object() || row.size() != kFindingColumnCount) Refuse("not an object of the columns");
  std::string_view columns[kFindingColumnCount];
  size_t i = 0, text = 0;
  for (const auto& [key, value] : row.items()) {
    if (key != kFindingColumns[i]) Refuse("key \"" + key + "\" in place of " + kFindingColumns[i]);
    if (i == kRegistroColumn) {
      if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX) Refuse("registro");
      finding_.registro = value.get<uint32_t>();
    } else {
      if (!value.is_string()) Refuse(key + " is not a text");
      texts_[text] = Utf8ToCp1252(value.get_ref<const std::string&>());
      columns[i] = texts_[text++];
    }
    ++i;
  }
  finding_.tabela = columns[0], finding_.arquivo = columns[1];
  finding_.apolice = columns[3], finding_.endosso = columns[4], finding_.item = columns[5];
  finding_.campo = columns[6], finding_.verificacao = columns[7], finding_.valor = columns[8];
  finding_.depende = columns[9], finding_.mensagem = columns[10];
  return finding_;
}

// Lines are cut from blocks read at increasing offsets; the last line may
// lack its LF.
void ReadFindingsFile(int fd, TFindingSink& sink) {
  TFindingsLineReader reader;
  std::string pending;
  char block[kReadBytes];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Exception(std::string("Cannot read the findings: ") + std::strerror(errno));
    if (n == 0) break;
    offset += n;
    const std::string_view read(block, static_cast<size_t>(n));
    for (size_t from = 0;;) {
      const size_t end = read.find('\n', from);
      if (end == std::string_view::npos) {
        pending.append(read.substr(from));
        break;
      }
      pending.append(read.substr(from, end - from));
      sink.Found(reader.Parse(pending));
      pending.clear();
      from = end + 1;
    }
  }
  if (!pending.empty()) sink.Found(reader.Parse(pending));
}

}  // namespace kvr
