#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <asio.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// A loopback HTTP responder with canned answers per path, one connection at
// a time on its own thread.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acceptor.open(asio::ip::tcp::v4());
    acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    thread = std::thread([this] { serve(); });
  }
  void TearDown() override {
    stopping = true;
    asio::ip::tcp::socket poke(io);
    asio::error_code ignored;
    poke.connect(acceptor.local_endpoint(), ignored);
    thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  static std::string reply(const std::string& target) {
    auto plain = [](int status, const std::string& reason, const std::string& body, const std::string& extra = "") {
      return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body;
    };
    if (target == "/hello?name=a%20b") return plain(200, "OK", "hi a b");
    if (target == "/missing") return plain(404, "Not Found", "nope");
    if (target == "/redirect") return plain(302, "Found", "", "Location: /hello\r\n");
    if (target.rfind("/big?n=", 0) == 0) return plain(200, "OK", std::string(std::stoul(target.substr(7)), 'b'));
    if (target == "/chunked") {
      // No length announced: the cap must hold while reading.
      std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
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
      asio::read_until(socket, asio::dynamic_buffer(head, 8192), "\r\n\r\n", ec);
      if (ec) continue;
      const size_t first = head.find(' ');
      const size_t second = head.find(' ', first + 1);
      asio::write(socket, asio::buffer(reply(head.substr(first + 1, second - first - 1))), ec);
      socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    }
  }

  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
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

  for (const char* path : {"/big?n=1001", "/chunked"}) {
    SCOPED_TRACE(path);
    auto over = platform::HttpClient::get(url(path), options);
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.failure, platform::HttpClient::Failure::kTooLarge);
    EXPECT_TRUE(over.body.empty());
  }
}

TEST(HttpClientFailureTest, RefusedSilentAndInvalidTargetsFail) {
  // A bound port with no listener refuses; a listener that never accepts is silent.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string target = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

  auto refused = platform::HttpClient::get(target);
  EXPECT_EQ(refused.failure, platform::HttpClient::Failure::kNetwork);
  EXPECT_FALSE(refused.error.empty());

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
