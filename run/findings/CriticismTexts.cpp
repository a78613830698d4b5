#include "run/findings/CriticismTexts.h"

#include "run/findings/ValueTally.h"

namespace kvr {

void TCriticismTexts::Spell(TFinding& finding) {
  const uint32_t mixed = static_cast<uint32_t>(finding.critica) * 0x9E3779B1u ^
                         static_cast<uint32_t>(finding.tipo) * 0x85EBCA77u ^
                         static_cast<uint32_t>(finding.classe) * 0xC2B2AE3Du ^
                         static_cast<uint32_t>(finding.cobertura) * 0x27D4EB2Fu;
  TSpelt& spelt = kept_[(mixed >> 16) % kKept];
  if (spelt.critica != finding.critica || spelt.tipo != finding.tipo || spelt.classe != finding.classe ||
      spelt.cobertura != finding.cobertura) {
    spelt.critica = finding.critica;
    spelt.tipo = finding.tipo, spelt.classe = finding.classe, spelt.cobertura = finding.cobertura;
    spelt.valor.clear();
    AppendCriticismCodes(spelt.valor, finding.tipo, finding.classe, finding.cobertura);
    spelt.mensagem = message_.Criticism(finding.critica, finding.tipo, finding.classe, finding.cobertura);
  }
  finding.valor = spelt.valor;
  finding.mensagem = spelt.mensagem;
}

}  // namespace kvr
