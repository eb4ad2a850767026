#pragma once

// The little HTTP the development broker speaks: a GET request head parsed
// into its path and decoded query, and a complete reply with
// "Connection: close".

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devbroker {

struct HttpRequest {
  std::string method;
  std::string path;  // without the query
  std::map<std::string, std::string> query;  // decoded; the last of repeated keys wins

  const std::string* param(const std::string& key) const {
    const auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  }
};

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;

  static HttpReply notFound() { return {404, "text/plain", "not found"}; }
  static HttpReply badRequest(std::string why) { return {400, "text/plain", std::move(why)}; }
};

// Parses the request line of a head ("GET /p?a=1 HTTP/1.1\r\n..."); nullopt
// when it is malformed or a query escape is broken.
std::optional<HttpRequest> parseHttpRequestHead(std::string_view head);
// "%41+b" -> "A b"; nullopt on a broken escape.
std::optional<std::string> percentDecode(std::string_view text);
std::string formatHttpReply(const HttpReply& reply);

}  // namespace devbroker
