#pragma once
// The findings workbook's last step: the file the library wrote, with its
// findings sheets' rows, made apart (DeflatedSheetRows.h), spliced into
// their sheets. Every other entry of the library's zip is copied as it is,
// still deflated; each findings sheet's XML is the library's (its header
// row alone) with its dimension set to the sheet's last row and the rows
// put after the header row: its head deflated and ended by a full flush,
// the rows' deflate stream, then its tail deflated to the stream's end, the
// entry's CRC-32 joined from the three. ZIP64 is on.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kvr {

// A findings sheet's rows (the N-th for xl/worksheets/sheetN.xml).
struct TSplicedRows {
  const uint8_t* deflated = nullptr;  // raw deflate ended by a full flush, or none
  uint64_t size = 0;
  uint32_t crc = 0;      // CRC-32 of the XML
  uint64_t length = 0;   // bytes of the XML
  uint32_t lastRow = 1;  // the sheet's last row, the header's included
};

// Writes `target` (a file name; created or truncated) from the library's
// zip `library` (a file name) and the rows of its first rows.size() sheets.
// Raises WorkbookWriteError naming shownName.
void SpliceWorkbook(const std::string& library, const std::string& target, const std::vector<TSplicedRows>& rows,
                    const std::string& shownName);

// The error of a workbook that cannot be written: CannotWriteError
// (platform/OutputGuard.h) with a Portuguese reason for the library's error
// code (lxw_error) and, for a file's or the zip's, the system's reason when
// osError is not 0 ("erro ao compactar a planilha: sem espaço no
// dispositivo"); the library's own text follows only a code without words
// of its own. osError counts only after an error of memory, a file or the
// zip.
Exception WorkbookWriteError(const std::string& shownName, int libraryError, int osError);

}  // namespace kvr
