// The program's string channels, read from its sources: every screen name
// written in the program is registered by the delegate, and the program's
// notifications are exactly those of one table, each posted and observed by
// the files the table names (the host's life-cycle and keyboard
// notifications are posted by ui/uikit like any other). A notification that
// nobody posts or nobody observes says why in the table.
//
// A screen name is written once as a literal: at its constant or at the call
// that opens it. A notification's name is a string constant, whatever it is
// called: one handed as the first argument of a subscription (addObserver, or
// a file's own `on` helper that subscribes), or as an argument of a post
// (post, postOnMain, postNotificationName..., a file's post helper); a name
// handed through a loop variable counts from the loop's list.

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

// One file, held whole in memory so the scan can make two passes over it without reading the disk
// again.
struct Source {
  // Relative to the source root and written with '/', as in the table. Paths are compared as plain
  // strings, so a different spelling of the same file counts as another file.
  std::string path;
  std::string text;
};

// A view into the source's text, which outlives its tokens.
struct Token {
  // The kind tells a literal from code with the same characters: the string "post" is kString and
  // the identifier post is kWord. A kString token's text leaves out the quotes.
  enum Kind { kWord, kString, kPunct } kind;
  std::string_view text;
};

// The cast is needed because std::isalnum is undefined for negative values, which bytes above 0x7F
// can have where char is signed. Digits count too, so a number such as 42 comes out as a word.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Words, string literals (their contents) and punctuation; comments and
// character literals dropped. Enough of C++ for names and statements.
std::vector<Token> tokens(std::string_view text) {
  // One pass with a single index. Each branch leaves i past what it consumed, so the loop always
  // moves on. Comments and quotes are tested before words and punctuation, so that names or
  // semicolons inside them are not taken for code.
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
      // Without an opening parenthesis the delimiter cannot be known, so tokenising stops here and
      // the caller gets the tokens found so far.
      if (open == std::string::npos) break;
      // The delimiter lies between the quote and the parenthesis. For R"x(a)x" it is x, so the
      // closing mark is )x" and the token's text is a. Quotes and semicolons inside the raw string
      // do not end it.
      const std::string close = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
      const auto end = text.find(close, open + 1);
      const std::size_t stop = end == std::string::npos ? n : end;
      out.push_back({Token::kString, text.substr(open + 1, stop - open - 1)});
      i = end == std::string::npos ? n : end + close.size();
    } else if (c == '"' || c == '\'') {
      // Escapes stay as written: names have none.
      const std::size_t begin = ++i;
      while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' && i + 1 < n ? 2 : 1;
      // The loop above steps two characters over a backslash, so an escaped quote does not end the
      // literal. It also stops at a newline, so an unclosed quote costs the rest of its line and
      // not the rest of the file. A character literal is consumed the same way but yields no
      // token.
      if (c == '"') out.push_back({Token::kString, text.substr(begin, std::min(i, n) - begin)});
      ++i;
    } else if (isWordChar(c)) {
      // Taking the longest run keeps identifiers whole: postOnMain is one word, which lets later
      // code compare complete names or test a prefix.
      const std::size_t begin = i;
      while (i < n && isWordChar(text[i])) ++i;
      out.push_back({Token::kWord, text.substr(begin, i - begin)});
    } else {
      // Each punctuation character is its own token, so "::" gives two ':' and "==" gives two '='.
      // Code that looks for an operator has to match it character by character.
      if (!std::isspace(static_cast<unsigned char>(c))) out.push_back({Token::kPunct, text.substr(i, 1)});
      ++i;
    }
  }
  return out;
}

