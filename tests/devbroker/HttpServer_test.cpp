/*
 * Runs a devbroker::HttpServer on loopback and checks both ends of each exchange: the reply a
 * client gets, and the request the server kept for received(). Most requests go through
 * HttpClient; bytes that a well-behaved client would not send go through rawExchange() on a plain
 * socket. Handlers are registered on the server, and echo() returns the request line so that the
 * reply itself shows what arrived. Tests that need a server build their own, so recorded requests
 * do not carry over between tests. Query parsing is also checked by itself.
 */
#include "devbroker/HttpServer.h"

#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using devbroker::HttpPairs;
using devbroker::HttpPart;
using devbroker::HttpReply;
using devbroker::HttpRequest;
using devbroker::HttpServer;
using platform::HttpClient;

// Sends `bytes` as they are and reads the answer until the server closes
// (it closes after every exchange).
std::string rawExchange(uint16_t port, const std::string& bytes) {
  // A failed socket or connect ends in an empty string. That matches no expected status line, so
  // callers need no error check of their own.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  // Ten seconds for each recv: if the server never closes, the read loop ends with what has
  // arrived instead of hanging the run.
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    size_t sent = 0;
    // send may take only part of the bytes, so the loop goes on from `sent`. A server that refuses
    // early may close while bytes are still going out; the loop then stops, but the answer is
    // still read below. MSG_NOSIGNAL turns a write to a closed connection into an error return
    // instead of a SIGPIPE that would end the test process.
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

// The layout of a multipart upload: each part behind "--" and the boundary,
// its headers, a blank line, the bytes and CR LF; then "--", the boundary
// and "--", with or without a CR LF after it.
std::string multipartBody(const std::string& boundary, const std::vector<HttpPart>& parts, bool finalLineEnd) {
  std::string body;
  for (const auto& part : parts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
    // Empty fields leave their header text out altogether, so a plain text part carries only its
    // name and must come back with an empty file name and type.
    if (!part.fileName.empty()) body += "; filename=\"" + part.fileName + "\"";
    body += "\r\n";
    if (!part.contentType.empty()) body += "Content-Type: " + part.contentType + "\r\n";
    // The first CR LF ends the headers; the last belongs to the next delimiter and not to the
    // content. Empty content therefore still gives a blank line followed by CR LF.
    body += "\r\n" + part.content + "\r\n";
  }
  body += "--" + boundary + "--";
  if (finalLineEnd) body += "\r\n";
  return body;
}

// Bytes of every value, with runs that look like the parts' framing.
std::string pictureBytes(size_t size) {
  std::string bytes;
  // The fixed seed gives the same bytes on every run, and unsigned arithmetic wraps without
  // trouble. The top byte is used because the low bits of such a generator repeat after short
  // periods.
  uint32_t state = 12345;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
    // Neither run is a delimiter: the first has a NUL where the boundary's last letter belongs,
    // the second has the full boundary but no line break before it. The s suffix keeps what
    // follows the NUL. Each run adds 43 bytes after the size check, so asking for 300,000 gives
    // 300,043.
    if (bytes.size() % 50'000 == 0) bytes += "\r\n--0xKhTmLbOuNdAr\0\r\n\r\nx--0xKhTmLbOuNdArY--"s;
  }
  return bytes;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.handle("GET", "/mobile/get-notice", echo);
    server.handle("POST", "/mobile/post-share", echo);
    server.handle("POST", "/mobile/buy-new-stock", echo);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use url() and
    // port() without checking that the server is up.
    ASSERT_TRUE(server.start());
  }

  static HttpReply echo(const HttpRequest& request) { return {200, "text/plain", request.method + " " + request.target}; }

  // Returns a copy of the newest request. With nothing recorded it gives a blank one, so the
  // comparisons fail instead of back() being called on an empty list.
  HttpRequest lastReceived() const {
    const auto seen = server.received();
    return seen.empty() ? HttpRequest{} : seen.back();
  }

  HttpServer server;
};

