/*
 * Turns a command line that CLI11 refused into one line of Portuguese. UsePortugueseUsageErrors
 * hands UsageErrorText to the app; that puts the parsed commands in front and takes the rest
 * either from ExtrasText, for leftover arguments, or from WhatIsWrong, which recognises CLI11's
 * English message. The validators return the reason alone: CLI11 puts the option's name before it,
 * and WhatIsWrong takes the two apart again. Texts with accents are written as Windows-1252 bytes
 * and go through Cp1252ToUtf8.
 */
#include "cli/UsageErrors.h"

#include <regex>
#include <vector>

#include "platform/Cp1252.h"

namespace kvr::cli {

namespace {

// The value quoted, as the refusals show it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A separator goes in only once text holds something, so an empty list gives an empty string and
// an empty first part would get no separator after it.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// The arguments no option or positional took: unknown options, then
// arguments too many.
std::string ExtrasText(const std::vector<std::string>& extras) {
  std::vector<std::string> options, arguments;
  // A lone "-" counts as an argument; a dash with something after it is an option.
  for (const std::string& extra : extras)
    (extra.size() > 1 && extra[0] == '-' ? options : arguments).push_back(Quoted(extra));
  std::vector<std::string> parts;
  // The plural is split into two literals because the e of "es" is a hex digit and would be read
  // as part of the \xf5 escape.
  if (!options.empty())
    parts.push_back(Cp1252ToUtf8(options.size() == 1 ? "op\xe7\xe3o desconhecida " : "op\xe7\xf5" "es desconhecidas ") +
                    Joined(options, ", "));
  if (!arguments.empty())
    parts.push_back((arguments.size() == 1 ? "argumento a mais " : "argumentos a mais ") + Joined(arguments, ", "));
  return Joined(parts, "; ");
}

// With a filter get_subcommands goes through the registered commands; without one it gives those
// parsed, which is none when the command is missing.
std::string CommandList(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return Joined(names, ", ");
}

// What error says, in Portuguese: CLI11's texts, "<name> is required",
// "<name>: 1 required <type> missing" and so on, matched whole; any other
// is shown as CLI11 gives it.
std::string WhatIsWrong(const CLI::App& app, const CLI::Error& error) {
  const std::string what = error.what();
  std::smatch part;
  // part keeps iterators into what, so what must stay alive and unchanged while part is read.
  const auto matches = [&what, &part](const char* pattern) { return std::regex_match(what, part, std::regex(pattern)); };
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    // The narrow patterns come before the wide one: "(.*) is required" would also match this
    // sentence and the names of options.
    if (what == "A subcommand is required")
      return Cp1252ToUtf8("falta o comando; os comandos s\xe3o: ") + CommandList(app);
    if (matches("(-.*) is required")) return Cp1252ToUtf8("falta a op\xe7\xe3o obrigat\xf3ria ") + part.str(1);
    if (matches("(.*) is required")) return "falta o argumento " + part.str(1);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    if (matches("(.*): [0-9]+ required .* missing")) return "falta o valor de " + part.str(1);
    if (matches("(.*): At Most [0-9]+ required but received [0-9]+"))
      return Cp1252ToUtf8("a op\xe7\xe3o ") + part.str(1) + " foi dada mais de uma vez";
  }
  // The name ends at the first colon, so a reason with colons of its own stays whole in the second
  // group. A name without a leading dash does not match and falls to the last line.
  if (dynamic_cast<const CLI::ValidationError*>(&error) && matches("(-[^:]*): (.*)"))
    return Cp1252ToUtf8("valor inv\xe1lido para ") + part.str(1) + ": " + part.str(2);
  if (dynamic_cast<const CLI::ConversionError*>(&error) && matches("Could not convert: (.*) = (.*)"))
    return Cp1252ToUtf8("valor inv\xe1lido para ") + part.str(1) + ": " + Quoted(part.str(2));
  if (dynamic_cast<const CLI::RequiresError*>(&error) && matches("(.*) requires (.*)"))
    return Cp1252ToUtf8("a op\xe7\xe3o ") + part.str(1) + " requer " + part.str(2);
  if (dynamic_cast<const CLI::ExcludesError*>(&error) && matches("(.*) excludes (.*)"))
    return Cp1252ToUtf8("a op\xe7\xe3o ") + part.str(1) + " exclui " + part.str(2);
  return Cp1252ToUtf8("linha de comando inv\xe1lida: ") + what;
}

}  // namespace

// range is built once and captured by value, as the validator is used after this call has
// returned. With 1 and 8, the input 9 gives: "9" não é um número inteiro de 1 a 8.
CLI::Validator WholeNumberFrom(unsigned low, unsigned high) {
  const std::string range = Cp1252ToUtf8(" n\xe3o \xe9 um n\xfamero inteiro de ") + std::to_string(low) + " a " +
                            std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& input) {
        unsigned value = 0;
        const bool number = CLI::detail::lexical_cast(input, value);
        // An empty string tells CLI11 that the value is accepted; both bounds are included.
        return number && value >= low && value <= high ? std::string() : Quoted(input) + range;
      },
      "");
}

CLI::Validator NonNegativeNumber() {
  return CLI::Validator(
      [](std::string& input) {
        double value = 0;
        const bool number = CLI::detail::lexical_cast(input, value);
        // NaN fails this comparison, so it is refused as well.
        return number && value >= 0 ? std::string()
                                    : Quoted(input) + Cp1252ToUtf8(" n\xe3o \xe9 um n\xfamero maior ou igual a zero "
                                                                 "(o decimal com ponto: 2.5)");
      },
      "");
}

// A refused required argument may stand for an unknown option or an
// argument too many before it (CLI11 checks what is required first): those
// are told instead.
std::string UsageErrorText(const CLI::App& app, const CLI::Error& error) {
  std::string command = "kvr-cli";
  for (const CLI::App* parsed : app.get_subcommands()) command += " " + parsed->get_name();
  const std::vector<std::string> extras = app.remaining(true);
  const bool extrasFirst = dynamic_cast<const CLI::ExtrasError*>(&error) ||
                           (dynamic_cast<const CLI::RequiredError*>(&error) && !extras.empty());
  // The second test of extras covers an ExtrasError with nothing left over, for which ExtrasText
  // would be empty.
  const std::string wrong = extrasFirst && !extras.empty() ? ExtrasText(extras) : WhatIsWrong(app, error);
  return command + ": " + wrong + " (" + command + " --help)\n";
}

void RefuseFlagValues(CLI::App& app) {
  // The message is the quoted value alone, as WhatIsWrong adds the words and the name:
  // "--hashes=2" ends as: valor inválido para --hashes: "2".
  const CLI::Validator bare([](std::string& input) { return input == "true" ? std::string() : Quoted(input); }, "");
  // An option that takes at most 0 values is a flag.
  for (CLI::Option* option : app.get_options())
    if (option->get_expected_max() == 0) option->check(bare);
  // The recursion reaches nested commands too; what is registered later does not get the check.
  for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) RefuseFlagValues(*command);
}

void UsePortugueseUsageErrors(CLI::App& app) {
  app.failure_message([](const CLI::App* parsed, const CLI::Error& error) { return UsageErrorText(*parsed, error); });
}

}  // namespace kvr::cli
