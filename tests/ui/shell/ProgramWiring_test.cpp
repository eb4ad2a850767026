// The program's string channels, read from its sources: every screen name
// written in the program is registered by the delegate, and every notification
// the program observes is posted somewhere in it (the host's life-cycle and
// keyboard notifications are posted by ui/uikit, so they count as posted).
//
// A screen name is written once as a literal: at its constant or at the call
// that opens it. A notification's name is a constant; a statement that names
// it counts as an observation when it subscribes (addObserver, or the menu's
// `on` helper) and as a post when it posts (post, postNotificationName...).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/uikit/ScreenRegistry.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

struct Source {
  std::string path;
  std::string text;
};

// A view into the source's text, which outlives its tokens.
struct Token {
  enum Kind { kWord, kString, kPunct } kind;
  std::string_view text;
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Words, string literals (their contents) and punctuation; comments and
// character literals dropped. Enough of C++ for names and statements.
std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const auto close = text.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"') {
      // A raw string: R"delim( ... )delim".
      const auto open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
      const auto end = text.find(close, open + 1);
      const std::size_t stop = end == std::string::npos ? n : end;
      out.push_back({Token::kString, text.substr(open + 1, stop - open - 1)});
      i = end == std::string::npos ? n : end + close.size();
    } else if (c == '"' || c == '\'') {
      // Escapes stay as written: names have none.
      const std::size_t begin = ++i;
      while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' && i + 1 < n ? 2 : 1;
      if (c == '"') out.push_back({Token::kString, text.substr(begin, std::min(i, n) - begin)});
      ++i;
    } else if (isWordChar(c)) {
      const std::size_t begin = i;
      while (i < n && isWordChar(text[i])) ++i;
      out.push_back({Token::kWord, text.substr(begin, i - begin)});
    } else {
      if (!std::isspace(static_cast<unsigned char>(c))) out.push_back({Token::kPunct, text.substr(i, 1)});
      ++i;
    }
  }
  return out;
}

// The program's own sources: the layers that make the program, not its tests
// or benchmarks.
std::vector<Source> programSources() {
  std::vector<Source> sources;
  const fs::path root(QUELMO_SOURCE_DIR);
  for (const char* layer : {"platform", "engine", "ui", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const auto& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
      const std::string relative = fs::relative(path, root).generic_string();
      if (relative.rfind("ui/bench/", 0) == 0) continue;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      sources.push_back({relative, text.str()});
    }
  }
  return sources;
}

// A screen's name: "JW" or "XP", then letters, digits or '_', with
// "Controller" in it ("JWHistoryController_nav", "JWOrderControllerInRecords").
bool isScreenName(std::string_view s) {
  if (s.rfind("JW", 0) != 0 && s.rfind("XP", 0) != 0) return false;
  if (s.find("Controller") == std::string_view::npos) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

struct NotificationUse {
  std::set<std::string> observedIn;
  std::set<std::string> postedIn;
};

struct Scan {
  std::map<std::string, std::string> screenNames;  // name -> the first file that writes it
  std::set<std::string> notifications;             // constants whose names say Notif
  std::map<std::string, NotificationUse> uses;     // every Notif word, where observed, where posted
};

// A statement, roughly the tokens between semicolons (a range-for over names
// and the subscription in its body stay one statement), observes when it
// subscribes (addObserver, or the menu's `on` helper) and posts when it calls
// post or a post... helper.
void scan(const Source& source, Scan& into) {
  const auto all = tokens(source.text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t stop = start;
    while (stop < all.size() && !(all[stop].kind == Token::kPunct && all[stop].text == ";")) ++stop;
    bool observes = false, posts = false, defines = false;
    for (std::size_t i = start; i < stop; ++i) {
      const auto& t = all[i];
      // A literal handed straight to the registry is a request whatever it
      // looks like.
      const bool requested = t.kind == Token::kString && i >= 2 && all[i - 1].text == "(" &&
                             all[i - 2].text == "instantiateViewControllerWithIdentifier";
      if (t.kind == Token::kString && (requested || isScreenName(t.text)))
        into.screenNames.emplace(std::string(t.text), source.path);
      if (t.kind != Token::kWord) continue;
      const bool called = i + 1 < stop && all[i + 1].kind == Token::kPunct && all[i + 1].text == "(";
      if (called && (t.text == "addObserver" || t.text == "on")) observes = true;
      if (called && t.text.rfind("post", 0) == 0) posts = true;
      if (t.text == "constexpr") defines = true;
    }
    for (std::size_t i = start; i < stop; ++i) {
      const auto& t = all[i];
      if (t.kind != Token::kWord || t.text.find("Notif") == std::string_view::npos) continue;
      const bool defined = defines && i + 2 < stop && all[i + 1].text == "=" && all[i + 2].kind == Token::kString;
      if (defined) {
        into.notifications.insert(std::string(t.text));
        continue;
      }
      auto& use = into.uses[std::string(t.text)];
      if (observes) use.observedIn.insert(source.path);
      if (posts) use.postedIn.insert(source.path);
    }
    start = stop + 1;
  }
}

// The program's sources, read and scanned once for the suite.
const Scan& programScan() {
  static const Scan result = [] {
    Scan s;
    for (const auto& source : programSources()) scan(source, s);
    return s;
  }();
  return result;
}

struct Findings {
  std::vector<std::string> unregisteredScreens;
  std::vector<std::string> observedButNeverPosted;
};

// Observed, and posted by nobody in the program: the platform never sends
// these on the desktop, and the observers stay for the phone's sake.
const std::set<std::string> kPostedByNobody = {};

Findings check(const Scan& s) {
  Findings findings;
  for (const auto& [name, path] : s.screenNames)
    if (!uikit::ScreenRegistry::contains(name)) findings.unregisteredScreens.push_back(name + " (" + path + ")");
  for (const auto& name : s.notifications) {
    const auto use = s.uses.find(name);
    if (use == s.uses.end() || use->second.observedIn.empty() || !use->second.postedIn.empty()) continue;
    if (!kPostedByNobody.count(name))
      findings.observedButNeverPosted.push_back(name + " (" + *use->second.observedIn.begin() + ")");
  }
  return findings;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

class ProgramWiringTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The delegate registers every screen of the program as it is made.
    JWAppDelegate::Services services;
    services.engine = engine_;
    services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-1"); };
    delegate_ = JWAppDelegate::create(std::move(services));
  }
};

