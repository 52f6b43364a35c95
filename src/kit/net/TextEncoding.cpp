#include "kit/net/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace kit {

namespace {

const char* iconvName(TextEncoding encoding) {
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

// One whole conversion; any invalid or unrepresentable sequence fails it.
std::optional<std::string> convert(std::string_view input, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());  // iconv's signature; the input is not written
  size_t inLeft = input.size();
  size_t used = 0;
  bool ok = true;
  bool flushed = false;
  while (!flushed) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    // Once the input is used up, one more call with no input writes any closing shift sequence.
    const bool flushing = inLeft == 0;
    size_t rc =
        flushing ? iconv(cd, nullptr, nullptr, &dst, &outLeft) : iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      ok = false;  // EILSEQ (invalid or unrepresentable) or EINVAL (truncated sequence)
      break;
    }
    flushed = flushing;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(used);
  return out;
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
  auto converted = convert(utf8, "UTF-8", iconvName(to));
  if (!converted) return std::nullopt;
  return toBytes(*converted);
}

std::optional<std::string> decodeText(std::string_view bytes, TextEncoding from) {
  return convert(bytes, iconvName(from), "UTF-8");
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
