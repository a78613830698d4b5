// Target expr: the bytes as expression text -> parse against a small table;
// when it parses, evaluate it on every record (and on no record), as a
// filter value, a key text and a key from substituted values, and, when the
// first byte asks for it, build an NTX index on it and seek its first key.
//
// The first byte chooses: bits 0-2 the parser options (extended syntax,
// aggregates, default values), bit 3 index mode, bit 4 partial mode, bit 5
// the index build. The rest is the text.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/Locale.h"
#include "table/expr/ExprParser.h"
#include "table/ntx/DBFNTX.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInputs.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::fuzz {

namespace {

constexpr int kPresortBlockSize = 65536;

// The fields a key or filter can name, with records holding ordinary,
// blank and malformed values.
std::string SmallTable() {
  return test::TDbfBuilder()
      .Field("APOLICE", 'C', 20).Field("ITEM", 'C', 6).Field("VALOR", 'N', 12, 2)
      .Field("QTD", 'N', 5).Field("GRANDE", 'N', 18).Field("DATA", 'D', 8)
      .Field("ATIVO", 'L', 1).Field("OBS", 'M', 10)
      .Record({"0001234567", "000001", "150.25", "-5", "123456789012345678", "20210131", "T", ""})
      .Record({"", "", "", "", "", "", "", ""})
      .Record({"\xe7\xe3o", "x", "1,5", "abc", "-9", "20210229", "?", "0000000001"}, true)
      .Record({"ZZZZZZZZZZZZZZZZZZZZ", "999999", "-0.01", "99999", "0", "99991231", "F", ""})
      .Bytes();
}

TDBFNTX& Table() {
  static std::unique_ptr<TDBFNTX> table = [] {
    SetFormatSettings(TFormatSettings::C());
    const std::string bytes = SmallTable();
    auto t = std::make_unique<TDBFNTX>("tbRiscos");
    t->DBFFileName = WriteFuzzFile("expr.dbf", reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size());
    t->AccessMode.SetAccessMode(16);
    t->SetDeleted = true;
    t->Open();
    return t;
  }();
  return *table;
}

void Refusable(void (*step)(TDBFExprParser&, TDBFNTX&), TDBFExprParser& parser, TDBFNTX& table) {
  try {
    step(parser, table);
  } catch (const Exception&) {
  }
}

void EvaluateOnRecord(TDBFExprParser& parser, TDBFNTX&) {
  (void)parser.Execute();
  (void)parser.EvaluateKey();
}

void EvaluateFromValues(TDBFExprParser& parser, TDBFNTX& table) {
  const std::string fields = parser.KeyFieldList();
  (void)parser.CountKeyFields(fields);
  (void)parser.EvaluateKeyFromValues(fields, {table.FieldValues("APOLICE"), TValue::Null(),
                                              TValue::FromInt(7)});
}

// Builds apolice.ntx keyed on the text, seeks the first record's key and
// removes the index and its file again.
void BuildAndSeek(const std::string& text, TDBFNTX& table) {
  const std::string path = FuzzFolder() + "expr.ntx";
  try {
    auto& index = static_cast<TNTXIndex&>(table.Indexes().AddNamedIndex("expr"));
    index.SetKeyExpresion(text);
    index.SetNTXFileName(path);
    index.CreateIndex(true, kPresortBlockSize);
    table.First();
    (void)table.SeekKey({table.FieldValues("APOLICE"), table.FieldValues("ITEM")});
    (void)table.SeekKey({TValue::FromString(text)}, true);
  } catch (const Exception&) {
  }
  while (table.Indexes().Count() > 0) table.Indexes().Delete(0);
  while (table.DBFIndexDefs().Count() > 0) table.DBFIndexDefs().Delete(0);
  std::remove(path.c_str());
}

}  // namespace

void ExprInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  TDBFNTX& table = Table();
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TDBFExprParser parser(table);
  parser.IndexMode = (mode & 8) != 0;
  parser.PartialMode = (mode & 16) != 0;
  try {
    parser.ParseExpression(text, mode & 7);
  } catch (const Exception&) {
    return;
  }
  for (table.First(); !table.Eof(); table.Next()) Refusable(EvaluateOnRecord, parser, table);
  Refusable(EvaluateFromValues, parser, table);
  if (mode & 32) BuildAndSeek(text, table);
}

}  // namespace kvr::fuzz
