// kvr-cli dump [--all] [--json] [--encoding CODEPAGE] FILE
//
// Shows a DBF file as the table engine reads it: the structure and every
// record, each field through the readers the checks use. Text output names
// the code page on its first line, then the structure and the records as an
// aligned table; --json writes one JSON document
//   {"version": n, "fields": [{"name", "letter", "type", "size", "width", "decimals"}],
//    "records": [{"recno", "deleted", "values": [{"null", "text", "variant"}]}]}
// Texts go from the file's code page (Windows-1252 unless --encoding names
// another) to UTF-8. A field's size is the engine's (a character field's
// width, 0 for every other kind); its width is the bytes it takes in each
// record and its decimals the count its descriptor stores (number fields
// only). Deleted records are hidden unless --all. The file is
// opened read-only and exclusively, and streamed: memory does not grow with
// the number of records.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/CodePage.h"
#include "cli/Command.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr::cli {

namespace {

using json = nlohmann::ordered_json;

struct TDumpOptions {
  bool all = false;
  bool json = false;
  std::string encoding = TCodePage::kDefault;
  std::string file;
};

// Standard output through one buffer, written out in large pieces.
class TOutput {
 public:
  std::string& Buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush() {
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size();
    buffer_.clear();
    if (!written || std::fflush(stdout) != 0) throw Exception("kvr-cli dump: n\xe3o foi poss\xedvel gravar a sa\xed" "da");
  }

 private:
  static constexpr size_t kChunk = 1 << 16;
  std::string buffer_;
};

const char* VersionName(xBaseVersion version) {
  static const char* const names[] = {"xUnknown", "xClipper", "xBaseIII",  "xBaseIV",
                                      "xBaseV",   "xBaseVII", "xFoxPro", "xVisualFoxPro"};
  return names[static_cast<int>(version)];
}

// ---- text -----------------------------------------------------------------

bool RightAligned(TFieldType kind) { return kind == ftInteger || kind == ftLargeint || kind == ftFloat; }

// Columns are two blanks apart; the text, `chars` characters long, is padded
// to the column's width.
void AppendCell(std::string& out, std::string_view text, size_t chars, size_t width, bool right) {
  const size_t pad = chars < width ? width - chars : 0;
  out.append(2, ' ');
  if (right) out.append(pad, ' ');
  out += text;
  if (!right) out.append(pad, ' ');
}

// A text of a single-byte code page: one character per byte.
void AppendCell(std::string& out, std::string_view text, size_t width, bool right) {
  AppendCell(out, text, text.size(), width, right);
}

void AppendUtf8Cell(std::string& out, std::string_view utf8, size_t width, bool right) {
  AppendCell(out, utf8, Utf8Width(utf8), width, right);
}


// The as-text value per distinct field bytes, for the kinds whose text costs
// a conversion (numbers, dates, logicals): data files repeat such values a
// lot, and the text depends on the bytes alone. Direct-mapped with a fixed
// number of slots, made at the first lookup, so memory stays flat; a column
// whose values rarely repeat stops using it after a trial.
class TTextCache {
 public:
  // slots: a power of two.
  explicit TTextCache(size_t slots = 0) : mask_(slots - 1) {}

  const std::string& TextOf(const TField& field, const uint8_t* image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image) + field.Def().Offset,
                                 static_cast<size_t>(field.Def().len));
    if (!enabled_) return scratch_ = field.AsStringOf(image);
    if (slots_.empty()) slots_.resize(mask_ + 1);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    TSlot& slot = slots_[hash & mask_];
    if (slot.used && slot.key == bytes) {
      ++hits_;
      return slot.text;
    }
    if (++misses_ == kTrial && hits_ < kTrial / 4) enabled_ = false;  // a fifth of lookups hit
    slot.key.assign(bytes);
    slot.used = true;
    return slot.text = field.AsStringOf(image);
  }

  // The slots of each of `columns` caches: together no more than a fixed
  // number, so memory does not grow with the field count either.
  static size_t SlotsEach(size_t columns) {
    return std::bit_floor(std::clamp<size_t>(kAllSlots / std::max<size_t>(columns, 1), 1, kMostSlots));
  }

 private:
  static constexpr size_t kMostSlots = 4096;
  static constexpr size_t kAllSlots = 32768;
  static constexpr int kTrial = 4096;
  struct TSlot {
    std::string key, text;
    bool used = false;
  };

  size_t mask_;
  std::vector<TSlot> slots_;
  std::string scratch_;
  bool enabled_ = true;
  int hits_ = 0, misses_ = 0;
};

