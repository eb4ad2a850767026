#include "platform/CborCodec.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// nlohmann's DOM builder with a depth limit: refusing a start event stops
// the reader before it descends any further.
class BoundedDomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedDomBuilder(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    message_ = ex.what();
    return dom_.parse_error(position, token, ex);
  }

  bool tooDeep() const { return tooDeep_; }
  const std::string& message() const { return message_; }

 private:
  bool enter() {
    if (++depth_ > kMaxCborDepth) {
      tooDeep_ = true;
      return false;
    }
    return true;
  }

  DomBuilder dom_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::string message_;
};

}  // namespace

std::vector<std::uint8_t> encodeCbor(const nlohmann::json& value) { return Json::to_cbor(value); }

std::optional<nlohmann::json> decodeCbor(std::span<const std::uint8_t> bytes, std::string* error) {
  Json root;
  BoundedDomBuilder builder(root);
  bool ok = false;
  try {
    ok = Json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::cbor, true);
  } catch (const std::exception& e) {
    // Refused values (e.g. an over-long declared size) may still throw.
    if (error) *error = e.what();
    return std::nullopt;
  }
  if (!ok || root.is_discarded()) {
    if (error) *error = builder.tooDeep() ? "nested too deeply" : builder.message().empty() ? "malformed" : builder.message();
    return std::nullopt;
  }
  return root;
}

}  // namespace platform
