/*
 * Gives a criticism's finding its two texts, spelling them only when the slot its numbers hash to
 * holds other numbers; criticisms that share a slot replace each other.
 */
#include "run/findings/CriticismTexts.h"

#include "run/findings/ValueTally.h"

namespace kvr {

size_t CriticismSlot(const TFinding& finding, size_t slots) {
  const uint32_t mixed = static_cast<uint32_t>(finding.critica) * 0x9E3779B1u ^
                         static_cast<uint32_t>(finding.tipo) * 0x85EBCA77u ^
                         static_cast<uint32_t>(finding.classe) * 0xC2B2AE3Du ^
                         static_cast<uint32_t>(finding.cobertura) * 0x27D4EB2Fu;
  // Takes the upper 16 bits, where the multiplications mix best; with 64 slots the result is 0 to
  // 63.
  return (mixed >> 16) % slots;
}

void TCriticismTexts::Spell(TFinding& finding) {
  TSpelt& spelt = kept_[CriticismSlot(finding, kKept)];
  if (spelt.numbers.critica == 0 || !SameCriticism(spelt.numbers, finding)) {
    spelt.numbers.critica = finding.critica;
    spelt.numbers.tipo = finding.tipo, spelt.numbers.classe = finding.classe;
    spelt.numbers.cobertura = finding.cobertura;
    // Needed because the codes are appended to what the slot held before.
    spelt.valor.clear();
    AppendCriticismCodes(spelt.valor, finding.tipo, finding.classe, finding.cobertura);
    spelt.mensagem = message_.Criticism(finding.critica, finding.tipo, finding.classe, finding.cobertura);
  }
  finding.valor = spelt.valor;
  finding.mensagem = spelt.mensagem;
}

}  // namespace kvr
