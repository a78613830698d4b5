/*
 * Streams a DBF file to disk. The constructor writes a header whose record count is 0, Append adds
 * records and counts them, and Close adds the trailer and goes back to store the true count. A
 * failed write is only remembered in failed_ and raised by Close, so a caller that must know of it
 * has to call Close and not leave it to the destructor.
 */
#include "examples/DbfWriter.h"

#include "platform/Exception.h"

namespace kvr::examples {

namespace {
constexpr size_t kStreamBufferSize = 1 << 20;
}

TDbfWriter::TDbfWriter(const std::string& path, std::vector<TDbfFieldSpec> fields, uint8_t version)
    : path_(path), fields_(std::move(fields)), streamBuffer_(kStreamBufferSize) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw Exception("DBF fixture: cannot create \"" + path + "\"");
  // Must come before the first write. stdio uses this memory until fclose, so streamBuffer_ may
  // not be resized while the file is open.
  std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());
  TDbfHeaderSpec header;
  header.version = version;
  header.fields = fields_;
  header.longDescriptors = UsesLongDescriptors(version);
  Write(EncodeHeader(header));
}

TDbfWriter::~TDbfWriter() {
  try {
    Close();
  } catch (const Exception&) {
  }
}

void TDbfWriter::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void TDbfWriter::Append(const std::vector<std::string_view>& values, bool deleted) {
  if (file_ == nullptr) throw Exception("DBF fixture: \"" + path_ + "\" is closed");
  record_.clear();
  AppendRecord(fields_, values, deleted, record_);
  Write(record_);
  ++count_;
}

void TDbfWriter::Close() {
  if (file_ == nullptr) return;
  // The trailer goes first, while the position is still at the end of the records.
  Write("\x1a");
  unsigned char count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>((count_ >> (8 * i)) & 0xFF);
  if (std::fseek(file_, kRecordCountOffset, SEEK_SET) != 0 || std::fwrite(count, 1, 4, file_) != 4)
    failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  // Cleared before the throw, so the destructor's own Close finds nothing left to do.
  file_ = nullptr;
  if (failed_) throw Exception("DBF fixture: cannot write \"" + path_ + "\"");
}

}  // namespace kvr::examples
