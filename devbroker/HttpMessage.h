#pragma once

// What an HTTP handler of the development broker sees and answers (see
// HttpServer): the request as it arrived, with its query both raw and
// decoded, its headers and its body (raw, or as multipart parts).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devbroker {

using HttpPairs = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body.
struct HttpPart {
  std::string name;
  std::string fileName;     // empty when the part names no file
  std::string contentType;  // empty when the part has no Content-Type
  std::string content;      // the bytes, exactly

  bool operator==(const HttpPart&) const = default;
};

struct HttpRequest {
  std::string method;    // "GET", "POST", ...
  std::string target;    // the request target as sent: "/p?b=2&a=%41"
  std::string path;      // decoded, without the query: "/p"
  std::string rawQuery;  // after the "?", as sent: "b=2&a=%41"
  HttpPairs queryPairs;  // decoded, in the order sent: {"b","2"}, {"a","A"}
  std::map<std::string, std::string> query;  // decoded; the last of repeated keys wins
  // Names and values as sent. Grouped by name (compared without case);
  // the values of one name in the order sent.
  HttpPairs headers;
  std::string body;              // as sent; empty for a multipart body
  std::vector<HttpPart> parts;   // a multipart/form-data body, in the order sent

  const std::string* param(const std::string& key) const {
    const auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  }
  // The first value of a header, its name compared without case.
  const std::string* header(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  HttpPairs headers{};  // extra headers, e.g. {"Location", "/x"}

  static HttpReply notFound() { return {404, "text/plain", "not found", {}}; }
  static HttpReply badRequest(std::string why) { return {400, "text/plain", std::move(why), {}}; }
};

// "%41+b" -> "A b"; nullopt on a broken escape.
std::optional<std::string> percentDecode(std::string_view text);
// "b=2&&a=%41&flag" -> {"b","2"}, {"a","A"}, {"flag",""}: empty segments are
// skipped, a segment without "=" has an empty value. nullopt on a broken escape.
std::optional<HttpPairs> parseQuery(std::string_view query);

}  // namespace devbroker
