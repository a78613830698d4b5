#pragma once
// A fresh temporary folder (under $TMPDIR, else /tmp) that is removed with
// everything in it when the object is destroyed.
#include <string>

namespace kvr::test {

class TTempDir {
 public:
  TTempDir();  // raises kvr::Exception when the folder cannot be made
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Dir() const { return dir_; }
  // The path of a file in the folder (the file is not created).
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace kvr::test
