/*
 * Turns JSON Lines text back into findings, strictly: the keys must stand in the writer's order,
 * so Parse walks the object once beside the expected names. The texts live in texts_ and the
 * finding only views them, so a sink must take what it needs before the next line is parsed.
 * ReadFindingsFile cuts the lines out of fixed blocks and stops at the first one refused.
 */
#include "run/findings/FindingsLineReader.h"

#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

[[noreturn]] void Refuse(const std::string& reason) { throw Exception("Linha de ocorr\xeancias inv\xe1lida: " + reason); }

constexpr size_t kReadBytes = 64 * 1024;

// A column's text in Windows-1252; null, where the column may lack a value,
// is the empty text.
std::string TextOf(const nlohmann::ordered_json& value, const std::string& key, bool mayBeNull) {
  // Null and "" both come back as the empty text, which is how a finding marks a missing value.
  if (mayBeNull && value.is_null()) return {};
  if (!value.is_string()) Refuse(key + " n\xe3o \xe9 um texto");
  return Utf8ToCp1252(value.get_ref<const std::string&>());
}

// A whole number from 0 to most, or null (0) where allowed.
int64_t NumberOf(const nlohmann::ordered_json& value, const std::string& key, int64_t most, bool mayBeNull) {
  if (mayBeNull && value.is_null()) return 0;
  // The parser gives the unsigned type to whole numbers without a minus sign, so -1 and 1.0 are
  // refused before the range is compared.
  if (!value.is_number_unsigned() || value.get<uint64_t>() > static_cast<uint64_t>(most)) Refuse(key);
  return static_cast<int64_t>(value.get<uint64_t>());
}

}  // namespace

const TFinding& TFindingsLineReader::Parse(std::string_view line) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so is
  // refused below.
  const nlohmann::ordered_json row = nlohmann::ordered_json::parse(line, nullptr, false);
  const size_t keys = kFindingColumnCount + kCriticismKeys.size();
  // Twelve columns and four criticism keys make 16, or 17 with execucao. This count must come
  // first: the loops below advance item 16 times without testing for the end.
  if (!row.is_object() || (row.size() != keys && row.size() != keys + 1)) Refuse("n\xe3o \xe9 um objeto com as colunas");
  auto item = row.items().begin();
  std::string_view columns[kFindingColumnCount];
  for (size_t i = 0, text = 0; i < kFindingColumnCount; ++i, ++item) {
    if (item.key() != kFindingColumns[i]) Refuse("a chave \"" + item.key() + "\" no lugar de " + kFindingColumns[i]);
    if (i == kRegistroColumn) {
      finding_.registro = static_cast<uint32_t>(NumberOf(item.value(), "registro", UINT32_MAX, false));
      continue;
    }
    // text runs one behind i after registro, which has no slot: apolice, column 3, goes to
    // texts_[2].
    texts_[text] = TextOf(item.value(), item.key(), IsAbsentWhenEmpty(i));
    columns[i] = texts_[text++];
  }
  // Null parts become 0, and critica 0 is what marks a finding as no criticism when it is written
  // again.
  int32_t* parts[kCriticismKeys.size()] = {&finding_.critica, &finding_.tipo, &finding_.classe, &finding_.cobertura};
  for (size_t i = 0; i < kCriticismKeys.size(); ++i, ++item) {
    if (item.key() != kCriticismKeys[i]) Refuse("a chave \"" + item.key() + "\" no lugar de " + kCriticismKeys[i]);
    *parts[i] = static_cast<int32_t>(NumberOf(item.value(), item.key(), INT32_MAX, true));
  }
  if (item != row.items().end() && (item.key() != kRunIdKey || !item.value().is_string())) Refuse("a chave \"" + item.key() + "\"");
  // gravidade, column 11, is checked to be a text but not stored, since FindingColumns derives it
  // from the finding.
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
    // An interrupted read is repeated at the same offset, which moves only after bytes arrive.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Exception("N\xe3o foi poss\xedvel ler as ocorr\xeancias: " + ReadReasonText(errno));
    if (n == 0) break;
    offset += n;
    const std::string_view read(block, static_cast<size_t>(n));
    for (size_t from = 0;;) {
      const size_t end = read.find('\n', from);
      if (end == std::string_view::npos) {
        pending.append(read.substr(from));
        break;
      }
      // pending may already hold the line's beginning from earlier blocks, so a line can be longer
      // than a block.
      pending.append(read.substr(from, end - from));
      sink.Found(reader.Parse(pending));
      pending.clear();
      from = end + 1;
    }
  }
  // A file ending in LF leaves nothing here; an empty line before that is parsed and refused.
  if (!pending.empty()) sink.Found(reader.Parse(pending));
}

}  // namespace kvr
