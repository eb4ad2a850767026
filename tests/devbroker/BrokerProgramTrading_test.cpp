// The devbroker program as a user runs it against a client: partial fills
// on request (--partial-fills), and one session per account (a second login
// ends the first, its quote session with it).

#include "devbroker/BrokerCommandLine.h"
#include "tests/devbroker/BrokerTradeClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using brokertest::BrokerTradeClient;
using brokertest::TradeFrame;
using testsupport::ChildProcess;
using namespace std::chrono_literals;

constexpr auto kProgramBound = std::chrono::seconds(60);

struct Ports {
  uint16_t trade = 0;
  uint16_t quote = 0;
};

// The broker on free ports with a fresh state of its own, trading around the
// clock; the ports it reports.
std::optional<Ports> startBroker(ChildProcess& broker) {
  if (!broker.started()) return std::nullopt;
  std::smatch found;
  std::string line;
  const bool listening = broker.waitForOutput(
      [&](const std::string& out, const std::string&) {
        line = out;
        return out.find('\n') != std::string::npos;
      },
      kProgramBound);
  if (!listening || !std::regex_search(line, found, std::regex(R"(trade=127\.0\.0\.1:(\d+) quote=127\.0\.0\.1:(\d+))")))
    return std::nullopt;
  return Ports{static_cast<uint16_t>(std::stoi(found[1])), static_cast<uint16_t>(std::stoi(found[2]))};
}

