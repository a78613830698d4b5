/*
 * Gives hosts a default private folder and closes error texts.
 */
#include "platform/Host.h"

#include "platform/ProgramFolders.h"

namespace kvr {

std::string THost::PrivateFolder() { return MakePrivateFolder(); }

std::string ErrorBoxText(const std::string& message) {
  // Compared unsigned, so accented letters (0x80 and up) sort after '.'.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace kvr
