// The sentence of every kind of finding, and how a value shows in it.
#include <gtest/gtest.h>

#include <string>

#include "run/findings/FindingMessage.h"

namespace kvr {
namespace {

TEST(FindingMessage, EveryKindNamesFieldValueAndExpectation) {
  TFindingMessage m;
  const std::string longValue(kShownValueBytes + 1, 'x');
  const struct {
    std::string got, expected;
  } cases[] = {
      {std::string(m.MissingValue("PREMIO")), "PREMIO sem valor"},
      {std::string(m.Length("UF", "R ", 2)), "UF com tamanho 1, esperado 2"},
      {std::string(m.Length("UF", "  ", 2)), "UF com tamanho 0, esperado 2"},
      {std::string(m.Date("DT_INI", "20210230")), "DT_INI \"20210230\" n\xe3o \xe9 uma data v\xe1lida"},
      {std::string(m.Domain("CLASSE", "7  ", "")), "CLASSE \"7\" fora do dom\xednio"},
      {std::string(m.Domain("CLASSE", " 7", "TIPO=1")), "CLASSE \" 7\" fora do dom\xednio para TIPO=1"},
      {std::string(m.Criticism(10, 1, 1, 800)), "Cr\xedtica 10: tipo 1, classe 1, cobertura 800"},
      {std::string(TFindingMessage::ClaimWithoutPolicy()),
       "Sinistro sem ap\xf3lice correspondente no arquivo de riscos"},
      // A long value is cut, the whole of it is the finding's valor.
      {std::string(m.Domain("OBS", longValue, "")),
       "OBS \"" + longValue.substr(0, kShownValueBytes) + "[\x85]\" fora do dom\xednio"},
      {std::string(m.Date("D", longValue.substr(1))),
       "D \"" + longValue.substr(1) + "\" n\xe3o \xe9 uma data v\xe1lida"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace kvr