std::vector<std::string> brokerArguments(std::vector<std::string> extra) {
  const auto state = testsupport::freshFolder("program-trading") / "broker.db";
  std::vector<std::string> args = {QUELMO_DEVBROKER_PROGRAM, "--state", state.string(), "--fresh", "--always-open"};
  for (const char* port : {"--trade-port", "--quote-port", "--short-port", "--http-port"}) {
    args.emplace_back(port);
    args.emplace_back("0");
  }
  // Quick pushes: the partial fills follow one another without a wait.
  args.emplace_back("--push-ms");
  args.emplace_back("20");
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// What a Hong Kong order record of a 2202 push or a 2211 reply says of the
// order: its ID and filled quantity.
struct OrderState {
  uint64_t orderID = 0;
  uint64_t quantity = 0;
  uint64_t filled = 0;
};
std::optional<OrderState> readOrder(util_byteios_net& r) {
  OrderState o;
  uint8_t sell = 0, type = 0;
  std::string code, name;
  uint32_t price = 0;
  r.read_be(o.orderID).read_be(sell).read_be(type).read_str8(code).read_str8(name).read_be(price);
  r.read_be(o.quantity).read_be(o.filled);
  uint8_t enabled = 0, status = 0;
  uint64_t created = 0, unused = 0;
  uint16_t error = 0;
  r.read_be(enabled).read_be(status).read_be(created).read_be(unused).read_be(error);
  if (!r.ok()) return std::nullopt;
  return o;
}

TEST(BrokerProgramTrading, PartialFillsAreAskedForOnTheCommandLineAndListedInTheHelp) {
  devbroker::BrokerCommandLine plain;
  ASSERT_EQ(plain.parse(std::vector<std::string>{}).kind, platform::CommandLine::Result::kRun);
  EXPECT_FALSE(plain.settings().partialFills);
  devbroker::BrokerCommandLine partial;
  ASSERT_EQ(partial.parse({"--partial-fills"}).kind, platform::CommandLine::Result::kRun);
  EXPECT_TRUE(partial.settings().partialFills);

  ChildProcess help({QUELMO_DEVBROKER_PROGRAM, "--help"});
  const auto end = help.wait(kProgramBound);
  EXPECT_EQ(end.exitCode, 0);
  const auto at = end.out.find("--partial-fills");
  ASSERT_NE(at, std::string::npos) << end.out;
  EXPECT_NE(end.out.find("quarter", at), std::string::npos) << end.out;
}

// A buy of ten lots above the market: with the switch it fills in parts,
// each an execution of its own, without it in one.
TEST(BrokerProgramTrading, WithPartialFillsAnOrderOfSeveralLotsFillsInParts) {
  for (const bool partial : {true, false}) {
    SCOPED_TRACE(partial ? "--partial-fills" : "without");
    ChildProcess broker(
        brokerArguments(partial ? std::vector<std::string>{"--partial-fills"} : std::vector<std::string>{}));
    const auto ports = startBroker(broker);
    ASSERT_TRUE(ports);
    BrokerTradeClient demo;
    ASSERT_TRUE(demo.connect(ports->trade));
    ASSERT_EQ(demo.login("demo", "demo1234"), uint8_t{0});
    const auto reply = demo.request(2211, [](util_byteios_net& w) {
      w.write_be(uint8_t{0}).write_be(uint8_t{0}).write_str8("00700");
      w.write_be(uint64_t{1000}).write_be(uint32_t{500000}).write_be(uint8_t{1});
    });
    ASSERT_TRUE(reply);
    util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
    uint8_t result = 0xFF;
    uint64_t ignored = 0;
    r.read_be(result).read_be(ignored);
    ASSERT_EQ(result, 0);
    const auto placed = readOrder(r);
    ASSERT_TRUE(placed);

    // The filled quantities the order's pushes show until it is filled.
    std::vector<uint64_t> filledSeen = {placed->filled};
    while (filledSeen.back() < placed->quantity) {
      const auto push = demo.waitForPush(2202, kProgramBound);
      ASSERT_TRUE(push) << "the order never filled";
      util_byteios_net p(push->body.data(), static_cast<uint32_t>(push->body.size()));
      uint32_t count = 0;
      p.read_be(ignored).read_be(count);
      for (uint32_t i = 0; i < count; ++i) {
        const auto order = readOrder(p);
        ASSERT_TRUE(order);
        if (order->orderID == placed->orderID && order->filled != filledSeen.back())
          filledSeen.push_back(order->filled);
      }
    }
    if (partial) {
      EXPECT_LT(placed->filled, placed->quantity) << "filled whole at once";
      EXPECT_GE(filledSeen.size(), 3u) << "a partly filled order is seen only once";
    } else {
      EXPECT_EQ(placed->filled, placed->quantity) << "without the switch an order fills whole";
    }
    broker.sendSignal(SIGTERM);
    EXPECT_EQ(broker.wait(kProgramBound).exitCode, 0);
  }
}

TEST(BrokerProgramTrading, ASecondLoginEndsTheFirstSessionAndItsQuoteSession) {
  ChildProcess broker(brokerArguments({}));
  const auto ports = startBroker(broker);
  ASSERT_TRUE(ports);
  BrokerTradeClient first(BrokerTradeClient::Keys::kOwn);
  ASSERT_TRUE(first.connect(ports->trade));
  ASSERT_EQ(first.login("demo", "demo1234"), uint8_t{0});
  auto quoteLogin = [&](BrokerTradeClient& quote, const BrokerTradeClient& trade) -> std::optional<TradeFrame> {
    if (!quote.connect(ports->quote)) return std::nullopt;
    const uint64_t user = trade.userID(), session = trade.sessionID();
    return quote.exchange(
        6001, [&](util_byteios_net& w) { w.write_be(user).write_be(session).write_be(uint32_t{0}).write_be(user); });
  };
  BrokerTradeClient firstQuote(BrokerTradeClient::Keys::kOwn);
  firstQuote.useSessionOf(first);
  const auto quoteReply = quoteLogin(firstQuote, first);
  ASSERT_TRUE(quoteReply && !quoteReply->body.empty());
  ASSERT_EQ(quoteReply->body[0], 0);

  BrokerTradeClient second(BrokerTradeClient::Keys::kOwn);
  ASSERT_TRUE(second.connect(ports->trade));
  ASSERT_EQ(second.login("demo", "demo1234"), uint8_t{0});
  const auto push = first.waitForPush(1005, kProgramBound);
  ASSERT_TRUE(push);
  ASSERT_GE(push->body.size(), 2u);
  EXPECT_EQ(push->body[0], 0);
  EXPECT_EQ(push->body[1], 0) << "not the logged-in-elsewhere push";

  // The ended session's quote side is refused from now on, though its login
  // decrypts (under the key of the newest trade session, which a new quote
  // connection is given).
  BrokerTradeClient retry(BrokerTradeClient::Keys::kOwn);
  retry.useSessionOf(first);
  retry.setTradeSessionKey(second.tradeSessionKey());
  const auto refused = quoteLogin(retry, first);
  ASSERT_TRUE(refused && !refused->body.empty());
  EXPECT_EQ(refused->body[0], 0xFF) << "the ended session logs in to quotes again";
  // The second session's own quote login goes through.
  BrokerTradeClient secondQuote(BrokerTradeClient::Keys::kOwn);
  secondQuote.useSessionOf(second);
  const auto accepted = quoteLogin(secondQuote, second);
  ASSERT_TRUE(accepted && !accepted->body.empty());
  EXPECT_EQ(accepted->body[0], 0);

  broker.sendSignal(SIGTERM);
  EXPECT_EQ(broker.wait(kProgramBound).exitCode, 0);
}

}  // namespace
