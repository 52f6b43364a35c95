/*
 * Geometric and filtering transforms that each build a new Image from an existing one, carrying
 * over the source's name and, except in the sized resize, its scale. Resizing and free rotation
 * wrap both images' pixels in cairo surfaces and draw through a matrix. Cropping, quarter turns,
 * mirroring and blurring index the row-major 32-bit pixel array directly. The blur reads the top
 * byte of each pixel as alpha and the other three as premultiplied colour.
 */
#include "kit/graphics/ImageTransforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/graphics/CairoImage.h"

namespace kit {

namespace {

int qualityLevel(InterpolationQuality quality) { return static_cast<int>(quality); }

// Paints `source` through `transform` (source pixels to target pixels) onto `target`.
void paintInto(Image& target, const Image& source, const cairo_matrix_t& transform, int quality) {
  // The transform is applied before the source is set because cairo fixes a source pattern's
  // mapping to the user space current at the moment it is set.
  cairo_surface_t* to = detail::surfaceOver(target);
  cairo_surface_t* from = detail::surfaceOver(source);
  cairo_t* cr = cairo_create(to);
  cairo_transform(cr, &transform);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), detail::filterFor(quality));
  // Resampling at the edges reads beyond the bitmap; padding repeats the edge pixels so a resized
  // image keeps solid borders.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // The rectangle is in source pixel coordinates, so after the transform it covers exactly the
  // source's footprint on the target.
  cairo_rectangle(cr, 0, 0, source.pixelWidth(), source.pixelHeight());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(from);
  // Flushing after the context is gone makes all drawing land in the target's pixel buffer before
  // its surface wrapper is released.
  cairo_surface_flush(to);
  cairo_surface_destroy(to);
}

}  // namespace

// An empty source or a zero target size gives a blank image of the requested size. Otherwise the
// two axes scale independently, e.g. 200×100 into 100×50 is a 0.5, 0.5 matrix.
Image resized(const Image& image, int pixelWidth, int pixelHeight, double scale,
              InterpolationQuality quality) {
  Image out(pixelWidth, pixelHeight, scale);
  out.setName(image.name());
  if (image.isEmpty() || out.isEmpty()) return out;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, static_cast<double>(pixelWidth) / image.pixelWidth(),
                          static_cast<double>(pixelHeight) / image.pixelHeight());
  paintInto(out, image, m, qualityLevel(quality));
  return out;
}

// A size in points becomes pixels by multiplying by the scale and rounding, with a non-positive
// scale treated as 1. For example, 10.4×20.6 points at scale 2 gives 21×41 pixels.
Image resized(const Image& image, Size size, double scale, InterpolationQuality quality) {
  const double s = scale > 0 ? scale : 1.0;
  return resized(image, static_cast<int>(std::lround(size.width * s)),
                 static_cast<int>(std::lround(size.height * s)), s, quality);
}

// The rectangle is clipped to the image and its fractional edges are widened outward. A span of x
// 1.5 to 3.2 keeps columns 1 to 3, a width of 3. A rectangle entirely outside gives a 0×0 image.
Image cropped(const Image& image, const Rect& pixelRect) {
  const Rect bounds(0, 0, image.pixelWidth(), image.pixelHeight());
  const Rect r = pixelRect.intersection(bounds);
  const int x0 = static_cast<int>(std::floor(r.minX())), y0 = static_cast<int>(std::floor(r.minY()));
  const int x1 = static_cast<int>(std::ceil(r.maxX())), y1 = static_cast<int>(std::ceil(r.maxY()));
  if (r.isEmpty()) return Image(0, 0, image.scale());
  Image out(x1 - x0, y1 - y0, image.scale());
  out.setName(image.name());
  for (int y = y0; y < y1; ++y) {
    const auto* from = &image.pixels()[static_cast<size_t>(y) * image.pixelWidth() + x0];
    std::copy(from, from + (x1 - x0), &out.pixels()[static_cast<size_t>(y - y0) * out.pixelWidth()]);
  }
  return out;
}

Image rotatedQuarterTurns(const Image& image, int clockwiseTurns) {
  // Any count is folded into 0 to 3, so -1 becomes 3 (counter-clockwise) and 5 becomes 1. Zero
  // turns returns a copy; odd turns swap width and height.
  const int turns = ((clockwiseTurns % 4) + 4) % 4;
  const int w = image.pixelWidth(), h = image.pixelHeight();
  if (turns == 0) return image;
  Image out = (turns == 2) ? Image(w, h, image.scale()) : Image(h, w, image.scale());
  out.setName(image.name());
  const int ow = out.pixelWidth();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int nx = 0, ny = 0;
      switch (turns) {
        case 1:  // clockwise: the left column becomes the top row
          // In a 3×2 image the top-left pixel (0,0) goes to nx = 1, ny = 0, the top-right of the
          // 2-wide output.
          nx = h - 1 - y;
          ny = x;
          break;
        case 2:
          nx = w - 1 - x;
          ny = h - 1 - y;
          break;
        default:  // counter-clockwise
          nx = y;
          ny = w - 1 - x;
          break;
      }
      out.pixels()[static_cast<size_t>(ny) * ow + nx] = image.pixels()[static_cast<size_t>(y) * w + x];
    }
  }
  return out;
}

