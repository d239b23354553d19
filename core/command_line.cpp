/*
 * Turns a program's arguments into a CommandLine in one pass from the left. Each argument is
 * sorted into positional, help, version or option; options are looked up in the caller's syntax
 * and handed at once to their take function, which stores the result in the caller's own
 * variables. What was taken before a stop therefore stays taken, even when the reading ends in
 * help or a usage error. The number readers and BadValue are there for take functions to check a
 * value and word its refusal.
 */
#include "core/command_line.h"

#include <charconv>
#include <cmath>

namespace coilfreq {

namespace {

const CommandLineOption* Named(const CommandLineSyntax& syntax, std::string_view name) {
  for (const CommandLineOption& option : syntax.options)
    if (option.name == name) return &option;
  return nullptr;
}

const CommandLineOption* Aliased(const CommandLineSyntax& syntax, char alias) {
  // An alias of 0 means none, so it is skipped rather than compared.
  for (const CommandLineOption& option : syntax.options)
    if (option.alias != 0 && option.alias == alias) return &option;
  return nullptr;
}

// The optional sign that std::from_chars does not read itself.
std::string_view WithoutPlus(std::string_view text) {
  // "+12" becomes "12". "+-4" keeps its plus, so that std::from_chars refuses it instead of
  // reading -4.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

}  // namespace

CommandLineOption FlagOption(std::string name, bool& flag) {
  // The function holds a reference, so flag must outlive the option and every copy of it.
  return {.name = std::move(name), .take = [&flag](const std::string&) {
            flag = true;
            return std::string();
          }};
}

CommandLineOption ValueOption(std::string name, std::optional<std::string>& value) {
  return {.name = std::move(name), .takes_value = true, .take = [&value](const std::string& text) {
            // Each giving overwrites the one before; an option never given leaves the optional as
            // it was.
            value = text;
            return std::string();
          }};
}

CommandLine ReadCommandLine(const std::vector<std::string>& args, const CommandLineSyntax& syntax) {
  CommandLine line;
  // Returns a copy of line, including the positionals gathered before the fault.
  auto usage = [&line](std::string what) {
    line.action = CommandLine::Action::kUsageError;
    line.error = std::move(what);
    return line;
  };
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test makes "" and "-" positionals and keeps arg[1] below within the text.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      if (!syntax.positional) {
        line.positionals.push_back(arg);
      } else if (std::string what = syntax.positional(arg); !what.empty()) {
        return usage(std::move(what));
      }
      continue;
    }
    // A second "--" is caught by the test above and is a positional.
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const bool long_form = arg[1] == '-';
    const size_t eq = long_form ? arg.find('=') : std::string::npos;
    // For "--out=d" eq is 5 and the name is 3 characters long; without '=' the huge count is cut
    // at the end of the text.
    const std::string_view name = long_form ? std::string_view(arg).substr(2, eq - 2) : std::string_view();
    if (arg == "--help" || (syntax.help_alias != 0 && arg.size() == 2 && arg[1] == syntax.help_alias)) {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    // Plain "--help" and "--version" have returned by now, so this is a form with '=', such as
    // "--help=me".
    if (long_form && (name == "help" || name == "version"))
      return usage("option '--" + std::string(name) + "' takes no value");
    const CommandLineOption* option = long_form ? Named(syntax, name) : Aliased(syntax, arg[1]);
    // One-letter options are not bundled: "-ab" is refused unless -a takes a value, which is then
    // "b".
    if (option == nullptr || (!long_form && arg.size() > 2 && !option->takes_value))
      return usage("unrecognized option '" + arg + "'");
    const std::string shown = long_form ? "--" + option->name : arg.substr(0, 2);
    std::string value;
    if (!option->takes_value) {
      if (eq != std::string::npos) return usage("option '" + shown + "' takes no value");
    } else if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (!long_form && arg.size() > 2) {
      value = arg.substr(2);
    } else if (i + 1 < args.size()) {
      // Advancing i keeps the loop from reading the value again as an argument, even when it is
      // "--help".
      value = args[++i];
    } else {
      return usage("option '" + shown + "' needs a value");
    }
    // Calling an empty std::function would throw.
    if (option->take) {
      if (std::string what = option->take(value); !what.empty()) return usage(std::move(what));
    }
  }
  return line;
}

std::vector<std::string> Arguments(int argc, const char* const* argv) {
  // With argc 0 the range would begin past its end.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string UsageErrorLines(std::string_view program, std::string_view what) {
  std::string lines;
  lines.append(program).append(": ").append(what).append("\nTry '").append(program).append(" --help'.\n");
  return lines;
}

std::string VersionLine(std::string_view program, std::string_view version) {
  std::string line;
  line.append(program).append(" ").append(version).append("\n");
  return line;
}

std::optional<long> ReadWholeNumber(std::string_view text, long low, long high) {
  text = WithoutPlus(text);
  long value = 0;
  // Reading stops at the first character that does not fit, so "4 " is caught by comparing end
  // with the end of the text.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<double> ReadFiniteNumber(std::string_view text) {
  text = WithoutPlus(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars accepts "inf" and "nan", hence the finiteness test.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string BadValue(std::string_view option, std::string_view value, std::string_view expected) {
  std::string what;
  what.append(option).append(" ").append(value).append(": expected ").append(expected);
  return what;
}

}  // namespace coilfreq
