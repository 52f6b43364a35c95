#include "kit/net/TextEncoding.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace kit {

namespace {

// ICU's names. Its GB18030 table is the full one (every four-byte sequence, the private-use area);
// its UTF-8 reader refuses surrogates, overlong forms and anything above U+10FFFF.
const char* converterName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUTF8:
      return "UTF-8";
    case TextEncoding::kGB18030:
      return "GB18030";
    case TextEncoding::kGBK:
      return "GBK";
    case TextEncoding::kISOLatin1:
      return "ISO-8859-1";
  }
  return "UTF-8";
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first invalid or unrepresentable sequence.
Converter openStrict(TextEncoding encoding) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(converterName(encoding), &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

// Converts the whole input in fixed-size steps, handing every produced chunk to `sink`. False when
// a sequence is invalid, truncated or cannot be written in the target.
template <typename Sink>
bool convertInSteps(std::string_view input, TextEncoding from, TextEncoding to, Sink&& sink) {
  Converter source = openStrict(from);
  Converter target = openStrict(to);
  if (!source || !target) return false;
  if (input.empty()) return true;  // (its data may be null, which the converter refuses)
  constexpr size_t kStep = 16 * 1024;
  char chunk[kStep];
  UChar pivot[1024];
  UChar* pivotSource = pivot;
  UChar* pivotTarget = pivot;
  const char* in = input.data();
  const char* const inEnd = input.data() + input.size();
  for (;;) {
    char* out = chunk;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(target.get(), source.get(), &out, chunk + kStep, &in, inEnd, pivot, &pivotSource,
                   &pivotTarget, pivot + 1024, /*reset=*/false, /*flush=*/true, &status);
    if (out != chunk) sink(chunk, static_cast<size_t>(out - chunk));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    return U_SUCCESS(status);
  }
}

// Two passes: the first only measures, so the result is allocated once at its exact size (a large
// answer is never held twice over).
std::optional<std::string> convert(std::string_view input, TextEncoding from, TextEncoding to) {
  size_t size = 0;
  if (!convertInSteps(input, from, to, [&](const char*, size_t n) { size += n; })) return std::nullopt;
  std::string out;
  out.reserve(size);
  if (!convertInSteps(input, from, to, [&](const char* data, size_t n) { out.append(data, n); }))
    return std::nullopt;
  return out;
}

// The converters write nothing for a default-ignorable code point (zero-width space, the bidi
// controls, the byte-order mark, a soft hyphen where unmapped) that the target cannot hold, without
// calling the stop callback: "pa\u200bss" would go out as "pass". True when every such code point
// in the (valid) UTF-8 text has a mapping in `to`.
bool ignorablesSurvive(std::string_view utf8, TextEncoding to) {
  Converter probe;
  std::map<UChar32, bool> known;
  const auto* text = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(text, i, length, c);
    if (c < 0) return false;
    if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
    auto found = known.find(c);
    if (found == known.end()) {
      if (!probe && !(probe = openStrict(to))) return false;
      UChar units[2];
      int32_t count = 0;
      U16_APPEND_UNSAFE(units, count, c);
      char out[16];
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetFromUnicode(probe.get());
      const int32_t written = ucnv_fromUChars(probe.get(), out, sizeof out, units, count, &status);
      found = known.emplace(c, U_SUCCESS(status) && written > 0).first;
    }
    if (!found->second) return false;
  }
  return true;
}

std::string lowerTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '"' || text.front() == '\''))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '"' || text.back() == '\''))
    text.remove_suffix(1);
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::optional<Bytes> encodeText(std::string_view utf8, TextEncoding to) {
  auto converted = convert(utf8, TextEncoding::kUTF8, to);
  if (!converted) return std::nullopt;
  if (to != TextEncoding::kUTF8 && !ignorablesSurvive(utf8, to)) return std::nullopt;
  return toBytes(*converted);
}

std::optional<std::string> decodeText(std::string_view bytes, TextEncoding from) {
  return convert(bytes, from, TextEncoding::kUTF8);
}

std::optional<std::string> decodeText(const Bytes& bytes, TextEncoding from) {
  return decodeText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), from);
}
std::optional<TextEncoding> textEncodingForCharset(std::string_view charset) {
  const std::string name = lowerTrimmed(charset);
  if (name == "utf-8" || name == "utf8") return TextEncoding::kUTF8;
  if (name == "gb18030") return TextEncoding::kGB18030;
  // GB 2312 text is valid GBK; GBK is also what the common code page 936 names mean.
  if (name == "gbk" || name == "gb2312" || name == "gb_2312-80" || name == "cp936" || name == "x-gbk" ||
      name == "euc-cn") {
    return TextEncoding::kGBK;
  }
  if (name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "iso_8859-1" ||
      name == "us-ascii" || name == "ascii") {
    return TextEncoding::kISOLatin1;
  }
  return std::nullopt;
}

std::string_view charsetName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUTF8:
      return "utf-8";
    case TextEncoding::kGB18030:
      return "GB18030";
    case TextEncoding::kGBK:
      return "GBK";
    case TextEncoding::kISOLatin1:
      return "ISO-8859-1";
  }
  return "utf-8";
}

}  // namespace kit