TEST_F(ProgramWiringTest, EveryScreenNameIsRegisteredAndEveryObservedNotificationIsPosted) {
  const Scan& program = programScan();
  ASSERT_TRUE(program.screenNames.count("JWTodaySharedController") && program.screenNames.count("JWWebViewController"))
      << "the sources were not read from " << QUELMO_SOURCE_DIR;
  const auto& active = program.uses.at("UIApplicationDidBecomeActiveNotification");
  EXPECT_TRUE(active.observedIn.count("engine/chart/JQTimeTableTradeController.cpp"));
  EXPECT_TRUE(active.postedIn.count("ui/uikit/ApplicationLifeCycle.cpp")) << "the host posts it";

  const Findings findings = check(program);
  EXPECT_TRUE(findings.unregisteredScreens.empty())
      << "opened by a name nobody registers:" << joined(findings.unregisteredScreens);
  EXPECT_TRUE(findings.observedButNeverPosted.empty())
      << "observed, posted by nobody:" << joined(findings.observedButNeverPosted);
  for (const auto& name : kPostedByNobody) {
    ASSERT_TRUE(program.notifications.count(name)) << name << " is no longer a notification of the program";
    EXPECT_FALSE(program.uses.at(name).observedIn.empty()) << name << " is no longer observed: drop it from the list";
    EXPECT_TRUE(program.uses.at(name).postedIn.empty()) << name << " is posted now: drop it from the list";
  }
}

TEST_F(ProgramWiringTest, APlantedScreenNameAndAnUnpostedObservationAreFound) {
  // A screen that opens a name nobody registers, and a part that observes a
  // name nobody posts (the fault the trading-time tables had).
  Scan planted;
  scan({"ui/trade/Planted.cpp",
        "inline constexpr const char* kNotifyPlantedNotification = \"kNotifyPlanted\";\n"
        "// \"JWCommentedController\" is no request\n"
        "void open() { ScreenRegistry::instantiateViewControllerWithIdentifier(\"JWPlantedController\"); }\n"
        "void other() { ScreenRegistry::instantiateViewControllerWithIdentifier(\"PlantedScreen_nav\"); }\n"
        "void watch() { token = center.addObserver(kNotifyPlantedNotification, nullptr, cb); }\n"},
       planted);
  const Findings findings = check(planted);
  EXPECT_EQ(findings.unregisteredScreens, (std::vector<std::string>{"JWPlantedController (ui/trade/Planted.cpp)",
                                                                    "PlantedScreen_nav (ui/trade/Planted.cpp)"}));
  EXPECT_EQ(findings.observedButNeverPosted,
            std::vector<std::string>{"kNotifyPlantedNotification (ui/trade/Planted.cpp)"});

  // Posting it anywhere, through a helper too, clears the finding.
  scan({"engine/core/PlantedPoster.cpp", "void send() { postOnMain(kNotifyPlantedNotification, nullptr, {}); }\n"},
       planted);
  EXPECT_TRUE(check(planted).observedButNeverPosted.empty());
}

}  // namespace
}  // namespace shelltest