struct TColumn {
  TField* field;
  size_t width;
  bool right;
  TTextCache cache;
};

// A column is as wide as its name and as the widest text its field gives.
std::vector<TColumn> ColumnsOf(TSmartDBF& table, const TCodePage& page) {
  const size_t dateWidth = DateToStr(EncodeDateTime(2000, 12, 31, 0, 0, 0)).size();
  size_t cached = 0;  // the columns whose text goes through a cache
  for (int i = 0; i < table.FieldCount(); ++i) cached += table.Fields(i).DataType() != ftString;
  const size_t slots = TTextCache::SlotsEach(cached);
  std::vector<TColumn> columns;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& field = table.Fields(i);
    size_t width = std::max<size_t>(Utf8Width(page.ToUtf8(field.FieldName())),
                                    static_cast<size_t>(field.Def().len));
    if (field.DataType() == ftDate) width = std::max(width, dateWidth);
    if (field.DataType() == ftBoolean) width = std::max<size_t>(width, 5);
    columns.push_back({&field, width, RightAligned(field.DataType()), TTextCache(slots)});
  }
  return columns;
}

void WriteStructure(TSmartDBF& table, const TCodePage& page, const TDumpOptions& options,
                    std::string& out) {
  out += fmt::format("Code page: {}\nFile: {}\n", page.Name(), options.file);
  out += fmt::format("Version: 0x{:02X} ({}), {} records, header {} bytes, record {} bytes\n\n",
                     table.VersionByte(), VersionName(table.DbfVersion()), table.RecordCount(),
                     table.HeaderLength(), table.RecordLength());
  out += "  Pos  Name        Letter  Type  Size  Width  Dec  Offset\n";
  int position = 0;  // descriptors of unknown letters get no field object
  for (const TDBFFieldDef& def : table.DBFFieldDefs()) {
    const bool known = def.DataType != ftUnknown;
    out += fmt::format("  {:>3}", known ? std::to_string(position++) : "-");
    AppendUtf8Cell(out, page.ToUtf8(def.Name), 10, false);
    out += fmt::format("  {:<6}  {:>4}  {:>4}  {:>5}  {:>3}  {:>6}\n",
                       page.ToUtf8(std::string(1, def.field_type)), static_cast<int>(def.DataType),
                       def.Size, def.len, def.dec, def.Offset);
  }
  out += "\n";
}

void WriteRecordsText(TSmartDBF& table, const TCodePage& page, const TDumpOptions& options,
                      TOutput& output) {
  std::vector<TColumn> columns = ColumnsOf(table, page);
  const size_t recnoWidth = std::max<size_t>(5, std::to_string(table.RecordCount()).size());
  std::string& out = output.Buffer();
  out += fmt::format("{:>{}}", "RecNo", recnoWidth);
  if (options.all) out += "  Del";
  for (const TColumn& c : columns) AppendUtf8Cell(out, page.ToUtf8(c.field->FieldName()), c.width, c.right);
  out += "\n";
  // A record's line is laid out in the file's code page (one character per
  // byte, so widths count bytes), then converted to UTF-8 as a whole.
  std::string line;
  for (; !table.Eof(); table.Next()) {
    const uint8_t* image = table.CurrentRecordImage();
    AppendPaddedNumber(line, table.RecNo(), recnoWidth, ' ');  // right-aligned
    if (options.all) line.append(image[0] == '*' ? "  *  " : "     ", 5);
    for (TColumn& c : columns) {
      const bool text = c.field->DataType() == ftString;
      AppendCell(line, text ? c.field->CharText(image) : c.cache.TextOf(*c.field, image), c.width, c.right);
    }
    page.AppendUtf8(line, out);
    out += '\n';
    line.clear();
    output.MaybeFlush();
  }
}