Image mirrored(const Image& image, bool horizontal) {
  // Copying first gives the output the right size, name and scale; every pixel is then
  // overwritten. Horizontal swaps left and right, otherwise top and bottom swap.
  Image out = image;
  const int w = image.pixelWidth(), h = image.pixelHeight();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int sx = horizontal ? w - 1 - x : x;
      const int sy = horizontal ? y : h - 1 - y;
      out.pixels()[static_cast<size_t>(y) * w + x] = image.pixels()[static_cast<size_t>(sy) * w + sx];
    }
  }
  return out;
}

Image rotated(const Image& image, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const double w = image.pixelWidth(), h = image.pixelHeight();
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  // Rounding noise (cos 90° is not exactly 0) must not add a pixel row.
  const int ow = static_cast<int>(std::ceil(w * c + h * s - 1e-6));
  const int oh = static_cast<int>(std::ceil(w * s + h * c - 1e-6));
  Image out(ow, oh, image.scale());
  out.setName(image.name());
  if (image.isEmpty() || out.isEmpty()) return out;
  cairo_surface_t* to = detail::surfaceOver(out);
  cairo_surface_t* from = detail::surfaceOver(image);
  cairo_t* cr = cairo_create(to);
  // The source's centre is moved onto the output's centre. With y pointing down, positive degrees
  // turn clockwise on screen. Output pixels outside the turned source are left as the new image
  // had them.
  cairo_translate(cr, ow / 2.0, oh / 2.0);
  cairo_rotate(cr, radians);
  cairo_translate(cr, -w / 2, -h / 2);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(from);
  cairo_surface_flush(to);
  cairo_surface_destroy(to);
  return out;
}

// Three standard deviations reach, e.g. radius 2 needs 6 pixels; no blur needs none.
int blurPadding(double radius) { return radius > 0 ? static_cast<int>(std::ceil(3 * radius)) : 0; }

// The canvas grows by `padding` on every side so the blur can spread past the original edges. The
// kernel reach always comes from blurPadding, whatever padding is passed.
Image blurred(const Image& image, double radius, int padding) {
  padding = std::max(0, padding);
  const int w = image.pixelWidth() + 2 * padding, h = image.pixelHeight() + 2 * padding;
  Image out(w, h, image.scale());
  out.setName(image.name());
  if (image.isEmpty()) return out;
  // Planes of floats per channel over the padded canvas, blurred along rows then columns.
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<float> planes[4];
  for (auto& plane : planes) plane.assign(n, 0.f);
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const std::uint32_t v = image.pixels()[static_cast<size_t>(y) * image.pixelWidth() + x];
      const size_t i = static_cast<size_t>(y + padding) * w + static_cast<size_t>(x + padding);
      for (int c = 0; c < 4; ++c) planes[c][i] = static_cast<float>((v >> (8 * c)) & 0xff);
    }
  }
  if (radius > 0) {
    const int reach = blurPadding(radius);
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float sum = 0;
    for (int k = -reach; k <= reach; ++k) {
      // Gaussian weights with the radius as standard deviation, then normalised to sum to 1.
      const float weight = static_cast<float>(std::exp(-(k * k) / (2 * radius * radius)));
      kernel[static_cast<size_t>(k + reach)] = weight;
      sum += weight;
    }
    for (auto& weight : kernel) weight /= sum;
    std::vector<float> scratch(n);
    auto pass = [&](std::vector<float>& plane, bool alongRows) {
      const int lines = alongRows ? h : w, length = alongRows ? w : h;
      for (int line = 0; line < lines; ++line) {
        for (int at = 0; at < length; ++at) {
          float acc = 0;
          // Near a line's ends the kernel is cut off without renormalising, so values there fade
          // as if the canvas were surrounded by transparent pixels.
          const int from = std::max(0, at - reach), to = std::min(length - 1, at + reach);
          for (int k = from; k <= to; ++k) {
            const size_t i =
                alongRows ? static_cast<size_t>(line) * w + k : static_cast<size_t>(k) * w + line;
            acc += plane[i] * kernel[static_cast<size_t>(k - at + reach)];
          }
          scratch[alongRows ? static_cast<size_t>(line) * w + at : static_cast<size_t>(at) * w + line] = acc;
        }
      }
      // The swap makes the plane hold the result; the old data left in scratch is fully
      // overwritten by the next pass.
      plane.swap(scratch);
    };
    for (auto& plane : planes) {
      pass(plane, true);
      pass(plane, false);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    // Values are rounded and clamped to 0–255; with no radius this just copies the image into the
    // padded canvas.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0l, 255l)); };
    const std::uint32_t a = byte(planes[3][i]);
    // Premultiplied colour never exceeds its alpha.
    auto channel = [&](int c) { return std::min(a, byte(planes[c][i])) << (8 * c); };
    out.pixels()[i] = (a << 24) | channel(2) | channel(1) | channel(0);
  }
  return out;
}

}  // namespace kit
