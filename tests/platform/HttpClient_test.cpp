/*
 * Tests the HTTP client against real loopback sockets. The fixture runs a small server on its own
 * thread: a test calls the client with url(), the server picks an answer by request target and
 * stores the request it received, and last() hands that text back for checks on what was sent. Two
 * further suites do without the server: one checks requests that must be refused before
 * connecting, the other uses a raw socket that refuses or stays silent.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <asio.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback HTTP responder with canned answers per path, one connection at
// a time on its own thread.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acceptor.open(asio::ip::tcp::v4());
    // Port 0 lets the system choose a free port, which is read back below.
    acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    // Started last: the thread uses the listening acceptor, and a client that connects before the
    // first accept waits in the backlog.
    thread = std::thread([this] { serve(); });
  }
  void TearDown() override {
    // Must be set before the connection below. The server thread sits in a blocking accept; the
    // connection wakes it, and it then sees the flag and returns so that join can finish.
    stopping = true;
    asio::ip::tcp::socket poke(io);
    asio::error_code ignored;
    poke.connect(acceptor.local_endpoint(), ignored);
    thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // Matches the target with its query, so "/hello" without the query gets the 500 at the end. A
  // client that wrongly followed "/redirect" would therefore report 500 instead of 302.
  static std::string reply(const std::string& target) {
    auto plain = [](int status, const std::string& reason, const std::string& body, const std::string& extra = "") {
      return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body;
    };
    if (target == "/hello?name=a%20b") return plain(200, "OK", "hi a b");
    if (target == "/missing") return plain(404, "Not Found", "nope");
    if (target == "/redirect") return plain(302, "Found", "", "Location: /hello\r\n");
    if (target == "/redirect-ok") return plain(302, "Found", "", "Location: /hello?name=a%20b\r\n");
    if (target == "/redirect-ftp") return plain(302, "Found", "", "Location: ftp://127.0.0.1/x\r\n");
    if (target == "/loop") return plain(302, "Found", "", "Location: /loop\r\n");
    if (target.rfind("/echo", 0) == 0) return plain(200, "OK", "echo");
    // The prefix is 7 characters long, so "/big?n=1001" leaves "1001" and gives a body of 1001
    // bytes.
    if (target.rfind("/big?n=", 0) == 0) return plain(200, "OK", std::string(std::stoul(target.substr(7)), 'b'));
    if (target == "/chunked") {
      // No length announced: the cap must hold while reading.
      std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
      // Chunk sizes are hexadecimal: 400 is 1024 bytes, so 64 chunks make 65536 bytes, far above
      // the 1000-byte cap used in the test.
      for (int i = 0; i < 64; ++i) out += "400\r\n" + std::string(1024, 'c') + "\r\n";
      return out + "0\r\n\r\n";
    }
    return plain(500, "Error", "unexpected " + target);
  }

  void serve() {
    while (!stopping) {
      asio::ip::tcp::socket socket(io);
      asio::error_code ec;
      acceptor.accept(socket, ec);
      if (ec || stopping) return;
      std::string head;
      // read_until may take in more than the head. headSize counts up to and including the blank
      // line, and head may already hold part of the body after it.
      const size_t headSize = asio::read_until(socket, asio::dynamic_buffer(head, 8192), "\r\n\r\n", ec);
      if (ec) continue;
      // The body, as long as the head says.
      const size_t length = head.find("Content-Length: ");
      if (length != std::string::npos) {
        // "Content-Length: " is 16 characters, and std::stoul stops at the line end. With a
        // 150-byte head, a length of 11 and 155 bytes already in the buffer, want is 161 and 6
        // more bytes are read.
        const size_t want = headSize + std::stoul(head.substr(length + 16));
        if (head.size() < want) asio::read(socket, asio::dynamic_buffer(head), asio::transfer_exactly(want - head.size()), ec);
      }
      {
        // Stored before the answer is written, so a test whose request has been answered finds
        // that same request in last().
        std::lock_guard lock(mutex);
        lastRequest = head;
      }
      const size_t first = head.find(' ');
      // The target lies between the first two spaces. For "GET /echo?q=1 HTTP/1.1" they are at 3
      // and 13, which gives 9 characters from position 4.
      const size_t second = head.find(' ', first + 1);
      asio::write(socket, asio::buffer(reply(head.substr(first + 1, second - first - 1))), ec);
      // Errors from here and from the write land in ec, as a client that stops at its cap may hang
      // up early. An exception leaving this thread would end the whole test program.
      socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    }
  }

  std::string last() {
    // The server thread writes the string, so it is copied out under the lock.
    std::lock_guard lock(mutex);
    return lastRequest;
  }

  // Declared before the acceptor, which is built on it and must be destroyed first.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  std::mutex mutex;
  std::string lastRequest;  // head and body as they arrived
  // Atomic because the test thread sets it while the server thread reads it.
  std::atomic<bool> stopping{false};
  int port = 0;
  std::thread thread;
};

TEST_F(HttpClientTest, LoadsBodyAndStatus) {
  auto ok = platform::HttpClient::get(url("/hello?name=a%20b"));
  EXPECT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "hi a b");

  auto missing = platform::HttpClient::get(url("/missing"));
  EXPECT_FALSE(missing.ok());
  // A 404 is a complete answer, so failure stays kNone and the body is kept; ok() is false because
  // of the status.
  EXPECT_EQ(missing.failure, platform::HttpClient::Failure::kNone);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "nope");

  // Redirects are reported, not followed.
  auto redirect = platform::HttpClient::get(url("/redirect"));
  EXPECT_FALSE(redirect.ok());
  EXPECT_EQ(redirect.status, 302);
}

TEST_F(HttpClientTest, BodiesAboveTheCapFail) {
  platform::HttpClient::Options options;
  options.maxBytes = 1000;
  auto atCap = platform::HttpClient::get(url("/big?n=1000"), options);
  EXPECT_TRUE(atCap.ok()) << atCap.error;
  EXPECT_EQ(atCap.body.size(), 1000u);

  // The first path announces 1001 bytes in its head. The second announces no length, so its size
  // shows only as the chunks arrive.
  for (const char* path : {"/big?n=1001", "/chunked"}) {
    SCOPED_TRACE(path);
    auto over = platform::HttpClient::get(url(path), options);
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.failure, platform::HttpClient::Failure::kTooLarge);
    // The part read before the cap was reached is not handed out.
    EXPECT_TRUE(over.body.empty());
  }
}

TEST_F(HttpClientTest, SendsHeadersAndBodiesAsGiven) {
  using platform::HttpClient;
  using namespace std::string_literals;
  struct Case {
    const char* what;
    HttpClient::Method method;
    std::string contentType;
    std::string body;
    std::vector<std::string> present;  // lines of the head, or the body at the end
    std::vector<std::string> absent;
  };
  // The s suffix keeps the embedded NUL, where a plain literal would end after "b=". The string is
  // 11 bytes long, which is the Content-Length the form case expects.
  const std::string binary = "a=1&b=\0\r\n\xff&"s;
  const Case cases[] = {
      {"get", HttpClient::Method::kGet, "", "",
       {"GET /echo?q=1 HTTP/1.1\r\n", "\r\nAccept: application/json\r\n", "\r\nX-Empty:\r\n", "\r\nX-Key: a+b/c==\r\n"},
       {"Accept: */*", "Content-Type", "Expect"}},
      {"form", HttpClient::Method::kPost, "application/x-www-form-urlencoded", binary,
       {"POST /echo?q=1 HTTP/1.1\r\n", "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
        "\r\nContent-Length: " + std::to_string(binary.size()) + "\r\n", "\r\n\r\n" + binary},
       {"Expect", "Accept: */*"}},
      {"untyped", HttpClient::Method::kPost, "", "x",
       {"POST /echo?q=1 HTTP/1.1\r\n", "\r\nContent-Length: 1\r\n"},
       {"Content-Type", "Expect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpClient::Request request;
    request.method = c.method;
    request.url = url("/echo?q=1");
    request.headers = {{"Accept", "application/json"}, {"X-Empty", ""}, {"X-Key", "a+b/c=="}};
    request.contentType = c.contentType;
    request.body = c.body;
    const auto result = HttpClient::perform(request, {});
    EXPECT_TRUE(result.ok()) << result.error;
    const std::string sent = last();
    // Most expected lines begin with CR LF, which ties the match to the start of a header line.
    for (const auto& line : c.present) EXPECT_NE(sent.find(line), std::string::npos) << line << " in " << sent;
    for (const auto& text : c.absent) EXPECT_EQ(sent.find(text), std::string::npos) << text << " in " << sent;
    if (!c.body.empty()) {
      EXPECT_EQ(sent.substr(sent.size() - c.body.size()), c.body);
    }
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyToHttp) {
  using platform::HttpClient;
  HttpClient::Options follow;
  follow.followRedirects = true;
  // "/loop" points at itself, so it uses up the three redirects and ends as kNetwork with the last
  // 302 as its status.
  follow.maxRedirects = 3;
  struct Case {
    const char* path;
    bool followed;
    HttpClient::Failure failure;
    long status;
  };
  const Case cases[] = {
      {"/redirect-ok", false, HttpClient::Failure::kNone, 302},
      {"/redirect-ok", true, HttpClient::Failure::kNone, 200},
      {"/redirect-ftp", false, HttpClient::Failure::kNone, 302},
      {"/redirect-ftp", true, HttpClient::Failure::kInvalidUrl, 302},
      {"/loop", true, HttpClient::Failure::kNetwork, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.followed ? " followed" : ""));
    const auto result = HttpClient::get(url(c.path), c.followed ? follow : HttpClient::Options{});
    EXPECT_EQ(result.failure, c.failure) << result.error;
    // A refused redirect keeps the status of the answer that carried it: the ftp target gives
    // kInvalidUrl together with 302.
    EXPECT_EQ(result.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(result.body, "hi a b");
    }
  }
}

