/*
 * Remembers the stat result of each path at its first Note and compares later looks with it,
 * raising an error on a difference.
 */
#include "run/InputStamps.h"

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

// A path whose stat fails is not kept, and Changed then answers false for it as for any path never
// noted.
void TInputStamps::Note(const std::string& path) {
  for (const TStamp& stamp : stamps_)
    if (stamp.path == path) return;
  TStamp stamp{path, {}};
  if (::stat(path.c_str(), &stamp.st) == 0) stamps_.push_back(std::move(stamp));
}

bool TInputStamps::Changed(const std::string& path) const {
  for (const TStamp& stamp : stamps_) {
    if (stamp.path != path) continue;
    struct stat now;
    // A failed stat counts as a change and is tested first, so now is never read unfilled.
    return ::stat(path.c_str(), &now) != 0 || !SameState(stamp.st, now);
  }
  return false;
}

void TInputStamps::CheckAll() const {
  // InputChanged throws, so the loop ends at the first changed file.
  for (const TStamp& stamp : stamps_)
    if (Changed(stamp.path)) InputChanged(stamp.path);
}

void InputChanged(const std::string& path) {
  TErrorContext context = TErrorContext::OfCause(TErrorCause::InputChanged);
  context.file = path;
  context.role = TFileRole::DataFile;
  throw Exception("Arquivo alterado durante a leitura: \"" + TextOfOsPath(path) + "\"", std::move(context));
}

}  // namespace kvr
