// The road of a live price: decoding and applying push frames, the latency
// from the socket to an observer on the main loop, and the cost of observers
// coming and going.

#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/QuotePushDecoder.h"
#include "engine/wire/clt_pack_head.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

namespace {

using namespace std::chrono_literals;

constexpr int kStocks = 50;
// Must equal the number of entries in `cells` in fullFrame, because it is written as each stock's
// cell count ahead of them. With 50 stocks a frame carries 300 cells.
constexpr int kCellsPerStock = 6;

// A cell is its u64 type, a u32 content length and then the content, so an 8-byte summary takes 20
// bytes.
void writeCell(util_byteios_net& w, uint64_t type, const std::vector<uint8_t>& content) {
  w.write_be(type).write_be(static_cast<uint32_t>(content.size())).write(content.data(), static_cast<uint32_t>(content.size()));
}

// Copies only up to the write position, so spare capacity of a growable writer never reaches the
// frame.
std::vector<uint8_t> bytes(util_byteios_net& w) { return {w.data(), w.data() + w.write_position()}; }

// A frame of 50 stocks, each with a summary, a snapshot, a 10-level book,
// three ticks, a minute item and extremes.
std::vector<uint8_t> fullFrame(uint32_t price) {
  auto summary = util_byteios_net::growable(8);
  summary.write_be(uint32_t{350000}).write_be(price);
  auto simple = util_byteios_net::growable(96);
  for (int i = 0; i < 24; ++i) simple.write_be(uint32_t{price + i});
  auto book = util_byteios_net::growable(512);
  book.write_be(uint8_t{2});
  for (uint8_t side : {uint8_t{1}, uint8_t{2}}) {
    // Each side is its number, a level count and ten levels of 14 bytes (price, u64, u16), which
    // makes 142 bytes. Two sides and the leading count give 285. The count of 10 must match the
    // loop below.
    book.write_be(side).write_be(uint8_t{10});
    for (uint32_t l = 0; l < 10; ++l) book.write_be(price + l).write_be(uint64_t{1000 * l}).write_be(uint16_t(l));
  }
  auto ticks = util_byteios_net::growable(128);
  // The u16 is the number of ticks that follow and must match the loop: 6 bytes here plus three
  // ticks of 22 bytes make 72.
  ticks.write_be(uint32_t{0}).write_be(uint16_t{3});
  for (uint64_t k = 0; k < 3; ++k)
    ticks.write_be(k).write_be(uint32_t{100}).write_be(price).write_be(uint32_t{500}).write_be(uint8_t{0}).write_be(uint8_t{1});
  auto minute = util_byteios_net::growable(64);
  minute.write_be(uint16_t{1}).write_be(uint8_t{2}).write_be(uint32_t{600}).write_be(price);
  for (int i = 0; i < 4; ++i) minute.write_be(uint64_t{12345});
  auto extremum = util_byteios_net::growable(16);
  for (int i = 0; i < 4; ++i) extremum.write_be(price);

  const auto cells = std::vector<std::pair<uint64_t, std::vector<uint8_t>>>{
      {0x1, bytes(summary)}, {0x8, bytes(simple)}, {0x20, bytes(book)},
      {0x80, bytes(ticks)},  {0x100, bytes(minute)}, {0x8000000, bytes(extremum)}};
  auto w = util_byteios_net::growable(1u << 20);
  // The contents add up to 520 bytes per stock. Six 12-byte cell headers and the 10-byte stock
  // header bring that to 602, so 50 stocks and this count make a frame of 30,102 bytes.
  w.write_be(uint16_t{kStocks});
  for (uint64_t id = 1; id <= kStocks; ++id) {
    w.write_be(id).write_be(uint16_t{kCellsPerStock});
    for (const auto& [type, content] : cells) writeCell(w, type, content);
  }
  return bytes(w);
}

// The IDs run from 1 to kStocks as in fullFrame, so the lookup of the benchmark finds a stock for
// each one in the frame.
std::map<uint64_t, std::shared_ptr<JQStock>> makeStocks() {
  std::map<uint64_t, std::shared_ptr<JQStock>> stocks;
  for (uint64_t id = 1; id <= kStocks; ++id) {
    auto s = std::make_shared<JQSubscribeStock>();
    s->setID(id);
    s->setCode("00700");
    s->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
    stocks[id] = s;
  }
  return stocks;
}

void BM_DecodeAndApplyFrame(benchmark::State& state) {
  platform::log::setDefaultLevel(1);
  auto stocks = makeStocks();
  const auto frame = fullFrame(352400);
  const QuotePushDecoder::StockLookup lookup = [&stocks](uint64_t id) -> std::shared_ptr<JQStock> {
    auto it = stocks.find(id);
    return it == stocks.end() ? nullptr : it->second;
  };
  for (auto _ : state) {
    // Reading moves the reader's position, so each round wraps the same unchanged frame in a new
    // one that starts at the front.
    util_byteios_net reader(frame.data(), static_cast<uint32_t>(frame.size()));
    auto result = QuotePushDecoder::decode(reader, lookup, nullptr, nullptr);
    QuotePushDecoder::apply(result.changes);
    QuotePushDecoder::recycle(std::move(result.changes));  // as the quote handler does
    benchmark::DoNotOptimize(result.cells);
    // Each frame brings three ticks per stock. They are dropped with the clock stopped, so that
    // later rounds work on the same amount of data as the first.
    state.PauseTiming();
    for (auto& [id, s] : stocks) s->setTickers(std::nullopt);  // no growing tick lists
    state.ResumeTiming();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // One iteration counts as 50 * 6 = 300 cells; kIsRate divides the total by the elapsed time.
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kStocks * kCellsPerStock,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndApplyFrame);

// A bare loopback server that sends one 6202 frame per request of the
// benchmark loop; the client handler decodes it on its queue and the main
// loop applies it to the observed stock.
void BM_SocketToObserverLatency(benchmark::State& state) {
  platform::log::setDefaultLevel(1);
  auto main = platform::PumpedMainQueue::create();
  // Installed before the handler exists, so that work it sends to the main queue lands in the loop
  // pumped here. The previous queue is put back at the end.
  auto previous = platform::setMainQueue(main);
  asio::io_context io;
  // Port 0 lets the system pick a free port, which setPort reads back below, so no fixed port has
  // to be free.
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  asio::ip::tcp::socket peer(io);
  // accept blocks, so it waits on its own thread while this one starts the connection. The join
  // after connect() ensures that `peer` is open before the loop writes to it.
  std::thread accepting([&] { acceptor.accept(peer); });

  auto handler = JQQuoteHandler::create(platform::SerialQueue::create("cn.quelmo.quote"),
                                        JQAppData::create(DataFolderStores::create()));
  handler->setShouldLogConnectionStatus(false);
  handler->setServer("127.0.0.1");
  handler->setPort(acceptor.local_endpoint().port());
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(1);
  stock->setSubscribeType(0xC1807);
  handler->subscribeStocks({stock}, true);  // puts it in the subscribed-stock table
  handler->connect();
  accepting.join();

  // Holds the last price the observer saw, and its address also identifies the observer when it is
  // removed. It is destroyed before `stock`, so the observer has to be removed before the function
  // ends.
  std::atomic<uint32_t> seen{0};
  stock->addObserver(&seen, "price", platform::ObservingOptions::None,
                     [&](const platform::ObservedChange&) { seen.store(stock->price()); });
  uint32_t price = 1000;
  for (auto _ : state) {
    // A new price each round, the first being 1001, means that the wait below cannot be satisfied
    // by an earlier frame.
    ++price;
    auto body = util_byteios_net::growable(64);
    // One stock with ID 1 and one cell of type 1 and length 8. The second of its two u32 values is
    // the price, as in fullFrame's summary, and the body is 32 bytes long.
    body.write_be(uint16_t{1}).write_be(uint64_t{1}).write_be(uint16_t{1});
    body.write_be(uint64_t{1}).write_be(uint32_t{8}).write_be(uint32_t{900}).write_be(price);
    clt_pack_head head;
    head.command = 6202;
    // The length has to be set before write_to lays the head out in the frame; the body is then
    // appended behind it.
    head.body_length = body.write_position();
    std::vector<uint8_t> frame(clt_pack_head::kSize);
    head.write_to(frame.data());
    frame.insert(frame.end(), body.data(), body.data() + body.write_position());
    asio::write(peer, asio::buffer(frame));
    // Only one frame is under way at a time, so a round measures a single trip and not a queue of
    // them. The limit keeps a lost frame from hanging the run.
    main->runUntil([&] { return seen.load() == price; }, 10s);
  }
  stock->removeObserver(&seen, "price");
  handler->disconnect();
  // Runs what is still queued for main while the locals it may refer to are alive, and before the
  // previous queue returns.
  main->runUntilIdle();
  platform::setMainQueue(previous);
}
BENCHMARK(BM_SocketToObserverLatency)->UseRealTime();

// An observer subscribing and withdrawing one stock, as screens do when
// they appear and disappear.
void BM_ObserverChurn(benchmark::State& state) {
  platform::log::setDefaultLevel(1);
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto handler = JQQuoteHandler::create(platform::SerialQueue::create("cn.quelmo.quote"),
                                        JQAppData::create(DataFolderStores::create()));
  auto stock = std::make_shared<JQSubscribeStock>(handler);
  stock->setID(7);
  // Only its address matters, as the observer's identity; the value is not read.
  int observer = 0;
  for (auto _ : state) {
    stock->addObserver(&observer, "price", platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
    stock->addObserver(&observer, "spriteData.buyArray", platform::ObservingOptions::None,
                       [](const platform::ObservedChange&) {});
    stock->removeObserver(&observer, "price");
    stock->removeObserver(&observer, "spriteData.buyArray");
  }
  // The loop never pumps main, so whatever the churn posted there runs here, outside the measured
  // time.
  main->runUntilIdle();
  platform::setMainQueue(previous);
}
BENCHMARK(BM_ObserverChurn);

}  // namespace
