#include "frame/command_line.h"

#include <getopt.h>

#include <cstdint>
#include <cstring>

#include "console/text.h"

#ifndef KALDORNS_VERSION
#define KALDORNS_VERSION "2.0.0"
#endif

namespace frame {

namespace {

bool IsKeyboardSwitch(const std::string& arg, console::Switches& switches) {
  if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return false;
  const std::string name = console::UpperText(arg.substr(1));
  if (name == "K") {
    switches.enhancedKeyboard = false;
    return true;
  }
  if (name == "NOIDLE") {
    switches.idleCall = false;
    return true;
  }
  return false;
}

// The options a "--name" (no "=") may stand for: the one of that name, or
// every one it abbreviates.
std::vector<const Option*> Matches(std::string_view name, std::span<const Option> options) {
  std::vector<const Option*> found;
  for (const Option& o : options) {
    if (name == o.name) return {&o};
    if (std::string_view(o.name).substr(0, name.size()) == name) found.push_back(&o);
  }
  return found;
}

bool OptionalValue(const Option& o) { return o.value && o.value[0] == '['; }

// The one long option "--name" (without "=") stands for, or nullptr.
const Option* LongOption(const std::string& arg, std::span<const Option> options) {
  if (arg.rfind("--", 0) != 0 || arg.find('=') != std::string::npos || arg.size() == 2) return nullptr;
  std::vector<const Option*> m = Matches(std::string_view(arg).substr(2), options);
  return m.size() == 1 ? m[0] : nullptr;
}

// A next argument that can be an optional value: not empty, and not a
// switch ("-x", or "/x" where those are switches).
bool IsValueWord(const std::string& text, bool slashSwitches) {
  return !text.empty() && text[0] != '-' && !(slashSwitches && text[0] == '/');
}

// Whether args[i] is an option whose value is the next argument, so that
// a keyboard switch there is the value and not a switch.
bool TakesNextArgument(const std::string& arg, std::span<const Option> options) {
  if (arg.rfind("--", 0) == 0) {
    const Option* o = LongOption(arg, options);
    return o && o->value && !OptionalValue(*o);
  }
  if (arg.size() < 2 || arg[0] != '-') return false;
  // A cluster of short options: the first one taking a value takes the rest
  // of the argument, or the next one when it ends the cluster.
  for (std::size_t k = 1; k < arg.size(); ++k) {
    for (const Option& o : options) {
      if (o.shortName == arg[k] && o.value) return k + 1 == arg.size();
    }
  }
  return false;
}

// Whether "-xyz" is a cluster of the short options: every letter one, up to
// the first that takes a value (the rest of the argument, or the next one).
bool ShortCluster(const std::string& arg, std::span<const Option> options) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  for (std::size_t k = 1; k < arg.size(); ++k) {
    const Option* found = nullptr;
    for (const Option& o : options)
      if (o.shortName != 0 && o.shortName == arg[k]) found = &o;
    if (!found) return false;
    if (found->value) return true;
  }
  return true;
}

std::string DescribeLongProblem(const std::string& arg, std::span<const Option> options) {
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const std::vector<const Option*> m = Matches(name, options);
  if (m.size() > 1) {
    std::string text = "option '--" + name + "' is ambiguous; it may be";
    for (std::size_t k = 0; k < m.size(); ++k) text += std::string(k ? " or" : "") + " '--" + m[k]->name + "'";
    return text;
  }
  if (m.size() == 1 && !m[0]->value && eq != std::string::npos)
    return "option '--" + std::string(m[0]->name) + "' takes no value";
  return "unrecognized option '" + arg.substr(0, eq) + "'";
}

}  // namespace

bool ParsedLine::Has(std::string_view name) const {
  for (const auto& [n, v] : options)
    if (n == name) return true;
  return false;
}

std::optional<std::string> ParsedLine::Value(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& [n, v] : options)
    if (n == name) value = v;
  return value;
}

