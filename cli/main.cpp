// kvr-cli: the batch front end. Each subcommand lives in its own file and
// registers itself (Command.h).
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "platform/Exception.h"
#include "platform/QtLocale.h"

namespace kvr::cli {

namespace {
std::vector<TRegisteredCommand>& Registry() {
  static std::vector<TRegisteredCommand> commands;
  return commands;
}
}  // namespace

TCommand::TCommand(std::string name, std::string description, Setup setup) {
  Registry().push_back({std::move(name), std::move(description), std::move(setup)});
}

const std::vector<TRegisteredCommand>& RegisteredCommands() { return Registry(); }

std::string Cp1252ToUtf8(const std::string& bytes) {
  // Code points of 0x80..0x9F in Windows-1252; 0 where the code page has none.
  static const char16_t k80[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    char32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = k80[c - 0x80] ? k80[c - 0x80] : c;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace kvr::cli

int main(int argc, char** argv) {
  using namespace kvr::cli;
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  CLI::App app{"kvr-cli: batch front end of kvr, the Seguro Verurivizoru data criticism"};
  app.require_subcommand(1);
  std::function<int()> run;
  for (const auto& command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    auto body = command.setup(*sub);
    sub->callback([&run, body] { run = body; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  try {
    return run();
  } catch (const kvr::Exception& e) {
    std::cerr << Cp1252ToUtf8(e.Message()) << "\n";
    return 1;
  }
}
