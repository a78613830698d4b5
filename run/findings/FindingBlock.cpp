/*
 * Packs findings back to back as a fixed head and their text bytes, and rebuilds them as views
 * when they are handed to a sink. Add and HandTo both walk kTexts, so that one list sets the
 * packed order for writing and reading.
 */
#include "run/findings/FindingBlock.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kvr {

namespace {

// The texts of a finding, in their packed order.
constexpr std::array<std::string_view TFinding::*, 10> kTexts = {
    &TFinding::tabela, &TFinding::arquivo,     &TFinding::apolice, &TFinding::endosso, &TFinding::item,
    &TFinding::campo,  &TFinding::verificacao, &TFinding::valor,   &TFinding::depende, &TFinding::mensagem};

// What a packed finding starts with; its texts follow in kTexts' order.
struct TPackedHead {
  uint32_t registro;
  int32_t critica, tipo, classe, cobertura;
  std::array<uint32_t, kTexts.size()> sizes;
};

}  // namespace

TFindingBlock::TFindingBlock(size_t capacity) : bytes_(capacity) {}

bool TFindingBlock::Add(const TFinding& finding) {
  TPackedHead head{finding.registro, finding.critica, finding.tipo, finding.classe, finding.cobertura, {}};
  size_t size = sizeof head;
  for (size_t i = 0; i < kTexts.size(); ++i) {
    head.sizes[i] = static_cast<uint32_t>((finding.*kTexts[i]).size());
    size += head.sizes[i];
  }
  // used_ never passes the buffer's size, so the subtraction cannot wrap. With 100 bytes, a
  // finding of 90 leaves 10, and the next is refused until Clear.
  if (size > bytes_.size() - used_) {
    if (!Empty()) return false;
    // Reached only when the block is empty, so growing moves no packed finding.
    bytes_.resize(size);
  }
  char* at = bytes_.data() + used_;
  std::memcpy(at, &head, sizeof head);
  at += sizeof head;
  for (const auto text : kTexts) {
    const std::string_view bytes = finding.*text;
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  used_ += size;
  return true;
}


void TFindingBlock::HandTo(TFindingSink& sink) const {
  for (size_t at = 0; at < used_;) {
    TPackedHead head;
    // Heads follow texts of any length and may be unaligned, so the head is copied out rather than
    // read in place.
    std::memcpy(&head, bytes_.data() + at, sizeof head);
    at += sizeof head;
    TFinding finding;
    finding.registro = head.registro;
    finding.critica = head.critica;
    finding.tipo = head.tipo, finding.classe = head.classe, finding.cobertura = head.cobertura;
    for (size_t i = 0; i < kTexts.size(); ++i) {
      finding.*kTexts[i] = std::string_view(bytes_.data() + at, head.sizes[i]);
      at += head.sizes[i];
    }
    sink.Found(finding);
  }
}

}  // namespace kvr