ParsedLine ParseArguments(const std::vector<std::string>& args, std::span<const Option> options,
                          bool keyboardSwitches) {
  ParsedLine line;
  // The options and their values go to getopt_long; the operands are taken
  // out here, in their order, and so are the switches no option names.
  std::vector<std::string> kept;
  bool ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (ended) {
      line.operands.push_back(arg);
      line.operandAt.push_back(i);
      continue;
    }
    if (arg == "--") {
      ended = true;
      continue;
    }
    if (keyboardSwitches && IsKeyboardSwitch(arg, line.switches)) continue;
    // "--undo 2": an optional value written as the next argument. Any word
    // there is the value, so that "--undo x" is refused as a bad number
    // rather than taken for "--undo" and a word to ignore.
    if (const Option* o = LongOption(arg, options);
        o && OptionalValue(*o) && i + 1 < args.size() && IsValueWord(args[i + 1], keyboardSwitches)) {
      kept.push_back(arg + "=" + args[++i]);
      continue;
    }
    const bool isLong = arg.size() > 2 && arg.rfind("--", 0) == 0;
    // A word holding "@" names a parameter file, whatever it starts with.
    const bool word = !isLong && (arg.size() < 2 || arg.find('@') != std::string::npos ||
                                  (arg[0] != '-' && (arg[0] != '/' || !keyboardSwitches)));
    if (word) {
      line.operands.push_back(arg);
      line.operandAt.push_back(i);
      continue;
    }
    if (!isLong && !ShortCluster(arg, options)) {
      line.ignored.push_back("unknown switch '" + arg + "'");
      line.ignoredAt.push_back(i);
      continue;
    }
    kept.push_back(arg);
    if (TakesNextArgument(arg, options) && i + 1 < args.size()) kept.push_back(args[++i]);
  }

  // getopt_long works on a NUL-terminated argv it may reorder: copies.
  std::vector<std::string> storage;
  storage.reserve(kept.size() + 1);
  storage.push_back("program");
  for (const std::string& a : kept) storage.push_back(a);
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::string shortOptions = ":";  // ':' reports a missing value apart
  std::vector<struct option> longOptions;
  for (std::size_t k = 0; k < options.size(); ++k) {
    const Option& o = options[k];
    const int id = o.shortName ? o.shortName : 256 + static_cast<int>(k);
    longOptions.push_back({o.name,
                           !o.value           ? no_argument
                           : OptionalValue(o) ? optional_argument
                                              : required_argument,
                           nullptr, id});
    if (o.shortName) {
      shortOptions += o.shortName;
      if (o.value) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  const auto byId = [&](int id) -> const Option* {
    for (std::size_t k = 0; k < options.size(); ++k) {
      const int oid = options[k].shortName ? options[k].shortName : 256 + static_cast<int>(k);
      if (oid == id) return &options[k];
    }
    return nullptr;
  };

  const int argc = static_cast<int>(argv.size()) - 1;
  optind = 0;  // a fresh scan (glibc)
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    const std::string current = optind >= 1 && optind - 1 < argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
    if (c == '?') {
      if (optopt > 0 && optopt < 256 && current.rfind("--", 0) != 0) {
        line.error = std::string("unrecognized option '-") + static_cast<char>(optopt) + "'";
      } else {
        line.error = DescribeLongProblem(current, options);
      }
      break;
    }
    if (c == ':') {
      const Option* o = byId(optopt);
      std::string shown = o ? std::string("--") + o->name : current;
      if (o && current.rfind("--", 0) != 0 && o->shortName) shown = std::string("-") + o->shortName;
      line.error = o && o->value ? NeedsValue(shown, o->value) : "option '" + shown + "' needs a value";
      break;
    }
    if (const Option* o = byId(c)) line.options.emplace_back(o->name, optarg ? optarg : "");
  }
  optind = 0;
  if (!line.error.empty()) line.operands.clear();
  return line;
}

void IgnoreOperands(ParsedLine& line, const std::function<bool(const std::string&)>& taken) {
  std::vector<std::string> kept;
  std::vector<std::size_t> keptAt;
  for (std::size_t k = 0; k < line.operands.size(); ++k) {
    const std::size_t at = k < line.operandAt.size() ? line.operandAt[k] : SIZE_MAX;
    if (taken(line.operands[k])) {
      kept.push_back(std::move(line.operands[k]));
      keptAt.push_back(at);
      continue;
    }
    // In its place among the ignored switches.
    std::size_t to = 0;
    while (to < line.ignoredAt.size() && line.ignoredAt[to] < at) ++to;
    line.ignored.insert(line.ignored.begin() + static_cast<std::ptrdiff_t>(to), "argument '" + line.operands[k] + "'");
    line.ignoredAt.insert(line.ignoredAt.begin() + static_cast<std::ptrdiff_t>(to), at);
  }
  line.operands = std::move(kept);
  line.operandAt = std::move(keptAt);
}

void IgnoreOperandsFrom(ParsedLine& line, std::size_t keep) {
  std::size_t seen = 0;
  IgnoreOperands(line, [&](const std::string&) { return seen++ < keep; });
}

std::string IgnoredLine(std::string_view program, std::string_view what) {
  return std::string(program) + ": warning: ignoring " + console::ShownText(what);
}

namespace {
std::string Named(std::string_view option) {
  return "option '" + std::string(option.rfind("-", 0) == 0 ? "" : "--") + std::string(option) + "'";
}
}  // namespace

std::string NeedsValue(std::string_view option, std::string_view value) {
  return Named(option) + " needs a value (" + std::string(value) + ")";
}

std::string WantsWholeNumber(std::string_view option, std::uint64_t min, std::optional<std::uint64_t> max,
                             std::string_view given) {
  return Named(option) + " wants a whole number from " + std::to_string(min) +
         (max ? " to " + std::to_string(*max) : std::string(" up")) + ", not '" + std::string(given) + "'";
}

std::string WantsOneOf(std::string_view option, std::string_view choices, std::string_view given) {
  return Named(option) + " wants " + std::string(choices) + ", not '" + std::string(given) + "'";
}

std::string UsageErrorLine(std::string_view program, std::string_view error) {
  return std::string(program) + ": " + console::ShownText(error) + "; see '" + std::string(program) + " --help'";
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " " KALDORNS_VERSION
                                "\n"
                                "Copyright (C) 2026 The Kaldorns for Linux developers.\n"
                                "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace frame
