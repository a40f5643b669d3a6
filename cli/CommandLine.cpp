#include "cli/CommandLine.h"

#include <algorithm>
#include <optional>

#include "cli/Command.h"

namespace tavio::cli {

UsageRefusal::UsageRefusal(std::string text)
    : CLI::ParseError("UsageRefusal", std::move(text), kExitUsage) {}

const CLI::Validator kDecimalNumber(
    [](std::string& text) -> std::string {
      if (text.empty() ||
          !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "not a whole number in decimal digits";
      }
      text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
      return {};
    },
    "DECIMAL");

const CLI::Validator kNotEmpty(
    [](std::string& text) { return text.empty() ? std::string("empty") : std::string(); },
    "NOT EMPTY");

void DeclareHelpFlag(CLI::App& app) {
  // CLI11's own help flag answers only after every value has passed its checks.
  app.set_help_flag();
  app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); })->trigger_on_parse();
}

CLI::Option* CommandLine::Refusing(CLI::Option* option, std::string text, std::string noValueText) {
  const std::string name = option->get_name();
  if (!noValueText.empty()) {
    refusals_[{Misuse::NoValue, name}] = std::move(noValueText);
  }
  refusals_[{Misuse::Value, name}] = std::move(text);
  return option;
}

CLI::Option* CommandLine::Required(CLI::Option* option, std::string text) {
  refusals_[{Misuse::Missing, option->get_name()}] = std::move(text);
  return option->required();
}

CLI::Option* CommandLine::RequiredArgument(CLI::Option* argument, const std::string& text) {
  return Required(Refusing(argument, text), text);
}

void CommandLine::Needs(CLI::Option* option, CLI::Option* needed, std::string text) {
  option->needs(needed);
  refusals_[{Misuse::Needs, option->get_name()}] = std::move(text);
}

void CommandLine::Excludes(CLI::Option* option, CLI::Option* other, std::string text) {
  // CLI11 names whichever of the two it checks first.
  option->excludes(other);
  refusals_[{Misuse::Excludes, other->get_name()}] = text;
  refusals_[{Misuse::Excludes, option->get_name()}] = std::move(text);
}

CLI::Option_group* CommandLine::OneOrMoreOf(std::string name, std::string text) {
  CLI::Option_group* group = app_.add_option_group(std::move(name));
  group->require_option();
  groupRefusals_.emplace_back(group, std::move(text));
  return group;
}

std::string CommandLine::RefusalOf(const CLI::ParseError& error,
                                   std::span<const std::string> arguments) const {
  const std::string message = error.what();
  if (dynamic_cast<const UsageRefusal*>(&error) != nullptr) {
    return message;
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // What follows "--" once the command takes no more arguments CLI11 hands
    // back to the program; where it keeps it, it keeps the "--" as well.
    std::vector<std::string> unexpected = app_.remaining();
    if (unexpected.empty() && app_.get_parent() != nullptr) {
      unexpected = app_.get_parent()->remaining();
    }
    std::erase(unexpected, "--");
    return Unexpected(unexpected, arguments);
  }
  // CLI11 2.1 starts each message of its own with the option's name.
  const auto nameBefore = [&message](std::string_view end) {
    return message.substr(0, message.find(end));
  };
  std::optional<std::pair<Misuse, std::string>> misuse;
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: --verbose = x": a flag given a value that is
    // neither true nor false, which the command does not take.
    constexpr std::string_view kPrefix = "Could not convert: ";
    if (message.starts_with(kPrefix)) {
      std::string given = message.substr(kPrefix.size());
      if (const auto equals = given.find(" = "); equals != std::string::npos) {
        given.replace(equals, 3, "=");
      }
      return Unexpected({given}, arguments);
    }
  } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    misuse.emplace(Misuse::Value, nameBefore(": "));
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--port: 1 required TEXT missing": the command line ended first. A
    // "--port=" there is an empty value.
    const bool emptyValue = !arguments.empty() && arguments.back().ends_with('=');
    misuse.emplace(message.ends_with(" missing") && !emptyValue ? Misuse::NoValue : Misuse::Value,
                   nameBefore(": "));
  } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // "FILE is required", or "At least 1 option from [--port,--device] is
    // required" for a group.
    const std::string required = nameBefore(" is required");
    if (const auto open = required.find('['); open != std::string::npos) {
      const std::string first =
          required.substr(open + 1, required.find_first_of(",]", open) - open - 1);
      for (const auto& [group, text] : groupRefusals_) {
        if (group->get_option_no_throw(first) != nullptr) {
          return text;
        }
      }
    }
    misuse.emplace(Misuse::Missing, required);
  } else if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    misuse.emplace(Misuse::Needs, nameBefore(" requires "));
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    misuse.emplace(Misuse::Excludes, nameBefore(" excludes "));
  }
  if (misuse) {
    if (const auto text = RefusalOf(misuse->first, misuse->second)) {
      return *text;
    }
  }
  return message;  // nothing declared for it: CLI11's own words
}

std::optional<std::string> CommandLine::RefusalOf(Misuse misuse, const std::string& name) const {
  if (const auto found = refusals_.find({misuse, name}); found != refusals_.end()) {
    return found->second;
  }
  if (misuse == Misuse::NoValue) {
    return RefusalOf(Misuse::Value, name);
  }
  return std::nullopt;
}

std::string CommandLine::Unexpected(const std::vector<std::string>& unexpected,
                                    std::span<const std::string> arguments) const {
  if (!unexpectedText_.empty()) {
    return unexpectedText_;
  }
  if (unknownOptionsApart_) {
    // After "--" an argument is no option, whatever it starts with.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    for (const std::string& argument : unexpected) {
      if (argument.size() > 1 && argument.front() == '-' &&
          std::find(arguments.begin(), optionsEnd, argument) != optionsEnd) {
        return "unknown option '" + argument + "'";
      }
    }
  }
  return "unexpected argument '" + (unexpected.empty() ? std::string() : unexpected.front()) + "'";
}

}  // namespace tavio::cli
