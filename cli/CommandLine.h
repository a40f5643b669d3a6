#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavio::cli {

// A usage error in tavio-cli's own words, thrown by the tool's own checks
// while CLI11 parses (exit 2).
class UsageRefusal : public CLI::ParseError {
 public:
  explicit UsageRefusal(std::string text);
};

// A whole number in decimal digits, leading zeros dropped: CLI11 by itself
// takes "+3", " 3" and "0x1F" too, and reads "010" as octal.
extern const CLI::Validator kDecimalNumber;
// Any text but an empty one.
extern const CLI::Validator kNotEmpty;

// -h and --help print the help as soon as they are read, whatever follows
// and whatever was refused before them.
void DeclareHelpFlag(CLI::App& app);

// One command's command line: CLI11 parses and checks what is declared on
// App(), and a refusal is reported with the text given here in place of
// CLI11's own words.
class CommandLine {
 public:
  explicit CommandLine(CLI::App& app) : app_(app) {}
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App& App() const { return app_; }

  // A value of `option` that its checks refuse is refused with `text`, and
  // so is none at the end of the command line, unless `noValueText` says
  // otherwise.
  CLI::Option* Refusing(CLI::Option* option, std::string text, std::string noValueText = {});
  // `option` must be given; without it the command is refused with `text`.
  CLI::Option* Required(CLI::Option* option, std::string text);
  // An argument that must be given: without it, or with a value its checks
  // refuse, the command is refused with `text`.
  CLI::Option* RequiredArgument(CLI::Option* argument, const std::string& text);
  // `option` needs `needed`; without it the command is refused with `text`.
  void Needs(CLI::Option* option, CLI::Option* needed, std::string text);
  // `option` and `other` are never given together.
  void Excludes(CLI::Option* option, CLI::Option* other, std::string text);
  // A group of options of which at least one must be given.
  CLI::Option_group* OneOrMoreOf(std::string name, std::string text);

  // An argument the command does not take is "unexpected argument 'X'";
  // after UnknownOptionsApart() an option among them is named first, as
  // "unknown option '-X'"; after AllUnexpectedAs(text) each is `text`.
  void UnknownOptionsApart() { unknownOptionsApart_ = true; }
  void AllUnexpectedAs(std::string text) { unexpectedText_ = std::move(text); }

  // What tavio-cli says of `error`, thrown while CLI11 parsed this command
  // in `arguments` (the program's).
  std::string RefusalOf(const CLI::ParseError& error, std::span<const std::string> arguments) const;

 private:
  enum class Misuse { Value, NoValue, Missing, Needs, Excludes };
  std::optional<std::string> RefusalOf(Misuse misuse, const std::string& name) const;
  std::string Unexpected(const std::vector<std::string>& unexpected,
                         std::span<const std::string> arguments) const;

  CLI::App& app_;
  std::map<std::pair<Misuse, std::string>, std::string> refusals_;  // by option name
  std::vector<std::pair<const CLI::Option_group*, std::string>> groupRefusals_;
  bool unknownOptionsApart_ = false;
  std::string unexpectedText_;
};

}  // namespace tavio::cli
