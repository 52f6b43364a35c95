// Draws the ID-card sample photos (resources/photos) and the pictures of the identity screens
// (resources/images). Plain shapes and text only; run it again to remake them:
//   cmake --build build-tests --target draw_identity_images
//   build-tests/tests/app/draw_identity_images resources
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"

using kit::Color;
using kit::GraphicsContext;
using kit::Rect;

namespace {

// Renders the identity resources as files under a root folder: four sample card photos as JPEG and
// the identity screens' icons as PNG at scale 2. drawCard paints one side of a sample card at 856
// x 540 points; albumPhoto and cameraPhoto lay it on a desk background in the framing each source
// uses, and icon wraps a drawing lambda in a context and saves the result. main sets the root from
// its first argument and then makes every file in turn, while save creates missing folders and
// prints each path with its size. Running it again overwrites the same files.
std::filesystem::path gRoot;

// Joins relative onto gRoot, makes any missing parent folders, then writes the bytes in binary
// mode so the encoded image is stored byte for byte.
void save(const std::string& relative, const kit::Bytes& data) {
  const auto path = gRoot / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  std::printf("%s (%zu bytes)\n", path.string().c_str(), data.size());
}

// A picture of `w` x `h` points at scale 2, saved as "images/NAME@2x.png".
void icon(const std::string& name, double w, double h, const std::function<void(GraphicsContext&)>& draw) {
  // Pixels are twice the points: 19 x 19 points give a 38 x 38 image, the size named in
  // icon_tips_38x38.
  GraphicsContext context(kit::Size{w, h}, 2.0);
  draw(context);
  save("images/" + name + "@2x.png", kit::encodePng(context.image()));
}

// Draws s inside r in the system font, the bold one when bold is set, left aligned unless another
// alignment is given.
void text(GraphicsContext& c, const std::string& s, const Rect& r, double size, Color color, bool bold = false,
          kit::TextAlignment alignment = kit::TextAlignment::Left) {
  kit::TextStyle style;
  style.font = bold ? kit::Font::boldSystem(size) : kit::Font::system(size);
  style.color = color;
  style.alignment = alignment;
  c.drawText(s, r, style);
}

// A closed shape through `points`, filled in the current colour.
void fillPolygon(GraphicsContext& c, const std::vector<kit::Point>& points) {
  // The first point starts the path and each later one adds a straight edge; closePath joins the
  // last point back to the first.
  c.beginPath();
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0) c.moveTo(points[i]); else c.lineTo(points[i]);
  }
  c.closePath();
  c.fillPath();
}

