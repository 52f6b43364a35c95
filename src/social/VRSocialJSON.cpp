#include "social/VRSocialJSON.h"

#include <string>

namespace social {

namespace {

// Checks nesting before anything is built: a SAX pass that gives up past the depth limit.
class DepthCheck : public nlohmann::json_sax<kit::Value> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= kMaxAnswerJSONDepth; }
  bool key(string_t&) override { return true; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return ++depth_ <= kMaxAnswerJSONDepth; }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
};

}  // namespace

std::optional<kit::Value> readAnswerJSON(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxAnswerJSONBytes) return std::nullopt;
  DepthCheck check;
  if (!kit::Value::sax_parse(bytes, &check, nlohmann::json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/false))
    return std::nullopt;
  kit::Value value = kit::Value::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace social
