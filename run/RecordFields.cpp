#include "run/RecordFields.h"

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

// The file is not the one the run read when it is another file (another
// device or inode: replaced, even by one of the same size and date), or
// its size, record count or header date moved.
bool ChangedSince(TSmartDBF& table, const TPassReport& pass) {
  const TSmartDBF::TUpdateDate date = table.LastUpdate();
  return IdentityOf(table.Stream().Handle()) != pass.identity || table.FileSize() != pass.fileSize || table.RecordCount() != pass.fileRecords ||
         date.year != pass.updateYear || date.month != pass.updateMonth || date.day != pass.updateDay;
}

}  // namespace

TRecordFields ReadRecordFields(const TPassReport& pass, uint32_t recNo) {
  TRecordFields record;
  TSmartDBF table("tbRegistro");
  table.DBFFileName = pass.path;
  table.AccessMode.SetAccessMode(0);
  table.AccessMode.ShareDenyNone = true;
  try {
    table.Open();
    if (ChangedSince(table, pass))
      record.note = "O arquivo \"" + pass.arquivo + "\" mudou desde a execu\xe7\xe3o; os campos podem n\xe3o ser os do "
                    "registro criticado.";
    table.GoToRecord(recNo);
    for (int i = 0; i < table.FieldCount(); ++i)
      record.fields.emplace_back(table.Fields(i).FieldName(), table.Fields(i).AsString());
  } catch (const Exception& e) {
    // Where the open failed says why in Portuguese (the file vanished, say).
    const std::string where = ContextText(e.Context());
    record.fields.clear();
    record.note = "O registro " + std::to_string(recNo) + " do arquivo \"" + pass.arquivo +
                  "\" n\xe3o p\xf4" "de ser lido: " + (where.empty() ? e.Message() : where);
  }
  table.Close();
  return record;
}

}  // namespace kvr
