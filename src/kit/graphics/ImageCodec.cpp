#include "kit/graphics/ImageCodec.h"

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "kit/foundation/FileIO.h"

namespace kit {

namespace {

void fail(Error* error, long code, const std::string& text) {
  if (error) *error = Error{kGraphicsErrorDomain, code, text};
}

bool startsWith(std::string_view data, std::string_view prefix) {
  return data.size() >= prefix.size() && data.compare(0, prefix.size(), prefix) == 0;
}

std::uint32_t premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

std::optional<Image> decodePng(std::string_view data, double scale, Error* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    fail(error, kGraphicsErrorCorrupt, png.message);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
    png_image_free(&png);
    fail(error, kGraphicsErrorCorrupt, "image too large");
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    fail(error, kGraphicsErrorCorrupt, png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  Image image(static_cast<int>(png.width), static_cast<int>(png.height), scale);
  auto& pixels = image.pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    pixels[i] = premultiplied(p[0], p[1], p[2], p[3]);
  }
  return image;
}

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// Kept free of objects with destructors between setjmp and the calls that may jump back.
bool decodeJpegInto(std::string_view data, std::vector<std::uint8_t>& rgb, int& width, int& height,
                    char* message) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegErrorExit;
  errors.base.output_message = jpegSilence;
  errors.message[0] = 0;
  if (setjmp(errors.jump)) {
    std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > 16384 ||
      info.output_height > 16384 || info.output_components != 3) {
    std::strncpy(message, "unsupported JPEG layout", JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&info);
    return false;
  }
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width) * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<Image> decodeJpeg(std::string_view data, double scale, Error* error) {
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!decodeJpegInto(data, rgb, width, height, message)) {
    fail(error, kGraphicsErrorCorrupt, message);
    return std::nullopt;
  }
  Image image(width, height, scale);
  auto& pixels = image.pixels();
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = premultiplied(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255);
  return image;
}

bool encodeJpegInto(const std::vector<std::uint8_t>& rgb, int width, int height, int quality,
                    unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegErrorExit;
  errors.base.output_message = jpegSilence;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width) * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors between setjmp and the calls that may jump back.
bool encodePngInto(const std::vector<std::uint8_t>& rgba, int width, int height, Bytes& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  // Screens are mostly flat colour: a fast deflate and one cheap filter keep them small enough and
  // make a full-screen capture several times quicker than the thorough defaults.
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, &rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

ImageFormat sniffImageFormat(std::string_view data) {
  if (startsWith(data, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (startsWith(data, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a")) return ImageFormat::Gif;
  return ImageFormat::Unknown;
}

std::optional<Image> decodeImage(std::string_view data, double scale, Error* error) {
  switch (sniffImageFormat(data)) {
    case ImageFormat::Png:
      return decodePng(data, scale, error);
    case ImageFormat::Jpeg:
      return decodeJpeg(data, scale, error);
    case ImageFormat::Gif:
      fail(error, kGraphicsErrorUnsupported, "GIF images are not decoded");
      return std::nullopt;
    case ImageFormat::Unknown:
      break;
  }
  fail(error, kGraphicsErrorUnsupported, "not an image");
  return std::nullopt;
}

std::optional<Image> decodeImage(const Bytes& data, double scale, Error* error) {
  return decodeImage(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), scale, error);
}

std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale, Error* error) {
  auto data = readFile(path);
  if (!data) {
    fail(error, kGraphicsErrorUnreadable, "cannot read " + path.string());
    return std::nullopt;
  }
  return decodeImage(std::string_view(*data), scale, error);
}

Bytes encodePng(const Image& image) {
  if (image.isEmpty() ||
      image.pixels().size() != static_cast<size_t>(image.pixelWidth()) * image.pixelHeight())
    return {};
  std::vector<std::uint8_t> rgba(image.pixels().size() * 4);
  for (size_t i = 0; i < image.pixels().size(); ++i) {
    const std::uint32_t v = image.pixels()[i];
    if ((v >> 24) == 255) {  // opaque: nothing to undo
      rgba[i * 4] = static_cast<std::uint8_t>(v >> 16);
      rgba[i * 4 + 1] = static_cast<std::uint8_t>(v >> 8);
      rgba[i * 4 + 2] = static_cast<std::uint8_t>(v);
      rgba[i * 4 + 3] = 255;
      continue;
    }
    const Pixel p = unpremultiply(v);
    rgba[i * 4] = p.red;
    rgba[i * 4 + 1] = p.green;
    rgba[i * 4 + 2] = p.blue;
    rgba[i * 4 + 3] = p.alpha;
  }
  Bytes out;
  if (!encodePngInto(rgba, image.pixelWidth(), image.pixelHeight(), out)) return {};
  return out;
}

Bytes encodeJpeg(const Image& image, double quality) {
  if (image.isEmpty() ||
      image.pixels().size() != static_cast<size_t>(image.pixelWidth()) * image.pixelHeight())
    return {};
  // JPEG has no alpha: what is transparent shows the white beneath it.
  std::vector<std::uint8_t> rgb(image.pixels().size() * 3);
  for (size_t i = 0; i < image.pixels().size(); ++i) {
    const std::uint32_t v = image.pixels()[i];
    const std::uint32_t white = 255 - (v >> 24);
    rgb[i * 3] = static_cast<std::uint8_t>(((v >> 16) & 0xff) + white);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(((v >> 8) & 0xff) + white);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>((v & 0xff) + white);
  }
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = encodeJpegInto(rgb, image.pixelWidth(), image.pixelHeight(), q, &buffer, &size);
  Bytes out;
  if (ok && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace kit