// ---- JSON -----------------------------------------------------------------

json VariantJson(const TValue& value, const TCodePage& page) {
  switch (value.Type()) {
    case TVarType::Null: return nullptr;
    case TVarType::Boolean: return value.ToBool();
    case TVarType::Integer:
    case TVarType::Int64: return value.ToInt64();
    case TVarType::Double: return value.ToDouble();
    case TVarType::String: return page.ToUtf8(value.StringRef());
    case TVarType::Date: {
      int year, month, day;
      DecodeDate(value.ToDate(), year, month, day);
      return fmt::format("{:04}-{:02}-{:02}", year, month, day);
    }
  }
  return nullptr;
}

json FieldsJson(TSmartDBF& table, const TCodePage& page) {
  json fields = json::array();
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TField& field = table.Fields(i);
    fields.push_back({{"name", page.ToUtf8(field.FieldName())},
                      {"letter", std::string(1, field.Def().field_type)},
                      {"type", static_cast<int>(field.DataType())},
                      {"size", field.Size()},
                      {"width", field.Def().len},
                      {"decimals", field.Def().dec}});
  }
  return fields;
}

json RecordJson(TSmartDBF& table, const TCodePage& page) {
  json values = json::array();
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TField& field = table.Fields(i);
    values.push_back({{"null", field.IsNull()},
                      {"text", page.ToUtf8(field.AsString())},
                      {"variant", VariantJson(field.AsVariant(), page)}});
  }
  return {{"recno", table.RecNo()},
          {"deleted", table.CurrentRecordImage()[0] == '*'},
          {"values", std::move(values)}};
}

// The document is written record by record, so it never sits in memory.
void WriteJson(TSmartDBF& table, const TCodePage& page, TOutput& output) {
  std::string& out = output.Buffer();
  out += "{\"version\":" + std::to_string(table.VersionByte());
  out += ",\"fields\":" + FieldsJson(table, page).dump() + ",\"records\":[";
  for (bool first = true; !table.Eof(); table.Next(), first = false) {
    if (!first) out += ",\n";
    out += RecordJson(table, page).dump();
    output.MaybeFlush();
  }
  out += "]}\n";
}

int RunDump(const TDumpOptions& options) {
  const TCodePage page(options.encoding, /*showControls=*/!options.json);
  TSmartDBF table("tbDados");
  table.DBFFileName = options.file;
  table.AccessMode.SetAccessMode(16);  // read-only, exclusive
  table.SetDeleted = !options.all;
  table.Open();
  TOutput output;
  if (options.json) {
    WriteJson(table, page, output);
  } else {
    WriteStructure(table, page, options, output.Buffer());
    WriteRecordsText(table, page, options, output);
  }
  output.Flush();
  return 0;
}

const TCommand kDumpCommand(
    "dump", "Mostra a estrutura e os registros de um arquivo DBF como a m\xe1quina de tabelas os l\xea",
    [](CLI::App& app) -> std::function<int()> {
      auto options = std::make_shared<TDumpOptions>();
      app.add_flag("--all", options->all, Cp1252ToUtf8("Mostra tamb\xe9m os registros exclu\xed" "dos"));
      app.add_flag("--json", options->json, "Grava um documento JSON");
      app.add_option("--encoding", options->encoding,
                     Cp1252ToUtf8("P\xe1gina de c\xf3" "digo dos textos do arquivo (padr\xe3o Windows-1252; "
                                  "p. ex. CP850, ISO-8859-1)"))
          ->type_name("CODIFICACAO");
      app.add_option("ARQUIVO", options->file, "O arquivo DBF")->type_name("")->required();
      return [options] { return RunDump(*options); };
    });

}  // namespace

}  // namespace kvr::cli