TEST(HttpQueryTest, PairsDecodeInTheOrderSent) {
  struct Case {
    const char* query;
    // nullopt means the query was refused, which differs from an empty query: that one parses to
    // an empty list.
    std::optional<HttpPairs> pairs;
  };
  // Splitting comes before decoding: in B%26X%3D1+Z.us the escaped & and = stay inside the value,
  // and + turns into a space. Empty pieces vanish, so z=1&&a=2&z=3& gives three pairs, with both z
  // entries in place. A bad escape in a name or a value refuses the whole query.
  const Case cases[] = {
      {"symbol=00700.hk&page=1&n=500", HttpPairs{{"symbol", "00700.hk"}, {"page", "1"}, {"n", "500"}}},
      {"symbol=B%26X%3D1+Z.us&flag", HttpPairs{{"symbol", "B&X=1 Z.us"}, {"flag", ""}}},
      {"z=1&&a=2&z=3&", HttpPairs{{"z", "1"}, {"a", "2"}, {"z", "3"}}},
      {"name=%E8%85%BE%e8%ae%af", HttpPairs{{"name", "腾讯"}}},
      {"", HttpPairs{}},
      {"a=%4", std::nullopt},
      {"a=%zz", std::nullopt},
      {"%=1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(devbroker::parseQuery(c.query), c.pairs);
  }
}

TEST_F(HttpServerTest, RawQueryArrivesInItsOriginalOrder) {
  // Unescaped session key and escaped name, as a subscription sends them.
  const std::string target =
      "/mobile/get-notice?user_id=42&web_session_key=ab+c/d==&timeline=0&stock_name=%E8%85%BE%E8%AE%AF&page=0&num=0&";
  const auto result = HttpClient::get(server.url(target));
  ASSERT_TRUE(result.ok()) << result.error;
  // The echoed target shows that neither client nor server rewrote the +, the slash, the escapes
  // or the trailing &.
  EXPECT_EQ(result.body, "GET " + target);

  const auto seen = lastReceived();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, target);
  EXPECT_EQ(seen.path, "/mobile/get-notice");
  EXPECT_EQ(seen.rawQuery, target.substr(target.find('?') + 1));
  // A pair splits at its first =, so the key keeps its closing ==, while its unescaped + decodes
  // to a space. The trailing & adds no empty pair, though rawQuery still has it.
  const HttpPairs expected = {{"user_id", "42"},  {"web_session_key", "ab c/d=="}, {"timeline", "0"},
                              {"stock_name", "腾讯"}, {"page", "0"},                {"num", "0"}};
  EXPECT_EQ(seen.queryPairs, expected);
  ASSERT_NE(seen.param("stock_name"), nullptr);
  EXPECT_EQ(*seen.param("stock_name"), "腾讯");
  EXPECT_TRUE(seen.body.empty());
}

