/*
 * Feeds a forward cursor from one block that holds a run of consecutive records. First loads the
 * run from record 1, Refill replaces it with the run after it, and Hold puts a single image in its
 * place so that the next advance reads on from there. A record's place in the file follows from
 * its number alone.
 */
#include "table/dbf/DBFRecordBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr {

namespace {
constexpr uint32_t kLastRecNo = std::numeric_limits<uint32_t>::max();
}

TDBFRecordBuffer::TDBFRecordBuffer(TProxyStream& stream, uint8_t* block, int64_t dataStart,
                                   int recordLength, int capacity)
    : stream_(stream), block_(block), dataStart_(dataStart), recordLength_(recordLength),
      capacity_(capacity) {}

int TDBFRecordBuffer::Fill(uint32_t recNo) {
  const int64_t room = static_cast<int64_t>(kLastRecNo) - recNo + 1;
  const int64_t wanted = std::min<int64_t>(capacity_, room) * recordLength_;
  const int64_t at = dataStart_ + static_cast<int64_t>(recNo - 1) * recordLength_;
  errno = 0;  // a position past the largest offset fails without a reason
  int64_t got = stream_.Seek(at, TSeekOrigin::soBeginning) == at ? stream_.Read(block_, wanted) : -1;
  if (got < 0)
    throw Exception("TSmartDBF.GetRecord: Read error \"" + TextOfOsPath(stream_.FileName) + "\"",
                    TErrorContext::OfIoError(errno));
  return static_cast<int>(got / recordLength_);
}

void TDBFRecordBuffer::First() {
  first_ = 1;
  count_ = Fill(1);
  position_ = -1;
}

bool TDBFRecordBuffer::Refill() {
  // Summed in 64 bits so that the number after 0xFFFFFFFF is seen as past the end instead of
  // wrapping to 0.
  const uint64_t following = static_cast<uint64_t>(first_) + count_;
  const int got = following > kLastRecNo ? 0 : Fill(static_cast<uint32_t>(following));
  if (got == 0) {
    // first_ and count_ stay as they were, so a later call tries the same record number again.
    position_ = count_;
    return false;
  }
  first_ = static_cast<uint32_t>(following);
  count_ = got;
  position_ = 0;
  return true;
}

void TDBFRecordBuffer::Hold(uint32_t recNo, const uint8_t* image) {
  std::memcpy(block_, image, static_cast<size_t>(recordLength_));
  first_ = recNo;
  count_ = 1;
  position_ = 0;
}

}  // namespace kvr
