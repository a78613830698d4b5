/*
 * Hashes files with OpenSSL on one worker thread that goes through the paths in turn. The
 * constructor starts the thread, which alone touches the map's values until Take() or the
 * destructor joins it.
 */
#include "cli/InputHashes.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <exception>
#include <memory>

namespace kvr::cli {

namespace {

struct TDigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string Hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::optional<std::string> Sha256OfFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, which would also hang the
  // join.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, TDigestFree> context(EVP_MD_CTX_new());
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  std::unique_ptr<unsigned char[]> block(new unsigned char[1 << 20]);
  // A read of 0 ends the loop with ok kept, so an empty file still gets a hash; a negative one
  // clears ok.
  for (ssize_t got; ok && (got = ::read(fd, block.get(), 1 << 20)) != 0;)
    ok = got > 0 && EVP_DigestUpdate(context.get(), block.get(), static_cast<size_t>(got)) == 1;
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  return Hex(digest, length);
}

TInputHashes::TInputHashes(std::vector<std::string> paths, THash hash)
    : hash_(std::move(hash)) {
  // A path given twice gets one entry. The thread then inserts nothing and only fills values.
  for (const std::string& path : paths) hashes_[path];
  worker_ = std::thread([this] {
    for (auto& [path, hashOfPath] : hashes_) {
      try {
        hashOfPath = hash_(path);
      } catch (const std::exception&) {
        // no hash for this file; the others are still made
      }
    }
  });
}

TInputHashes::~TInputHashes() {
  if (worker_.joinable()) worker_.join();
}

const std::map<std::string, std::optional<std::string>>& TInputHashes::Take() {
  if (worker_.joinable()) worker_.join();
  return hashes_;
}

}  // namespace kvr::cli