// One side of a sample card, 856 x 540 points, drawn at (0, 0).
void drawCard(GraphicsContext& c, bool front) {
  // Clipping to the rounded card inside save/restore keeps the background, waves and text within
  // the rounded corners, while the outline drawn after restore is not clipped.
  const Rect card(0, 0, 856, 540);
  c.save();
  c.beginPath();
  c.addRoundedRect(card, 30);
  c.clip();
  c.drawLinearGradient(kit::LinearGradient{{{0, Color::hex(0xeef4f7)}, {0.6, Color::hex(0xdfeaf0)}, {1, Color::hex(0xf3efe2)}}},
                       kit::Point{0, 0}, kit::Point{856, 540});
  // Fine wave lines of a printed security background.
  c.setStrokeColor(Color::hex(0xb8cfdc, 0.6));
  c.setLineWidth(1.2);
  // Fourteen wave lines with base rows 36 points apart, from 40 to 508, each a sine of height 10
  // and period 2π × 60 ≈ 377 points sampled every 8 points, shifted 30 points per line so no two
  // run in step.
  for (int k = 0; k < 14; ++k) {
    c.beginPath();
    for (int x = 0; x <= 856; x += 8) {
      const double y = 40 + k * 36 + 10 * std::sin((x + k * 30) / 60.0);
      if (x == 0) c.moveTo(kit::Point{0, y}); else c.lineTo(kit::Point{static_cast<double>(x), y});
    }
    c.strokePath();
  }
  const Color ink = Color::hex(0x2b3a46);
  const Color label = Color::hex(0x3f7fa6);
  if (front) {
    text(c, "姓名", Rect(60, 60, 90, 40), 26, label);
    text(c, "张三", Rect(150, 56, 300, 44), 32, ink, true);
    text(c, "性别", Rect(60, 130, 90, 40), 26, label);
    text(c, "男", Rect(150, 128, 60, 40), 28, ink);
    text(c, "民族", Rect(240, 130, 90, 40), 26, label);
    text(c, "汉", Rect(330, 128, 60, 40), 28, ink);
    text(c, "出生", Rect(60, 200, 90, 40), 26, label);
    text(c, "1990 年 1 月 1 日", Rect(150, 198, 330, 40), 28, ink);
    text(c, "住址", Rect(60, 270, 90, 40), 26, label);
    text(c, "北京市东城区样本路 1 号", Rect(150, 268, 380, 40), 28, ink);
    text(c, "公民身份号码", Rect(60, 440, 190, 40), 26, label);
    text(c, "110101199001011234", Rect(250, 434, 460, 46), 36, ink, true);
    // The holder's picture: a grey head and shoulders.
    c.setFillColor(Color::hex(0xcfd9df));
    c.fillRect(Rect(590, 70, 210, 260));
    c.setFillColor(Color::hex(0x8c9aa4));
    c.fillEllipse(Rect(645, 105, 100, 120));
    c.beginPath();
    c.addRoundedRect(Rect(615, 235, 160, 120), 60);
    c.fillPath();
    // A band in the card's background colour hides the part of the shoulders that runs below the
    // picture's frame at y = 330.
    c.setFillColor(Color::hex(0xdfeaf0));
    c.fillRect(Rect(590, 330, 210, 40));
  } else {
    // A round seal in the corner, then the issuing lines.
    c.setStrokeColor(Color::hex(0xc8323c));
    c.setLineWidth(8);
    c.strokeEllipse(Rect(60, 50, 150, 150));
    c.setFillColor(Color::hex(0xc8323c));
    // Ten points alternating radius 50 and 20, starting straight up at −π/2 and 36° apart, make a
    // five-pointed star centred at (135, 125), the middle of the seal's circle (60 + 75, 50 + 75).
    std::vector<kit::Point> star;
    for (int i = 0; i < 10; ++i) {
      const double r = i % 2 == 0 ? 50 : 20;
      const double a = -M_PI / 2 + i * M_PI / 5;
      star.push_back(kit::Point{135 + r * std::cos(a), 125 + r * std::sin(a)});
    }
    fillPolygon(c, star);
    text(c, "居民身份证", Rect(250, 120, 560, 80), 60, ink, true, kit::TextAlignment::Center);
    text(c, "签发机关", Rect(120, 330, 150, 40), 26, label);
    text(c, "北京市公安局东城分局", Rect(280, 326, 480, 40), 28, ink);
    text(c, "有效期限", Rect(120, 410, 150, 40), 26, label);
    text(c, "2020.01.01-2040.01.01", Rect(280, 406, 480, 40), 28, ink);
  }
  // A sample mark, so nobody takes it for a real card.
  text(c, "样本", Rect(330, 200, 200, 80), 56, Color::hex(0xd0342c, 0.35), true, kit::TextAlignment::Center);
  c.restore();
  // The outline is inset by 1 point with a 2-point line, so the stroke runs from 0 to 2 and stays
  // on the card's area.
  c.setStrokeColor(Color::hex(0x9fb3bf));
  c.setLineWidth(2);
  c.beginPath();
  c.addRoundedRect(Rect(1, 1, 854, 538), 30);
  c.strokePath();
}

void desk(GraphicsContext& c, double w, double h) {
  // A diagonal gradient from the top-left to the bottom-right corner of the w x h area.
  c.drawLinearGradient(kit::LinearGradient{{{0, Color::hex(0x6b5a4a)}, {1, Color::hex(0x4e4137)}}},
                       kit::Point{0, 0}, kit::Point{w, h});
}

// The album's photo: the card lying flat, photographed from above.
void albumPhoto(bool front, const std::string& name) {
  // Scale 1, so the JPEG is 960 x 640 pixels; the offset (52, 50) centres the card: (960 − 856) /
  // 2 and (640 − 540) / 2.
  GraphicsContext c(kit::Size{960, 640}, 1.0);
  desk(c, 960, 640);
  c.save();
  c.translate(52, 50);
  drawCard(c, front);
  c.restore();
  save("photos/" + name, kit::encodeJpeg(c.image(), 0.85));
}