TEST_F(HttpServerTest, RequestHeadersArriveAsSent) {
  HttpClient::Request request;
  request.url = server.url("/mobile/get-notice?a=1");
  request.headers = {{"Accept", "application/json"},
                     {"X-Web-Session", "ab+c/d== ;x"},
                     {"X-Repeat", "one"},
                     {"X-Repeat", "two"}};
  const auto result = HttpClient::perform(request, {});
  ASSERT_TRUE(result.ok()) << result.error;

  const auto seen = lastReceived();
  // Compares names exactly, so it also checks that their spelling survived, and it gathers
  // repeated headers in the order they came. The lookup through header() below ignores case
  // instead.
  auto valuesOf = [&](const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : seen.headers)
      if (key == name) values.push_back(value);
    return values;
  };
  EXPECT_EQ(valuesOf("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(valuesOf("X-Web-Session"), std::vector<std::string>{"ab+c/d== ;x"});
  EXPECT_EQ(valuesOf("X-Repeat"), (std::vector<std::string>{"one", "two"}));
  ASSERT_NE(seen.header("accept"), nullptr);
  EXPECT_EQ(*seen.header("accept"), "application/json");
  // Only what the peer sent.
  EXPECT_EQ(seen.header("REMOTE_ADDR"), nullptr);
  EXPECT_EQ(seen.header("LOCAL_PORT"), nullptr);
}

TEST_F(HttpServerTest, FormBodyArrivesByteExact) {
  // The s suffix keeps the bytes after the NUL. The lone % before & would be a bad escape in a
  // query, so this body arrives whole only if it is not decoded.
  const std::string form = "user_id=42&web_session_key=ab+c/d==&content=分享 100%&raw=\0\x01\xff\r\n&"s;
  struct Case {
    const char* contentType;
    std::string body;
  };
  const Case cases[] = {
      {"application/x-www-form-urlencoded", form},
      {"application/x-www-form-urlencoded; charset=utf-8", ""},
      {"", "no type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    const auto result = HttpClient::post(server.url("/mobile/buy-new-stock?user_id=42&"), c.contentType, c.body, {});
    ASSERT_TRUE(result.ok()) << result.status << " " << result.error;
    const auto seen = lastReceived();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, c.body);
    EXPECT_TRUE(seen.parts.empty());
    const std::string* type = seen.header("Content-Type");
    // An empty type in the table stands for a request without a Content-Type header, which must
    // then be absent and not merely empty.
    if (*c.contentType) {
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(*type, c.contentType);
    } else {
      EXPECT_EQ(type, nullptr);
    }
    EXPECT_EQ(seen.queryPairs, (HttpPairs{{"user_id", "42"}}));
  }
}

TEST_F(HttpServerTest, MultipartPartsArriveInOrderByteExact) {
  const std::string boundary = "0xKhTmLbOuNdArY";
  // The parts cover a field with no text, a file with a type list that must stay verbatim, and a
  // typed part without a file name whose own CR LF must not end it.
  const std::vector<HttpPart> parts = {
      {"web_session_key", "", "", "ab+c/d=="},
      {"content", "", "", ""},  // an empty text still has its part
      {"token_type", "", "", "qq"},
      {"user_id", "", "", "-42"},
      {"img", "quelmo", "image/jpge,image/gif, image/jpeg, image/pjpeg, image/pjpeg", pictureBytes(300'000)},
      {"note", "", "text/plain; charset=utf-8", "分享\r\n第二行"},
  };
  for (bool finalLineEnd : {false, true}) {
    SCOPED_TRACE(finalLineEnd ? "closing line ends with CR LF" : "closing line without CR LF");
    const auto result = HttpClient::post(server.url("/mobile/post-share"), "multipart/form-data; boundary=" + boundary,
                                         multipartBody(boundary, parts, finalLineEnd), {});
    ASSERT_TRUE(result.ok()) << result.status << " " << result.error;
    const auto seen = lastReceived();
    ASSERT_EQ(seen.parts.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE(parts[i].name);
      EXPECT_EQ(seen.parts[i].name, parts[i].name);
      EXPECT_EQ(seen.parts[i].fileName, parts[i].fileName);
      EXPECT_EQ(seen.parts[i].contentType, parts[i].contentType);
      // EXPECT_TRUE on the comparison keeps a mismatch from printing some 300,000 raw bytes; the
      // message gives the size instead.
      EXPECT_TRUE(seen.parts[i].content == parts[i].content) << "content of " << seen.parts[i].content.size() << " bytes";
    }
    // A multipart request is handed over as parts only, and body stays empty.
    EXPECT_TRUE(seen.body.empty());
  }
}

TEST(HttpServerLimitTest, OverCapBodiesGet413AndReachNoHandler) {
  HttpServer::Options options;
  options.maxBodyBytes = 1024;
  HttpServer server(options);
  // Atomic because the handler runs on a server thread while this thread waits in the client call.
  std::atomic<int> handled{0};
  server.handle("POST", "/mobile/post-feedback", [&](const HttpRequest& request) {
    ++handled;
    return HttpReply{200, "text/plain", std::to_string(request.body.size() + request.parts.size())};
  });
  ASSERT_TRUE(server.start());
  const std::string url = server.url("/mobile/post-feedback");

  const auto atCap = HttpClient::post(url, "application/x-www-form-urlencoded", std::string(1024, 'a'), {});
  EXPECT_EQ(atCap.status, 200);
  EXPECT_EQ(atCap.body, "1024");
  ASSERT_EQ(handled.load(), 1);
  // Drops the accepted request, so the count at the end speaks only for the refused ones.
  server.clearReceived();

  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  const Case cases[] = {
      {"form one byte over", "application/x-www-form-urlencoded", std::string(1025, 'a')},
      {"form far over", "application/octet-stream", std::string(200'000, 'b')},
      {"multipart", "multipart/form-data; boundary=B", multipartBody("B", {{"img", "x", "image/jpeg", std::string(4000, 'c')}}, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = HttpClient::post(url, c.contentType, c.body, {});
    EXPECT_EQ(result.status, 413);
  }
  // Without a declared length the cap holds while reading.
  std::string chunked = "POST /mobile/post-feedback HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk holds hex 200, or 512 bytes. Two chunks just reach the cap of 1024 and the third
  // passes it at 1536, with no Content-Length to warn of it.
  for (int i = 0; i < 8; ++i) chunked += "200\r\n" + std::string(512, 'd') + "\r\n";
  chunked += "0\r\n\r\n";
  // Twelve characters cover "HTTP/1.1 " and the three digits of the status.
  EXPECT_EQ(rawExchange(server.port(), chunked).substr(0, 12), "HTTP/1.1 413");

  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(HttpServerTest, RoutesByMethodAndPath) {
  server.handle("GET", "/mobile/boom", [](const HttpRequest&) -> HttpReply { throw std::runtime_error("boom"); });
  server.handle("GET", "/moved", [](const HttpRequest&) { return HttpReply{302, "text/plain", "", {{"Location", "/ping"}}}; });
  struct Case {
    HttpClient::Method method;
    const char* target;
    long status;
    // nullptr leaves the reply's body unchecked, while "" demands an empty one.
    const char* body;
  };
  // A known path with the wrong method gives 405, an unknown path 404. A bad escape in the query
  // gives 400 even though the path has a handler, and an exception from a handler becomes 500.
  // /ping is answered without being registered here.
  const Case cases[] = {
      {HttpClient::Method::kGet, "/ping", 200, "ok"},
      {HttpClient::Method::kGet, "/mobile/get-notice", 200, "GET /mobile/get-notice"},
      {HttpClient::Method::kPost, "/mobile/post-share?x=1", 200, "POST /mobile/post-share?x=1"},
      {HttpClient::Method::kPost, "/mobile/get-notice", 405, nullptr},
      {HttpClient::Method::kGet, "/mobile/post-share", 405, nullptr},
      {HttpClient::Method::kGet, "/mobile/unknown", 404, nullptr},
      {HttpClient::Method::kGet, "/mobile/get-notice?page=%zz", 400, nullptr},
      {HttpClient::Method::kGet, "/mobile/boom", 500, nullptr},
      {HttpClient::Method::kGet, "/moved", 302, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    HttpClient::Request request;
    request.method = c.method;
    request.url = server.url(c.target);
    const auto result = HttpClient::perform(request, {});
    // An error status is still a completed exchange, so the failure kind is checked here instead
    // of ok().
    EXPECT_EQ(result.failure, HttpClient::Failure::kNone) << result.error;
    EXPECT_EQ(result.status, c.status);
    if (c.body) {
      EXPECT_EQ(result.body, c.body);
    }
  }
  // A reply's own headers go out: asked to, the client follows the move.
  HttpClient::Options follow;
  follow.followRedirects = true;
  const auto moved = HttpClient::get(server.url("/moved"), follow);
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(moved.body, "ok");
}

TEST_F(HttpServerTest, MalformedRequestsAre400) {
  // In order: a target without a leading slash, no HTTP version, an unknown method, no request
  // line at all, a cut-off escape, and a multipart body of the declared nine bytes that never
  // shows its boundary.
  const char* requests[] = {
      "GET p HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /p\r\n\r\n",
      "BREW /p HTTP/1.1\r\nHost: x\r\n\r\n",
      "garbage\r\n\r\n",
      "GET /mobile/get-notice?a=%4 HTTP/1.1\r\nHost: x\r\n\r\n",
      ("POST /mobile/post-share HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=B\r\n"
       "Content-Length: 9\r\n\r\nnot parts"),
  };
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    EXPECT_EQ(rawExchange(server.port(), request).substr(0, 12), "HTTP/1.1 400");
  }
  // Each request found here is reported by its target, since a refused one must leave no record.
  for (const auto& seen : server.received()) ADD_FAILURE() << "recorded " << seen.target;
}

TEST(HttpServerStartTest, ListensOnLoopbackOnly) {
  struct Case {
    const char* host;
    bool starts;
  };
  const Case cases[] = {{"127.0.0.1", true}, {"0.0.0.0", false}, {"192.0.2.1", false}, {"localhost", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    HttpServer::Options options;
    options.host = c.host;
    HttpServer server(options);
    std::string error;
    EXPECT_EQ(server.start(&error), c.starts) << error;
    EXPECT_EQ(server.port() != 0, c.starts);
    if (!c.starts) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