TEST(HttpClientRequestTest, RefusesWhatARequestMayNotCarry) {
  using platform::HttpClient;
  struct Case {
    const char* what;
    HttpClient::Request request;
    HttpClient::Failure failure;
  };
  auto make = [](HttpClient::Method method, std::string url, std::vector<std::pair<std::string, std::string>> headers,
                 std::string contentType = "", std::string body = "") {
    HttpClient::Request r;
    r.method = method;
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
  };
  // Port 1 on loopback: nothing would answer, so a refusal must come first.
  const std::string target = "http://127.0.0.1:1/x";
  const auto get = HttpClient::Method::kGet;
  const auto post = HttpClient::Method::kPost;
  const Case cases[] = {
      {"value with CR LF", make(get, target, {{"X-A", "1\r\nX-B: 2"}}), HttpClient::Failure::kInvalidRequest},
      {"value with LF", make(get, target, {{"X-A", "1\nX"}}), HttpClient::Failure::kInvalidRequest},
      {"name with colon", make(get, target, {{"X-A:", "1"}}), HttpClient::Failure::kInvalidRequest},
      {"name with space", make(get, target, {{"X A", "1"}}), HttpClient::Failure::kInvalidRequest},
      {"empty name", make(get, target, {{"", "1"}}), HttpClient::Failure::kInvalidRequest},
      {"own content type", make(post, target, {{"content-type", "text/plain"}}), HttpClient::Failure::kInvalidRequest},
      {"own length", make(post, target, {{"Content-Length", "3"}}, "", "abc"), HttpClient::Failure::kInvalidRequest},
      {"type with CR LF", make(post, target, {}, "text/plain\r\nX-B: 2", "a"), HttpClient::Failure::kInvalidRequest},
      {"GET with a body", make(get, target, {}, "", "a=1"), HttpClient::Failure::kInvalidRequest},
      {"space in URL", make(get, "http://127.0.0.1:1/a b", {}), HttpClient::Failure::kInvalidUrl},
      {"CR LF in URL", make(get, "http://127.0.0.1:1/a\r\nX-B: 2", {}), HttpClient::Failure::kInvalidUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = HttpClient::perform(c.request, {});
    EXPECT_EQ(result.failure, c.failure) << result.error;
    // Status 0 means no answer was received.
    EXPECT_EQ(result.status, 0);
  }
}

TEST(HttpClientFailureTest, RefusedSilentAndInvalidTargetsFail) {
  // A bound port with no listener refuses; a listener that never accepts is silent.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still zero, so the system picks one, and getsockname reads it back in
  // network byte order.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string target = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

  // Bound but not yet listening, so the connection is refused. Keeping fd open holds the port for
  // the second half of the test.
  auto refused = platform::HttpClient::get(target);
  EXPECT_EQ(refused.failure, platform::HttpClient::Failure::kNetwork);
  EXPECT_FALSE(refused.error.empty());

  // Now the system completes connections into the backlog although nobody accepts them. The client
  // gets connected, hears nothing and has to give up after its 100 ms.
  ASSERT_EQ(::listen(fd, 4), 0);
  platform::HttpClient::Options options;
  options.timeout = std::chrono::milliseconds(100);
  auto silent = platform::HttpClient::get(target, options);
  ::close(fd);
  EXPECT_EQ(silent.failure, platform::HttpClient::Failure::kTimeout);
  EXPECT_FALSE(silent.ok());

  for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "127.0.0.1/x", "http//x"}) {
    SCOPED_TRACE(bad);
    auto invalid = platform::HttpClient::get(bad);
    EXPECT_EQ(invalid.failure, platform::HttpClient::Failure::kInvalidUrl);
    EXPECT_FALSE(invalid.ok());
  }
}

}  // namespace