// The camera's picture (a 320 x 568 window, twice its size): the card turned a quarter turn
// clockwise, filling the camera's card box.
void cameraPhoto(bool front, const std::string& name) {
  GraphicsContext c(kit::Size{640, 1136}, 1.0);
  desk(c, 640, 1136);
  c.save();
  // The steps act on the card in reverse order: it is first moved so its centre (428, 270) is at
  // the origin, then scaled, turned and placed at the picture's centre (320, 568).
  c.translate(320, 568);
  c.rotate(M_PI / 2);
  // 730 / 856 ≈ 0.853 makes the card 730 x 460.5; on its side that is 460.5 wide and 730 high,
  // just inside a 480 x 758 box.
  const double s = 730.0 / 856.0;
  c.scaleBy(s, s);
  c.translate(-428, -270);
  drawCard(c, front);
  c.restore();
  save("photos/" + name, kit::encodeJpeg(c.image(), 0.85));
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the files go under resources in the working folder.
  gRoot = argc > 1 ? argv[1] : "resources";
  albumPhoto(true, "idcard-front.jpg");
  albumPhoto(false, "idcard-back.jpg");
  cameraPhoto(true, "camera-idcard-front.jpg");
  cameraPhoto(false, "camera-idcard-back.jpg");

  // Used by the next icon for its outline, face, lines and plus.
  const Color grey = Color::hex(0x999999);
  icon("icon_tips_38x38", 19, 19, [](GraphicsContext& c) {
    c.setFillColor(Color::hex(0xf02216));
    c.fillEllipse(Rect(0.5, 0.5, 18, 18));
    text(c, "!", Rect(0, 0.5, 19, 18), 14, Color::white(), true, kit::TextAlignment::Center);
  });
  icon("icon_instagram_58x108", 29, 54, [grey](GraphicsContext& c) {
    // A card stood on its edge with a plus: "add a picture".
    c.setStrokeColor(grey);
    c.setLineWidth(2);
    c.beginPath();
    c.addRoundedRect(Rect(2, 2, 25, 36), 3);
    c.strokePath();
    c.setFillColor(grey);
    c.fillEllipse(Rect(9, 8, 11, 11));
    c.fillRect(Rect(7, 24, 15, 2));
    c.fillRect(Rect(7, 29, 15, 2));
    c.fillRect(Rect(13.5, 41, 2, 12));
    c.fillRect(Rect(8.5, 46, 12, 2));
  });
  // Two strokes through the disc's centre (10, 10), each end 3.5 points from it on both axes, form
  // the cross.
  icon("img_cross_40x40", 20, 20, [](GraphicsContext& c) {
    c.setFillColor(Color::hex(0x000000, 0.55));
    c.fillEllipse(Rect(1, 1, 18, 18));
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(kit::Point{6.5, 6.5});
    c.lineTo(kit::Point{13.5, 13.5});
    c.moveTo(kit::Point{13.5, 6.5});
    c.lineTo(kit::Point{6.5, 13.5});
    c.strokePath();
  });
  // One six-point bolt shared by the three flash icons: off adds a slash from corner to corner,
  // auto a small "A" at the bottom right.
  auto bolt = [](GraphicsContext& c) {
    c.setFillColor(Color::white());
    fillPolygon(c, {{17, 4}, {8, 17}, {14, 17}, {11, 26}, {21, 12}, {15, 12}});
  };
  icon("flashing_on", 30, 30, [bolt](GraphicsContext& c) { bolt(c); });
  icon("flashing_off", 30, 30, [bolt](GraphicsContext& c) {
    bolt(c);
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(kit::Point{5, 5});
    c.lineTo(kit::Point{25, 25});
    c.strokePath();
  });
  icon("flashing_auto", 30, 30, [bolt](GraphicsContext& c) {
    bolt(c);
    text(c, "A", Rect(19, 14, 11, 14), 11, Color::white(), true);
  });
  icon("img_shoot_682x432", 341, 216, [](GraphicsContext& c) {
    // Corner marks and a faint outline of the card, with the holder's picture at the right.
    c.setStrokeColor(Color::white(1, 0.5));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect(Rect(2, 2, 337, 212), 10);
    c.strokePath();
    c.setStrokeColor(Color::hex(0x3a92ff));
    c.setLineWidth(4);
    // l is the arm length of each corner mark; every moveTo starts a separate L so the corners are
    // not joined, and the 2-point inset keeps the 4-point line inside the 341 x 216 picture.
    const double w = 341, h = 216, l = 28;
    c.beginPath();
    c.moveTo(kit::Point{2, l}); c.lineTo(kit::Point{2, 2}); c.lineTo(kit::Point{l, 2});
    c.moveTo(kit::Point{w - l, 2}); c.lineTo(kit::Point{w - 2, 2}); c.lineTo(kit::Point{w - 2, l});
    c.moveTo(kit::Point{w - 2, h - l}); c.lineTo(kit::Point{w - 2, h - 2}); c.lineTo(kit::Point{w - l, h - 2});
    c.moveTo(kit::Point{l, h - 2}); c.lineTo(kit::Point{2, h - 2}); c.lineTo(kit::Point{2, h - l});
    c.strokePath();
    c.setStrokeColor(Color::white(1, 0.45));
    c.setLineWidth(1.5);
    // The dash pattern is set only after the corner marks are stroked, so only the photo outline
    // is dashed.
    c.setLineDash({6, 4});
    c.beginPath();
    c.addRoundedRect(Rect(232, 28, 84, 104), 6);
    c.strokePath();
  });
  icon("btn_default_102x102", 51, 51, [](GraphicsContext& c) {
    c.setFillColor(Color::white());
    c.fillEllipse(Rect(1, 1, 49, 49));
    c.setStrokeColor(Color::hex(0x333333));
    c.setLineWidth(2);
    // A thinner dark ring inside the white disc, 5 points in from its edge.
    c.strokeEllipse(Rect(6, 6, 39, 39));
  });
  icon("btn_image_104x104", 52, 52, [](GraphicsContext& c) {
    c.setFillColor(Color::hex(0x000000, 0.45));
    c.beginPath();
    c.addRoundedRect(Rect(4, 4, 44, 44), 8);
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.addRoundedRect(Rect(12, 15, 28, 22), 3);
    c.strokePath();
    c.setFillColor(Color::white());
    fillPolygon(c, {{14, 35}, {22, 25}, {28, 31}, {32, 27}, {38, 35}});
    c.fillEllipse(Rect(31, 18, 5, 5));
  });
  icon("touch_focus_x", 60, 60, [](GraphicsContext& c) {
    c.setStrokeColor(Color::hex(0xffcc00));
    c.setLineWidth(1.5);
    c.strokeRect(Rect(1, 1, 58, 58));
    c.beginPath();
    c.moveTo(kit::Point{30, 1}); c.lineTo(kit::Point{30, 7});
    c.moveTo(kit::Point{30, 53}); c.lineTo(kit::Point{30, 59});
    c.moveTo(kit::Point{1, 30}); c.lineTo(kit::Point{7, 30});
    c.moveTo(kit::Point{53, 30}); c.lineTo(kit::Point{59, 30});
    c.strokePath();
  });
  // Draws a white card outlined in colour with content lines, then a round mark from (55, 31) to
  // (83, 59), just inside the 85 x 60 icon; checked puts a white tick on it, otherwise a "?".
  auto badge = [](GraphicsContext& c, Color colour, bool checked) {
    // An ID card with a round mark over its corner.
    c.setFillColor(Color::white());
    c.setStrokeColor(colour);
    c.setLineWidth(2.5);
    c.beginPath();
    c.addRoundedRect(Rect(6, 6, 62, 42), 5);
    c.fillPath();
    // The rounded rect is added again for the stroke because a new path is begun after the fill.
    c.beginPath();
    c.addRoundedRect(Rect(6, 6, 62, 42), 5);
    c.strokePath();
    c.setFillColor(colour);
    c.fillEllipse(Rect(14, 15, 14, 14));
    c.fillRect(Rect(34, 17, 26, 3));
    c.fillRect(Rect(34, 25, 20, 3));
    c.fillRect(Rect(14, 36, 46, 3));
    c.fillEllipse(Rect(55, 31, 28, 28));
    c.setStrokeColor(Color::white());
    c.setLineWidth(3);
    c.beginPath();
    if (checked) {
      c.moveTo(kit::Point{62, 45}); c.lineTo(kit::Point{67, 50}); c.lineTo(kit::Point{76, 39});
      c.strokePath();
    } else {
      c.strokePath();
      text(c, "?", Rect(55, 32, 28, 26), 18, Color::white(), true, kit::TextAlignment::Center);
    }
  };
  // The same badge in two colours, one with the tick and one with the "?".
  icon("img_yiqueren", 85, 60, [badge](GraphicsContext& c) { badge(c, Color::hex(0x3a92ff), true); });
  icon("img_weirenzheng", 85, 60, [badge](GraphicsContext& c) { badge(c, Color::hex(0xc6c6c6), false); });
  // The three button backgrounds differ only in fill colour.
  auto button = [](GraphicsContext& c, Color colour) {
    c.setFillColor(colour);
    c.beginPath();
    c.addRoundedRect(Rect(0, 0, 30, 30), 4);
    c.fillPath();
  };
  icon("my_buy_button_background_normal", 30, 30, [button](GraphicsContext& c) { button(c, Color::hex(0xf0503c)); });
  icon("my_buy_button_background_highlight", 30, 30, [button](GraphicsContext& c) { button(c, Color::hex(0xc83c2c)); });
  icon("my_buy_button_background_disabled", 30, 30, [button](GraphicsContext& c) { button(c, Color::hex(0xf5b0a6)); });
  return 0;
}