// The program's own sources: the layers that make the program, not its tests
// or benchmarks.
std::vector<Source> programSources() {
  // The order in which a directory is walked is unspecified, so nothing later may depend on which
  // file comes first, apart from the file shown beside a screen name that several files write.
  std::vector<Source> sources;
  const fs::path root(QUELMO_SOURCE_DIR);
  for (const char* layer : {"platform", "engine", "ui", "app"}) {
    // Without an error_code argument the iterator throws when a layer's directory cannot be
    // opened, so a wrong root fails the test instead of giving an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const auto& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
      // generic_string gives '/' on every platform, which both the prefix test below and the
      // comparison with the table rely on.
      const std::string relative = fs::relative(path, root).generic_string();
      // The benchmarks live inside the ui layer, so the choice of layers above does not leave them
      // out. rfind with position 0 is a "starts with" test.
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
  // With position 0, rfind matches at the very start or not at all, so an include path such as
  // "ui/shell/JWMenuController.cpp" is refused here although it contains "JW" and "Controller". A
  // bare "JWMenuController.h" passes this line and fails the last test, on its '.'.
  if (s.rfind("JW", 0) != 0 && s.rfind("XP", 0) != 0) return false;
  if (s.find("Controller") == std::string_view::npos) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Sets, because the question is which files take part and not how often: ten posts from one file
// count once. Their fixed order also makes the comparison independent of the order in which files
// were scanned.
struct NotificationUse {
  std::set<std::string> observedIn;
  std::set<std::string> postedIn;
};

// Filled in two passes by scan: the first fills screenNames and constants, the second reads
// constants and fills uses. It holds its own strings, so the sources may be freed once the scan is
// done.
struct Scan {
  std::map<std::string, std::string> screenNames;  // name -> the first file that writes it
  // The identifiers are kept, not the texts assigned to them. With kA = "b" the entry is kA, and
  // that is also the name used in uses and in the table.
  std::set<std::string> constants;                 // every string constant defined
  // An entry appears once a constant is found in a post or a subscription. A constant used for
  // something else, such as a dictionary key, has none.
  std::map<std::string, NotificationUse> uses;     // every notification, where observed, where posted
};

// The kind is compared as well, so a string literal ";" does not end a statement and a literal "("
// does not open a call.
bool isPunct(const Token& t, std::string_view p) { return t.kind == Token::kPunct && t.text == p; }

// The statements of a source, roughly the tokens between semicolons.
std::vector<std::vector<Token>> statements(const std::vector<Token>& all) {
  std::vector<std::vector<Token>> out;
  std::vector<Token> current;
  for (const auto& t : all) {
    if (isPunct(t, ";")) {
      // A moved-from vector is valid but its contents are unspecified, so the clear is what
      // guarantees an empty start. Two semicolons in a row give an empty statement, which the
      // loops over statements must tolerate.
      out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(t);
    }
  }
  // Tokens after the last semicolon, such as closing braces, still form a statement, so nothing at
  // the end of a file is lost.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// The words of a call's arguments outside any nested bracket (a userInfo's
// keys sit inside braces); only the first argument when `firstOnly`.
std::vector<std::string_view> argumentWords(const std::vector<Token>& st, std::size_t open, bool firstOnly) {
  std::vector<std::string_view> words;
  int depth = 0;
  for (std::size_t j = open + 1; j < st.size(); ++j) {
    const auto& t = st[j];
    if (isPunct(t, ")") || isPunct(t, "}") || isPunct(t, "]")) {
      // A closing bracket at depth 0 is the call's own. If a lambda among the arguments contains a
      // semicolon, the statement ends before that bracket and the loop stops at the end of the
      // tokens; a name written before the lambda has been collected by then.
      if (depth == 0) break;
      --depth;
    } else if (isPunct(t, "(") || isPunct(t, "{") || isPunct(t, "[")) {
      ++depth;
    } else if (depth == 0) {
      // Reached at depth 0 alone, so a comma inside a nested call or a braced list does not end
      // the first argument. All words of that argument are kept: `ok ? kA : kB` gives ok, kA and
      // kB.
      if (firstOnly && isPunct(t, ",")) break;
      if (t.kind == Token::kWord) words.push_back(t.text);
    }
  }
  return words;
}

// The words of a range-for's braced list in the statement: `for (... : {a, b})`.
std::vector<std::string_view> loopListWords(const std::vector<Token>& st) {
  std::vector<std::string_view> words;
  for (std::size_t a = 0; a < st.size(); ++a) {
    if (st[a].kind != Token::kWord || st[a].text != "for") continue;
    std::size_t b = a;
    while (b < st.size() && !isPunct(st[b], ":")) ++b;
    // A loop over a named container has no brace after the colon and is passed over. The bounds
    // test also covers a `for` with no colon at all, where b has run to the end.
    if (b + 1 >= st.size() || !isPunct(st[b + 1], "{")) continue;
    for (std::size_t c = b + 2; c < st.size() && !isPunct(st[c], "}"); ++c)
      if (st[c].kind == Token::kWord) words.push_back(st[c].text);
  }
  return words;
}

// First pass: screen names and the string constants of one source.
void scanNames(const Source& source, Scan& into) {
  for (const auto& st : statements(tokens(source.text))) {
    // Reset for each statement and set when `constexpr` is met, so the keyword has to stand before
    // the name it defines, in the same statement.
    bool defines = false;
    for (std::size_t i = 0; i < st.size(); ++i) {
      const auto& t = st[i];
      // A literal handed straight to the registry is a request whatever it
      // looks like.
      const bool requested = t.kind == Token::kString && i >= 2 && isPunct(st[i - 1], "(") &&
                             st[i - 2].text == "instantiateViewControllerWithIdentifier";
      // The shape test finds names held in constants or tables, the request test finds names of
      // any shape, such as "PlantedScreen_nav". emplace keeps the first file when a name is
      // written again.
      if (t.kind == Token::kString && (requested || isScreenName(t.text)))
        into.screenNames.emplace(std::string(t.text), source.path);
      if (t.kind == Token::kWord && t.text == "constexpr") defines = true;
      // A constant is recognised by three neighbouring tokens: name, '=' and a string literal. A
      // new notification name has to be defined in this form, with constexpr, or the second pass
      // will not see its posts and subscriptions.
      if (defines && t.kind == Token::kWord && i + 2 < st.size() && isPunct(st[i + 1], "=") &&
          st[i + 2].kind == Token::kString)
        into.constants.insert(std::string(t.text));
    }
  }
}

// Second pass: where each constant is handed to a subscription or a post.
void scanUses(const Source& source, Scan& into) {
  const auto all = statements(tokens(source.text));
  // A file's own `on` helper subscribes when its definition does.
  bool onSubscribes = false;
  // The whole file is searched for the helper before its calls are judged, so `on` has the same
  // meaning throughout the file. In a file without such a helper, a function that happens to be
  // called `on` is ignored.
  for (const auto& st : all) {
    // The size test comes first because the three index accesses after it would otherwise read
    // past a short or empty statement.
    if (st.size() > 3 && st[0].text == "auto" && st[1].text == "on" && isPunct(st[2], "=") &&
        std::any_of(st.begin(), st.end(), [](const Token& t) { return t.text == "addObserver"; }))
      onSubscribes = true;
  }
  for (const auto& st : all) {
    for (std::size_t i = 0; i + 1 < st.size(); ++i) {
      const auto& t = st[i];
      // A word directly before '(' may be a call or a declaration. A helper's own declaration,
      // such as `postOnMain(const char* name)`, names no constant and so adds nothing below.
      if (t.kind != Token::kWord || !isPunct(st[i + 1], "(")) continue;
      const bool observes = t.text == "addObserver" || (t.text == "on" && onSubscribes);
      // A prefix test, so post, postOnMain and postNotificationName all count without being listed
      // here.
      const bool posts = t.text.rfind("post", 0) == 0;
      if (!observes && !posts) continue;
      std::vector<std::string_view> names;
      // A subscription is searched in its first argument, because a key-value observation also
      // uses addObserver but passes the observer first: `addObserver(this, kKey, ...)` yields
      // `this`, which is no constant. A post is searched in all its arguments, as a helper may
      // take the name in a later place.
      for (auto word : argumentWords(st, i + 1, observes))
        if (into.constants.count(std::string(word))) names.push_back(word);
      // The loop's list is a fallback for a call that was handed a variable. If the call names a
      // constant itself, the list is left alone, so unrelated names in it are not credited to the
      // call.
      if (names.empty()) {
        for (auto word : loopListWords(st))
          if (into.constants.count(std::string(word))) names.push_back(word);
      }
      for (auto name : names) {
        // One entry serves both directions, so a post and a subscription found in different files
        // meet under the same name.
        auto& use = into.uses[std::string(name)];
        (observes ? use.observedIn : use.postedIn).insert(source.path);
      }
    }
  }
}

// Two full loops, not one: a merged loop would miss each use scanned before the file that defines
// its constant. Results are added to `into`, so a fresh Scan is needed for an independent result.
void scan(const std::vector<Source>& sources, Scan& into) {
  for (const auto& source : sources) scanNames(source, into);
  for (const auto& source : sources) scanUses(source, into);
}

// The program's sources, read and scanned once for the suite.
const Scan& programScan() {
  // A function-local static is initialised on the first call and shared after that. If reading the
  // sources throws, it stays uninitialised and the next call tries again.
  static const Scan result = [] {
    Scan s;
    scan(programSources(), s);
    return s;
  }();
  return result;
}

// One notification of the program: the files that post it and those that
// observe it. One that nobody posts or nobody observes says why.
struct Channel {
  // The constant's identifier as the sources spell it, not the text it holds.
  const char* name;
  std::set<std::string> postedIn;
  std::set<std::string> observedIn;
  // Left out of a row it stays nullptr, which means the channel is claimed to have both a poster
  // and an observer.
  const char* oneSided = nullptr;
};

// The program's string notifications, by name.
const std::vector<Channel>& programChannels() {
  // Adding or removing a post or a subscription in a file means changing its row here. Odd
  // spellings follow the sources: correcting one here alone would give two findings, a row without
  // uses and a use without a row. A file may stand on both sides, as ui/shell/JWSettingCell.cpp
  // does for kJQNotifyGreenIncreaseChange.
  static const std::vector<Channel> table = {
      {"QBAlertViewDidDismissNotification",
       {"ui/kit/JWAlertView.cpp"},
       {},
       "posted for every alert; nothing in the program observes it"},
      {"QBAlertViewDidShowNotification",
       {"ui/kit/JWAlertView.cpp"},
       {},
       "posted for every alert; nothing in the program observes it"},
      {"QBAlertViewWillDismissNotification",
       {"ui/kit/JWAlertView.cpp"},
       {},
       "posted for every alert; nothing in the program observes it"},
      {"QBAlertViewWillShowNotification",
       {"ui/kit/JWAlertView.cpp"},
       {},
       "posted for every alert; nothing in the program observes it"},
      {"UIApplicationDidBecomeActiveNotification",
       {"ui/uikit/ApplicationLifeCycle.cpp"},
       {"engine/chart/JQTimeTableTradeController.cpp"}},
      {"UIApplicationDidEnterBackgroundNotification",
       {"ui/uikit/ApplicationLifeCycle.cpp"},
       {},
       "the host's life cycle, posted for whoever listens; the delegate is called directly"},
      {"UIApplicationWillEnterForegroundNotification",
       {"ui/uikit/ApplicationLifeCycle.cpp"},
       {},
       "the host's life cycle, posted for whoever listens; the delegate is called directly"},
      {"UIApplicationWillResignActiveNotification",
       {"ui/uikit/ApplicationLifeCycle.cpp"},
       {},
       "the host's life cycle, posted for whoever listens; the delegate is called directly"},
      {"UIKeyboardWillHideNotification", {"ui/uikit/TextField.cpp"}, {"ui/trade/JWTicketController.cpp"}},
      {"UIKeyboardWillShowNotification", {"ui/uikit/TextField.cpp"}, {"ui/trade/JWTicketController.cpp"}},
      {"kJQNotifyAccountInfoResponsed",
       {"engine/trade/JQHTradeMananger.cpp"},
       {"ui/quote/JWSymbolCell.cpp", "ui/trade/JWPositionController.cpp"}},
      {"kJQNotifyBrokerOrderDataChange",
       {"engine/quote/QuotePushDecoder.cpp"},
       {},
       "the broker queue's push, posted all the same; no screen observes it"},
      {"kJQNotifyChartData",
       {"engine/chart/JQQuoteHandlerChartData.cpp"},
       {"engine/chart/JQChartDataFetchingController.cpp"}},
      {"kJQNotifyDataStoreNotice", {"engine/core/DataFolderStores.cpp"}, {"ui/shell/JWStoreNotices.cpp"}},
      {"kJQNotifyDateHistoryResponsed",
       {"engine/trade/JQHTradeMananger.cpp", "engine/trade/JQUTradeMananger.cpp"},
       {"ui/trade/JWRecordsController.cpp"}},
      {"kJQNotifyGreenIncreaseChange",
       {"engine/core/JQOrderHandlerSettings.cpp", "ui/shell/JWSettingCell.cpp"},
       {"ui/quote/JWMiniIndexView.cpp", "ui/quote/JWThemeFollower.cpp", "ui/quote/JWWarrantUnderylingStockInfoView.cpp",
        "ui/shell/JWSettingCell.cpp", "ui/trade/JWQMiniPositionController.cpp"}},
      {"kJQNotifyNetworkInternetStatus",
       {"engine/core/JQNetConnectionManager.cpp"},
       {},
       "posted all the same; the screens follow kJQNotifyNetworkStatus"},
      {"kJQNotifyNetworkStatus", {"engine/core/JQNetConnectionManager.cpp"}, {"ui/shell/JWAppDelegate.cpp"}},
      {"kJQNotifyOrderEditResponse",
       {"engine/trade/JQHTradeMananger.cpp"},
       {"ui/shell/JWMenuController.cpp", "ui/trade/JWOrderController.cpp", "ui/trade/JWTicketForm.cpp"}},
      {"kJQNotifyOrderErrorPush",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {},
       "nothing in the program observes it; the order's own state shows the failure"},
      {"kJQNotifyOrderHistoryResponsed",
       {"engine/trade/JQHTradeMananger.cpp", "engine/trade/JQUTradeMananger.cpp"},
       {"ui/trade/JWRecordsController.cpp"}},
      {"kJQNotifyOrderInfoUpdated",
       {"engine/trade/JQHTradeMananger.cpp"},
       {"ui/shell/JWMenuController.cpp", "ui/trade/JWOrderCell.cpp"}},
      {"kJQNotifyOrderMakeRequest",
       {"ui/trade/JWOrderActions.cpp", "ui/trade/JWPositionController.cpp"},
       {"ui/shell/JWMenuController.cpp"}},
      {"kJQNotifyOrderMakeResponse",
       {"engine/trade/JQHTradeMananger.cpp", "engine/trade/JQUTradeMananger.cpp"},
       {"ui/shell/JWMenuController.cpp", "ui/trade/JWTicketForm.cpp"}},
      {"kJQNotifyOrderPasswordRequest",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {"ui/trade/JWTradePasswordPrompt.cpp"}},
      {"kJQNotifyOrderPasswordResponse",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {"engine/core/JQTradePasswordGate.cpp", "ui/trade/JWAlertViewPassword.cpp"}},
      {"kJQNotifyOrderSettingResponse",
       {"engine/trade/JQHTradeMananger.cpp"},
       {"ui/shell/JWMenuController.cpp", "ui/trade/JWOrderCell.cpp"}},
      {"kJQNotifyOrderTodayResponsed", {"engine/trade/JQHTradeMananger.cpp"}, {"ui/trade/JWOrderController.cpp"}},
      {"kJQNotifyPanelLayoutChange",
       {"engine/core/JQOrderHandlerSettings.cpp"},
       {},
       "the settings download's panel layout, posted all the same; nothing observes it"},
      {"kJQNotifyPasswordChangeResponsed",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {"ui/shell/JWMenuController.cpp"}},
      {"kJQNotifyProfitChanged", {"engine/core/JQPosition.cpp"}, {"engine/core/JQSubAccount.cpp"}},
      {"kJQNotifyQuantityFavChange",
       {"engine/core/JQOrderHandlerSettings.cpp"},
       {},
       "the settings download's preset quantities, posted all the same; the screens read them when shown"},
      {"kJQNotifyQuoteClickRefreshInfoFinish",
       {"engine/quote/JQQuoteHandler+Requests.cpp", "engine/quote/JQQuoteHandler.cpp"},
       {"ui/trade/JWTradeController.cpp"}},
      {"kJQNotifyQuoteMainlandCardUsedOverseas",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {"ui/shell/JWMenuController.cpp"}},
      {"kJQNotifyQuotePriceNotice",
       {"engine/quote/JQPriceNoticeManager.cpp"},
       {},
       "no screen of the program asks for price notices; the pushes are handled all the same"},
      {"kJQNotifyQuoteServerWillSwitch", {"engine/core/JQOrderHandlerServices.cpp"}, {"ui/shell/JWMenuController.cpp"}},
      {"kJQNotifyServerNotice",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {},
       "nothing in the program observes it; posted all the same"},
      {"kJQNotifyServiceLogoutResponsed",
       {"engine/core/JQNetConnectionManager.cpp"},
       {"ui/ipo/JWIPOData.cpp", "ui/ipo/JWIPOManager.cpp"}},
      {"kJQNotifyShortHandlerFinish", {"engine/quote/JQQuoteHandler+Lists.cpp"}, {"ui/quote/JWWarrantsTableView.cpp"}},
      {"kJQNotifyShouldCheckToUpdateStockList",
       {"engine/quote/JQQuoteHandler.cpp"},
       {"engine/root/JQTradeService.cpp"}},
      {"kJQNotifyShouldShowFreeQuoteTips",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {"ui/shell/JWMenuController.cpp"}},
      {"kJQNotifySnapshotData",
       {"engine/chart/JQQuoteHandlerChartData.cpp"},
       {"engine/chart/JQChartDataFetchingController.cpp"}},
      {"kJQNotifyStockListUpdated",
       {"engine/core/JQShortHandlerStockList.cpp"},
       {"engine/quote/JQStockMananger.cpp", "engine/trade/JQHTradeMananger.cpp", "engine/trade/JQUTradeMananger.cpp"}},
      {"kJQNotifySuspendTimeTableData",
       {"engine/chart/TimeTableFetcher.cpp"},
       {"engine/chart/JQChartDataController.cpp"}},
      {"kJQNotifyTipsCount",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {},
       "nothing in the program observes it; posted all the same"},
      {"kJQNotifyTradeHistoryResponsed",
       {"engine/trade/JQHTradeMananger.cpp", "engine/trade/JQUTradeMananger.cpp"},
       {"ui/trade/JWRecordsController.cpp"}},
      {"kJQNotifyTradeTodayResponsed", {"engine/trade/JQHTradeMananger.cpp"}, {"ui/trade/JWRecordsController.cpp"}},
      {"kJQNotifyTriggerInfoUpdated",
       {"engine/trade/JQHTradeMananger.cpp"},
       {},
       "posted all the same; the conditional-order list observes the account's triggers"},
      {"kJQNotifyTriggersResponsed",
       {"engine/trade/JQHTradeMananger.cpp"},
       {},
       "posted all the same; the conditional-order list observes the account's triggers"},
      {"kJQNotifyUserStatePullSuccessed",
       {"engine/core/JQOrderHandlerServices.cpp"},
       {},
       "nothing in the program observes it; posted all the same"},
      {"kJWNotificationThemeChanged",
       {"ui/kit/JWPhoneTheme.cpp"},
       {"ui/quote/JWSymbolCell.cpp", "ui/quote/JWSymbolTransformView.cpp"}},
      {"kNotifyChartViewTapped", {"ui/chart/JWQChartContentView.cpp"}, {"ui/quote/JWKLineController.cpp"}},
      {"kNotifyCheckOpenIDResultRespons",
       {"ui/shell/JWOpenPlatformsManager.cpp"},
       {"ui/shell/JWLoginViewController.cpp"}},
      {"kNotifyCommonSettingCellEditResponse",
       {"ui/trade/JWCommonQuantController.cpp"},
       {"ui/trade/JWCommonQuantController.cpp"}},
      {"kNotifyCommonSettingResponse",
       {"ui/trade/JWCommonQuantController.cpp"},
       {"ui/trade/JWCommonQuantSettingView.cpp"}},
      {"kNotifyEnableSubscribeUpdateFailed", {"ui/ipo/JWIPOManager.cpp"}, {"ui/ipo/JWIPOSSubscribeController.cpp"}},
      {"kNotifyEnableSubscribeUpdateSuccess", {"ui/ipo/JWIPOManager.cpp"}, {"ui/ipo/JWIPOSSubscribeController.cpp"}},
      {"kNotifyLoginResponse",
       {"ui/shell/JWAppDelegate.cpp"},
       {"ui/shell/JWLoginBindController.cpp", "ui/shell/JWLoginViewController.cpp"}},
      {"kNotifyResetChartViewRequest", {"ui/quote/JWChartLanscapeController.cpp"}, {"ui/quote/JWKLineController.cpp"}},
      {"kNotifySharedAccessTokenSuccessful",
       {"ui/shell/JWOpenPlatformsManager.cpp", "ui/shell/JWSharedBindController.cpp"},
       {"ui/shell/JWLoginViewController.cpp", "ui/shell/JWSharedController.cpp"}},
      {"kNotifySharedBindResponse",
       {"ui/shell/JWOpenPlatformsManager.cpp"},
       {},
       "posted after a binding; nothing in the program observes it"},
      {"kNotifySharedResultRespons", {"ui/shell/JWOpenPlatformsManager.cpp"}, {"ui/shell/JWSharedEditController.cpp"}},
      {"kNotifyShowSharedBindRequst",
       {"ui/shell/JWOpenPlatformsManager.cpp"},
       {"ui/shell/JWLoginViewController.cpp", "ui/shell/JWSharedController.cpp"}},
      {"kNotifySidePanelControllerChangeState",
       {"ui/shell/XPSidePanelController.cpp"},
       {"ui/quote/JWWarrantKingController.cpp", "ui/trade/JWTicketController.cpp"}},
      {"kNotifySubscribeHistoryUpdateFailed", {"ui/ipo/JWIPOManager.cpp"}, {"ui/ipo/JWIPOSHistoryController.cpp"}},
      {"kNotifySubscribeHistoryUpdateSuccess", {"ui/ipo/JWIPOManager.cpp"}, {"ui/ipo/JWIPOSHistoryController.cpp"}},
      {"kNotifySymbolsCellResponse",
       {"ui/quote/JWSymbolCell.cpp"},
       {"ui/quote/JWSymbolCell.cpp", "ui/quote/JWSymbolsController.cpp"}},
      {"kNotifySymbolsThirdColumnValueTypeChangeResponse",
       {"ui/quote/JWSymbolTransformView.cpp"},
       {"ui/quote/JWSymbolHeaderView.cpp", "ui/quote/JWSymbolsController.cpp"}},
      {"kNotifyTipsEndWithID",
       {"ui/kit/JWTipsView.cpp"},
       {"ui/quote/JWChartLanscapeController.cpp", "ui/trade/JWTradeController.cpp"}},
      {"kNotifyTradeViewAppear",
       {"ui/shell/JWMenuController.cpp"},
       {},
       "posted when the ticket's container is shown; nothing in the program observes it"},
      {"kNotifyTradeViewDisappear",
       {"ui/shell/JWMenuController.cpp"},
       {},
       "posted when the ticket's container goes; nothing in the program observes it"},
      {"kReachabilityChangedNotification", {"platform/Reachability.cpp"}, {"engine/core/JQNetConnectionManager.cpp"}},
      {"kThemeDidChangeNofication",
       {},
       {"ui/kit/ThemeViews.cpp"},
       "the themed views reload on it; nothing in the program posts it (no screen switches themes)"},
  };
  return table;
}

// Both lists empty means the sources, the registry and the table agree. Each entry is a finished
// message, ready to print.
struct Findings {
  std::vector<std::string> unregisteredScreens;
  std::vector<std::string> channels;  // every way the sources and the table differ
};

// The set is sorted, so the same files give the same text on every run and the tests can compare
// messages exactly.
std::string listed(const std::set<std::string>& files) {
  if (files.empty()) return "nobody";
  std::string text;
  for (const auto& f : files) text += (text.empty() ? "" : ", ") + f;
  return text;
}

// Compares in both directions: each row is looked up in the scan, then each scanned name in the
// table. Either half alone would miss stale rows or unlisted notifications. Screens are looked up
// in the program-wide registry, so the delegate must have been created before this is called.
Findings check(const Scan& s, const std::vector<Channel>& table) {
  Findings findings;
  for (const auto& [name, path] : s.screenNames)
    if (!uikit::ScreenRegistry::contains(name)) findings.unregisteredScreens.push_back(name + " (" + path + ")");
  std::set<std::string> inTable;
  for (const auto& c : table) {
    inTable.insert(c.name);
    const auto found = s.uses.find(c.name);
    const NotificationUse use = found == s.uses.end() ? NotificationUse{} : found->second;
    // A stale row gets this one message. Without the `continue` it would also be reported for each
    // file set that differs from the empty use.
    if (found == s.uses.end()) {
      findings.channels.push_back(std::string(c.name) + ": in the table, neither posted nor observed in the sources");
      continue;
    }
    // Set equality, so a file too many is reported just like a file too few.
    if (use.postedIn != c.postedIn)
      findings.channels.push_back(std::string(c.name) + ": posted in " + listed(use.postedIn) + ", the table says " +
                                  listed(c.postedIn));
    if (use.observedIn != c.observedIn)
      findings.channels.push_back(std::string(c.name) + ": observed in " + listed(use.observedIn) +
                                  ", the table says " + listed(c.observedIn));
    // Judged by the row's own lists, not by the scan, so the reason is checked even when both
    // lists match the sources. A row with a poster, no observer and no reason gives true against
    // false, and is reported.
    const bool oneSided = c.postedIn.empty() || c.observedIn.empty();
    if (oneSided != (c.oneSided != nullptr))
      findings.channels.push_back(std::string(c.name) + (oneSided ? ": one-sided without a word why"
                                                                  : ": posted and observed, yet called one-sided"));
  }
  // The other direction: a name posted or observed in the sources without a row. Both file lists
  // are printed, which is what a new row needs.
  for (const auto& [name, use] : s.uses) {
    if (!inTable.count(name))
      findings.channels.push_back(name + ": posted in " + listed(use.postedIn) + ", observed in " +
                                  listed(use.observedIn) + ", not in the table");
  }
  return findings;
}

// Every line starts with a newline and an indent, so the list stands apart from the message it is
// streamed after. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

// Creates the delegate before each test, so that the registry is filled by the time check asks it
// for names.
class ProgramWiringTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before the delegate is built on top of it.
    ShellTest::SetUp();
    // The delegate registers every screen of the program as it is made.
    JWAppDelegate::Services services;
    services.engine = engine_;
    // A fixed identifier keeps the set-up independent of the machine it runs on.
    services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-1"); };
    delegate_ = JWAppDelegate::create(std::move(services));
  }
};

TEST_F(ProgramWiringTest, EveryScreenNameIsRegisteredAndEveryNotificationGoesWhereTheTableSays) {
  const Scan& program = programScan();
  // With no screen names scanned, the check for unregistered screens would pass without having
  // looked at anything. Two known names rule that out, and ASSERT ends the test here if they are
  // absent.
  ASSERT_TRUE(program.screenNames.count("JWTodaySharedController") && program.screenNames.count("JWWebViewController"))
      << "the sources were not read from " << QUELMO_SOURCE_DIR;
  // One known channel is tested in both directions before the full comparison, so a scanner that
  // stops recognising posts or subscriptions shows up as such. `at` throws if the name was not
  // found at all.
  const auto& active = program.uses.at("UIApplicationDidBecomeActiveNotification");
  EXPECT_TRUE(active.observedIn.count("engine/chart/JQTimeTableTradeController.cpp"));
  EXPECT_TRUE(active.postedIn.count("ui/uikit/ApplicationLifeCycle.cpp")) << "the host posts it";

  // Both results are checked with EXPECT, so one run reports the screens and the notifications
  // together.
  const Findings findings = check(program, programChannels());
  EXPECT_TRUE(findings.unregisteredScreens.empty())
      << "opened by a name nobody registers:" << joined(findings.unregisteredScreens);
  EXPECT_TRUE(findings.channels.empty()) << "the notifications differ from their table:" << joined(findings.channels);
}

// A planted source shows each fault the check is there for: a screen name
// nobody registers, an observation nobody posts, a post nobody observes and
// a name the table does not know (with no "Notif" in it, and a misspelt
// one), each named with its file.
TEST_F(ProgramWiringTest, PlantedFaultsAreFoundInBothDirections) {
  // The first constant's text differs from its identifier, to show that findings go by the
  // identifier. kPlantedKey appears once inside nested braces and once as the second argument of
  // addObserver, two places that must not make it a notification.
  const std::vector<Source> planted = {
      {"ui/trade/Planted.cpp",
       "inline constexpr const char* kNotifyPlantedNotification = \"kNotifyPlanted\";\n"
       "inline constexpr const char* kPlantedThemeDidChangeNofication = \"kPlantedThemeDidChangeNofication\";\n"
       "inline constexpr const char* kPlantedKey = \"kPlantedKey\";\n"
       "// \"JWCommentedController\" is no request\n"
       "void open() { ScreenRegistry::instantiateViewControllerWithIdentifier(\"JWPlantedController\"); }\n"
       "void other() { ScreenRegistry::instantiateViewControllerWithIdentifier(\"PlantedScreen_nav\"); }\n"
       "void watch() { token = center.addObserver(kNotifyPlantedNotification, nullptr, cb); }\n"
       "void tell() { center.post(kPlantedThemeDidChangeNofication, nullptr, {{kPlantedKey, 1}}); }\n"
       "void look() { stock->addObserver(this, kPlantedKey, options, cb); }\n"},
  };
  Scan scanned;
  scan(planted, scanned);
  // The row wrongly claims a post in Planted.cpp, which only observes the name. Both of its lists
  // have files and it gives no reason, so the one-sided rule adds no message.
  const std::vector<Channel> table = {
      {"kNotifyPlantedNotification", {"ui/trade/Planted.cpp"}, {"ui/trade/Planted.cpp"}},
  };
  const Findings findings = check(scanned, table);
  // The second name has no "JW" prefix and is found through the request alone. The order comes
  // from the map, by name. The commented-out name is absent because comments give no tokens.
  EXPECT_EQ(findings.unregisteredScreens, (std::vector<std::string>{"JWPlantedController (ui/trade/Planted.cpp)",
                                                                    "PlantedScreen_nav (ui/trade/Planted.cpp)"}));
  // Findings from the table's rows come first, then names without a row. The observed side of the
  // first name matches its row, so just its posted side is reported.
  EXPECT_EQ(
      findings.channels,
      (std::vector<std::string>{
          "kNotifyPlantedNotification: posted in nobody, the table says ui/trade/Planted.cpp",
          "kPlantedThemeDidChangeNofication: posted in ui/trade/Planted.cpp, observed in nobody, not in the table",
      }))
      << "a userInfo key and a key-value observation are no notifications";

  // Posting it elsewhere, through a helper, and a table that says so: no
  // finding is left for it.
  const std::vector<Source> more = {
      planted[0],
      {"engine/core/PlantedPoster.cpp", "void send() { postOnMain(kNotifyPlantedNotification, nullptr, {}); }\n"},
      {"ui/kit/PlantedLoop.cpp",
       "void watch() { for (const char* name : {kPlantedThemeDidChangeNofication}) "
       "tokens.push_back(center.addObserver(name, nullptr, cb)); }\n"},
  };
  // A new Scan, since scan adds to its target and the earlier result would otherwise be mixed in.
  Scan fixed;
  scan(more, fixed);
  // The first row depends on a constant defined in one file and posted in another, the second on a
  // subscription that receives its name through a loop variable.
  const std::vector<Channel> fixedTable = {
      {"kNotifyPlantedNotification", {"engine/core/PlantedPoster.cpp"}, {"ui/trade/Planted.cpp"}},
      {"kPlantedThemeDidChangeNofication", {"ui/trade/Planted.cpp"}, {"ui/kit/PlantedLoop.cpp"}},
  };
  // Just the channels are compared here: the planted screens are still unregistered in this scan
  // and would show up in the other list.
  EXPECT_TRUE(check(fixed, fixedTable).channels.empty()) << joined(check(fixed, fixedTable).channels);

  // A one-sided channel must say why; a two-sided one must not claim to be one-sided.
  const std::vector<Channel> unexplained = {
      {"kNotifyPlantedNotification", {"engine/core/PlantedPoster.cpp"}, {"ui/trade/Planted.cpp"}, "nobody listens"},
      {"kPlantedThemeDidChangeNofication", {"ui/trade/Planted.cpp"}, {"ui/kit/PlantedLoop.cpp"}},
  };
  // The file lists still match the sources, so the surplus reason is the single difference and
  // exactly one message is expected.
  EXPECT_EQ(check(fixed, unexplained).channels,
            std::vector<std::string>{"kNotifyPlantedNotification: posted and observed, yet called one-sided"});
}

}  // namespace
}  // namespace shelltest
