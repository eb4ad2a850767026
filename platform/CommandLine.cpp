/*
 * Collects a program's options as entries, matches arguments against them and prints the help or
 * an error. option() and flag() fill entries_; parse() then walks the arguments once from left to
 * right and runs the callback of each matched entry as it goes, so options that stand before an
 * error or --help have already taken effect. finish() prints the help for kHelp and treats any
 * other kind as an error, so the caller handles kRun first.
 */
#include "platform/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

void CommandLine::option(std::string name, std::string valueName, std::string help, std::string defaultText,
                         Accept accept) {
  // An empty value name would make parse() take the entry for a flag and call its null `set`, so
  // an option gets "VALUE" instead.
  entries_.push_back({std::move(name), valueName.empty() ? "VALUE" : std::move(valueName), std::move(help),
                      std::move(defaultText), std::move(accept), nullptr});
}

void CommandLine::flag(std::string name, std::string help, std::function<void()> set) {
  entries_.push_back({std::move(name), "", std::move(help), "", nullptr, std::move(set)});
}

void CommandLine::passSingleDashOptions(std::set<std::string> withValue) {
  passSingleDash_ = true;
  singleDashWithValue_ = std::move(withValue);
}

// The pointer leads into entries_, so a later option() or flag() can invalidate it. Of two entries
// with one name, the first wins.
const CommandLine::Entry* CommandLine::find(const std::string& name) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  return it == entries_.end() ? nullptr : &*it;
}

CommandLine::Result CommandLine::parse(int argc, char** argv) const {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args);
}

CommandLine::Result CommandLine::parse(const std::vector<std::string>& args) const {
  Result result;
  auto fail = [&](std::string message) {
    result.kind = Result::kError;
    result.message = std::move(message);
    result.rest.clear();
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.kind = Result::kHelp;
      result.rest.clear();
      return result;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const auto equals = arg.find('=');
      // For "--port=80" the equals sign is at 6, so the name is the 4 characters from position 2:
      // "port".
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const Entry* entry = find(name);
      if (entry == nullptr) return fail("unknown option --" + name);
      if (entry->valueName.empty()) {
        if (equals != std::string::npos) return fail("option --" + name + " takes no value");
        entry->set();
        continue;
      }
      // After "=" the value may be empty or start with "--". A separate argument that starts with
      // "--" is taken for the next option instead, while "-5" is accepted as a value.
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
        value = args[++i];
      } else {
        return fail("option --" + name + " needs a value (" + entry->valueName + ")");
      }
      if (!entry->accept(value)) return fail("bad value for --" + name + ": \"" + value + "\" (" + entry->valueName + ")");
      continue;
    }
    if (passSingleDash_ && arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      result.rest.push_back(arg);
      // The names in the set carry no dash. A listed option that comes last is passed on without
      // its value, for the other parser to judge.
      if (singleDashWithValue_.count(arg.substr(1)) != 0 && i + 1 < args.size()) result.rest.push_back(args[++i]);
      continue;
    }
    return fail("unexpected argument \"" + arg + "\"");
  }
  return result;
}

std::string CommandLine::help() const {
  std::string text = "usage: " + program_ + " [options]\n";
  if (!summary_.empty()) text += summary_ + "\n";
  text += "\noptions:\n";
  std::vector<std::pair<std::string, const Entry*>> rows;
  size_t width = std::string("--help").size();
  for (const auto& e : entries_) {
    std::string left = "--" + e.name + (e.valueName.empty() ? "" : " " + e.valueName);
    width = std::max(width, left.size());
    rows.emplace_back(std::move(left), &e);
  }
  auto line = [&](const std::string& left, const std::string& right) {
    // width is the longest left column, so the subtraction cannot wrap. With "--trade-port N" (14)
    // as the longest, "--help" (6) gets 10 spaces.
    text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
  };
  for (const auto& [left, e] : rows)
    line(left, e->help + (e->defaultText.empty() ? "" : " (default: " + e->defaultText + ")"));
  line("--help", "print this text and exit");
  return text;
}

int CommandLine::finish(const Result& result) const {
  if (result.kind == Result::kHelp) {
    std::fputs(help().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_.c_str(), result.message.c_str(), program_.c_str());
  return 2;
}

}  // namespace platform
