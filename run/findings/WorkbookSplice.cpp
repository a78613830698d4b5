#include "run/findings/WorkbookSplice.h"

#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/ErrorContext.h"
#include "platform/OutputGuard.h"
#include "run/findings/DeflatedSheetRows.h"
#include "run/findings/FindingRowXml.h"

namespace kvr {

namespace {

constexpr size_t kCopyBytes = 1 << 20;  // handed to the zip at once
constexpr int kMemLevel = 8;             // zlib's default; unused by raw entries

std::string SheetEntry(size_t number) { return "xl/worksheets/sheet" + std::to_string(number) + ".xml"; }

// The library's error for a minizip result, as the library itself maps it.
int LibraryErrorOfZip(int result) {
  switch (result) {
    case ZIP_ERRNO: return LXW_ERROR_ZIP_FILE_OPERATION;
    case ZIP_PARAMERROR: return LXW_ERROR_ZIP_PARAMETER_ERROR;
    case ZIP_BADZIPFILE: return LXW_ERROR_ZIP_BAD_ZIP_FILE;
    case ZIP_INTERNALERROR: return LXW_ERROR_ZIP_INTERNAL_ERROR;
    default: return LXW_ERROR_ZIP_FILE_ADD;
  }
}

// A piece of XML deflated on its own, raw, ended by `flush` (a full flush
// or the stream's end); its CRC-32 in crc.
std::string DeflatePiece(std::string_view text, int flush, uint32_t& crc) {
  crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
  z_stream stream{};
  if (deflateInit2(&stream, TDeflatedSheetRows::kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::bad_alloc();
  std::string out(deflateBound(&stream, uLong(text.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = deflate(&stream, flush);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  if (result == Z_STREAM_ERROR || stream.avail_in != 0) throw std::bad_alloc();
  return out;
}

// Copies the library's zip into the target, entry by entry.
class TSplice {
 public:
  TSplice(const std::vector<TSplicedRows>& rows, const std::string& shownName) : rows_(rows), shownName_(shownName) {}

  void Write(const std::string& library, const std::string& target) {
    errno = 0;
    from_.reset(unzOpen64(library.c_str()));
    if (!from_) Fail(LXW_ERROR_ZIP_BAD_ZIP_FILE);
    errno = 0;
    to_.reset(zipOpen64(target.c_str(), APPEND_STATUS_CREATE));
    if (!to_) Fail(LXW_ERROR_CREATING_XLSX_FILE);
    int at = unzGoToFirstFile(from_.get());
    for (; at == UNZ_OK; at = unzGoToNextFile(from_.get())) CopyEntry();
    if (at != UNZ_END_OF_LIST_OF_FILE) Fail(LXW_ERROR_ZIP_BAD_ZIP_FILE);
    errno = 0;
    Zip(zipClose(to_.release(), nullptr));
  }

 private:
  struct TCloseFrom {
    void operator()(void* file) const { unzClose(file); }
  };
  struct TCloseTo {
    void operator()(void* file) const { zipClose(file, nullptr); }
  };

  [[noreturn]] void Fail(int libraryError) const { throw WorkbookWriteError(shownName_, libraryError, errno); }
  void Zip(int result) const {
    if (result != ZIP_OK) Fail(LibraryErrorOfZip(result));
  }
  void Unzip(int result) const {
    if (result != UNZ_OK) Fail(LXW_ERROR_ZIP_BAD_ZIP_FILE);
  }

  void CopyEntry() {
    char name[256];
    Unzip(unzGetCurrentFileInfo64(from_.get(), &info_, name, sizeof name, nullptr, 0, nullptr, 0));
    for (size_t i = 0; i < rows_.size(); ++i)
      if (SheetEntry(i + 1) == name) return Splice(name, rows_[i]);
    CopyRaw(name);
  }

  // A new entry with the library's entry's date (the DOS date as it is),
  // attributes and version.
  void Open(const char* name, int method, int level) {
    zip_fileinfo entry{};
    entry.dosDate = info_.dosDate, entry.internal_fa = info_.internal_fa, entry.external_fa = info_.external_fa;
    errno = 0;
    Zip(zipOpenNewFileInZip4_64(to_.get(), name, &entry, nullptr, 0, nullptr, 0, nullptr, method, level, /*raw=*/1,
                                -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0, info_.version, 0,
                                /*zip64=*/1));
  }

  void Put(const void* bytes, uint64_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
      const auto piece = unsigned(std::min<uint64_t>(size, kCopyBytes));
      errno = 0;
      Zip(zipWriteInFileInZip(to_.get(), at, piece));
      at += piece;
      size -= piece;
    }
  }

  void Close(uint64_t length, uint32_t crc) {
    errno = 0;
    Zip(zipCloseFileInZipRaw64(to_.get(), length, crc));
  }

  // An entry still deflated, as the library wrote it.
  void CopyRaw(const char* name) {
    int method = 0, level = 0;
    Unzip(unzOpenCurrentFile2(from_.get(), &method, &level, /*raw=*/1));
    Open(name, method, level);
    buffer_.resize(kCopyBytes);
    for (;;) {
      const int read = unzReadCurrentFile(from_.get(), buffer_.data(), unsigned(buffer_.size()));
      if (read < 0) Fail(LXW_ERROR_ZIP_BAD_ZIP_FILE);
      if (read == 0) break;
      Put(buffer_.data(), uint64_t(read));
    }
    Unzip(unzCloseCurrentFile(from_.get()));
    Close(info_.uncompressed_size, uint32_t(info_.crc));
  }

  // The library's sheet (small: its header row alone) around the rows.
  void Splice(const char* name, const TSplicedRows& rows) {
    std::string xml(size_t(info_.uncompressed_size), '\0');
    Unzip(unzOpenCurrentFile(from_.get()));
    if (unzReadCurrentFile(from_.get(), xml.data(), unsigned(xml.size())) != int(xml.size()))
      Fail(LXW_ERROR_ZIP_BAD_ZIP_FILE);
    Unzip(unzCloseCurrentFile(from_.get()));
    SetDimension(xml, rows.lastRow);
    const size_t split = xml.find("</row>");
    if (split == std::string::npos) Fail(LXW_ERROR_ZIP_INTERNAL_ERROR);
    const std::string_view head = std::string_view(xml).substr(0, split + 6), tail = std::string_view(xml).substr(split + 6);
    uint32_t headCrc = 0, tailCrc = 0;
    const std::string headDeflated = DeflatePiece(head, Z_FULL_FLUSH, headCrc);
    const std::string tailDeflated = DeflatePiece(tail, Z_FINISH, tailCrc);
    uLong crc = crc32_combine(headCrc, rows.crc, z_off_t(rows.length));
    crc = crc32_combine(crc, tailCrc, z_off_t(tail.size()));
    Open(name, Z_DEFLATED, TDeflatedSheetRows::kLevel);
    Put(headDeflated.data(), headDeflated.size());
    Put(rows.deflated, rows.size);
    Put(tailDeflated.data(), tailDeflated.size());
    Close(head.size() + rows.length + tail.size(), uint32_t(crc));
  }

  // The library's dimension spans the header row; the sheet's spans its rows.
  void SetDimension(std::string& xml, uint32_t lastRow) const {
    constexpr std::string_view kDimension = "<dimension ref=\"";
    const size_t from = xml.find(kDimension);
    const size_t to = from == std::string::npos ? from : xml.find('"', from + kDimension.size());
    if (to == std::string::npos) Fail(LXW_ERROR_ZIP_INTERNAL_ERROR);
    const size_t at = from + kDimension.size();
    xml.replace(at, to - at, std::string("A1:") + kLastFindingColumnLetter + std::to_string(lastRow));
  }

  const std::vector<TSplicedRows>& rows_;
  const std::string& shownName_;
  std::unique_ptr<void, TCloseFrom> from_;
  std::unique_ptr<void, TCloseTo> to_;
  unz_file_info64 info_{};
  std::string buffer_;
};

// Whether the library's error is of memory, a file or the zip (the codes
// from the first to the zip's last), after which errno tells the system's
// reason; after any other it may be stale.
bool SystemKnowsWhy(int libraryError) {
  return libraryError >= LXW_ERROR_MEMORY_MALLOC_FAILED && libraryError <= LXW_ERROR_ZIP_CLOSE;
}

// Why the workbook could not be written, in Portuguese: what the library's
// error stands for, followed, for a file's or the zip's, by the system's
// reason when there is one; the library's own text only after a code this
// has no words for.
std::string WorkbookReasonText(int libraryError, int osError) {
  std::string text;
  switch (libraryError) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "mem\xf3ria insuficiente";
    case LXW_ERROR_CREATING_XLSX_FILE: text = "o arquivo n\xe3o p\xf4" "de ser criado"; break;
    case LXW_ERROR_CREATING_TMPFILE: text = "n\xe3o foi poss\xedvel criar um arquivo tempor\xe1rio"; break;
    case LXW_ERROR_READING_TMPFILE: text = "n\xe3o foi poss\xedvel ler um arquivo tempor\xe1rio"; break;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: text = "erro ao compactar a planilha"; break;
    default: return std::string("erro da biblioteca de planilhas: ") + lxw_strerror(static_cast<lxw_error>(libraryError));
  }
  return osError != 0 ? text + ": " + WriteReasonText(osError) : text;
}

}  // namespace

Exception WorkbookWriteError(const std::string& shownName, int libraryError, int osError) {
  if (!SystemKnowsWhy(libraryError)) osError = 0;
  Exception e = CannotWriteError(shownName, WorkbookReasonText(libraryError, osError));
  if (osError != 0) e.Context().os = IoFailureOf(osError);
  return e;
}

void SpliceWorkbook(const std::string& library, const std::string& target, const std::vector<TSplicedRows>& rows,
                    const std::string& shownName) {
  TSplice(rows, shownName).Write(library, target);
}

}  // namespace kvr
