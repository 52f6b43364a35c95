#include "kit/render/Renderer.h"

#include <gtest/gtest.h>

#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"

namespace kit {
namespace {

constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};

bool isInk(Pixel p) { return p.alpha > 0 && (p.red < 200 || p.green < 200 || p.blue < 200); }

// Counts non-white pixels of a rect in points.
int inkIn(const Image& image, const Rect& points) {
  int count = 0;
  const double s = image.scale();
  for (int y = static_cast<int>(points.minY() * s); y < static_cast<int>(points.maxY() * s); ++y)
    for (int x = static_cast<int>(points.minX() * s); x < static_cast<int>(points.maxX() * s); ++x)
      if (isInk(image.pixelAt(x, y))) ++count;
  return count;
}

class DiagonalView : public View {
 public:
  using View::View;
  void draw(GraphicsContext& context) override {
    context.setStrokeColor(Color::rgba(0, 0, 1));
    context.setLineWidth(2);
    context.beginPath();
    context.moveTo({0, 0});
    context.lineTo({bounds().width(), bounds().height()});
    context.strokePath();
  }
};

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() { installTextMetrics(); }
  ~RendererTest() override { setTextMeasurer({}); }

  testsupport::ManualTime time_;
};

TEST_F(RendererTest, SmallTreeToPng) {
  auto root = std::make_shared<View>(Rect(0, 0, 200, 120));
  root->setBackgroundColor(Color::white());
  auto red = std::make_shared<View>(Rect(10, 10, 40, 30));
  red->setBackgroundColor(Color::rgba(1, 0, 0));
  root->addSubview(red);
  auto hidden = std::make_shared<View>(Rect(60, 10, 40, 30));
  hidden->setBackgroundColor(Color::rgba(0, 0, 1));
  hidden->setHidden(true);
  root->addSubview(hidden);
  auto label = std::make_shared<Label>(Rect(10, 60, 180, 24));
  label->setText("持有金额 12,345.67 元");
  label->setFont(Font::system(14));
  label->setTextColor(Color::black());
  root->addSubview(label);

  const Bytes png = renderViewPng(*root);
  auto image = decodeImage(png, 2.0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 400);
  EXPECT_EQ(image->pixelHeight(), 240);
  EXPECT_EQ(image->pixelAt(30 * 2, 25 * 2), kRed);
  EXPECT_EQ(image->pixelAt(80 * 2, 25 * 2), kWhite);  // hidden views don't show

  // A styled run colours its part of the text.
  auto amount = std::make_shared<Label>(Rect(10, 90, 180, 24));
  amount->setStyledText("收益 +8.88", {TextStyleRun{TextRange{3, 5}, Color::rgba(1, 0, 0), std::nullopt}});
  root->addSubview(amount);
  const Image styled = renderView(*root, 2);
  int redInk = 0;
  for (int y = 90 * 2; y < 114 * 2; ++y)
    for (int x = 10 * 2; x < 190 * 2; ++x) {
      const Pixel p = styled.pixelAt(x, y);
      if (p.red > 200 && p.green < 80 && p.blue < 80) ++redInk;
    }
  EXPECT_GT(redInk, 30);
  amount->removeFromSuperview();

  // The label's ink lies inside its frame.
  const int inside = inkIn(*image, label->frame());
  EXPECT_GT(inside, 300);
  EXPECT_EQ(inkIn(*image, Rect(0, 90, 200, 30)), 0);
  EXPECT_EQ(inkIn(*image, Rect(0, 45, 200, 14)), 0);
}

TEST_F(RendererTest, CornersBordersAlphaClippingAndDrawHooks) {
  auto root = std::make_shared<View>(Rect(0, 0, 200, 100));
  root->setBackgroundColor(Color::white());
  auto card = std::make_shared<View>(Rect(10, 10, 80, 80));
  card->setBackgroundColor(Color::rgba(1, 0, 0));
  card->setCornerRadius(20);
  card->setBorderWidth(4);
  card->setBorderColor(Color::rgba(0, 0, 0));
  card->setClipsToBounds(true);
  auto spill = std::make_shared<View>(Rect(60, 60, 60, 60));  // reaches past the card
  spill->setBackgroundColor(Color::rgba(0, 1, 0));
  card->addSubview(spill);
  root->addSubview(card);
  auto faint = std::make_shared<View>(Rect(110, 10, 40, 40));
  faint->setBackgroundColor(Color::rgba(0, 0, 1));
  faint->setAlpha(0.5);
  root->addSubview(faint);
  auto hook = std::make_shared<DiagonalView>(Rect(150, 50, 40, 40));
  root->addSubview(hook);

  const Image image = renderView(*root, 2);
  EXPECT_EQ(image.pixelAt(11 * 2, 11 * 2), kWhite);  // the rounded corner is cut
  EXPECT_EQ(image.pixelAt(50 * 2, 12 * 2).red, 0);   // the border along the top edge
  EXPECT_EQ(image.pixelAt(50 * 2, 30 * 2), kRed);
  EXPECT_EQ(image.pixelAt(80 * 2, 80 * 2).green, 255);  // the child inside the card
  EXPECT_EQ(image.pixelAt(100 * 2, 80 * 2), kWhite);    // clipped where it leaves the card
  const Pixel half = image.pixelAt(130 * 2, 30 * 2);
  EXPECT_NEAR(half.red, 128, 3);
  EXPECT_EQ(half.blue, 255);
  EXPECT_EQ(image.pixelAt(170 * 2, 70 * 2).blue, 255);  // the draw hook's diagonal
  EXPECT_FALSE(hook->needsDisplay());
}

TEST_F(RendererTest, AnAnimatingSpinnerDrawsItsSpokesOnADarkOverlay) {
  auto root = std::make_shared<View>(Rect(0, 0, 60, 60));
  root->setBackgroundColor(Color::rgba(0, 0, 0));
  auto spinner = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
  spinner->setFrame(Rect(10, 10, 37, 37));
  root->addSubview(spinner);
  spinner->startAnimating();
  const Image image = renderView(*root, 2);
  // Light spokes round the centre, none in the middle.
  int light = 0;
  for (int y = 10 * 2; y < 47 * 2; ++y)
    for (int x = 10 * 2; x < 47 * 2; ++x)
      if (image.pixelAt(x, y).green > 60) ++light;
  EXPECT_GT(light, 100);
  EXPECT_LT(image.pixelAt(static_cast<int>(28.5 * 2), static_cast<int>(28.5 * 2)).green, 20);
  // Stopped, it hides and nothing is drawn.
  spinner->stopAnimating();
  const Image stopped = renderView(*root, 2);
  for (int y = 10 * 2; y < 47 * 2; y += 3)
    for (int x = 10 * 2; x < 47 * 2; x += 3) ASSERT_LT(stopped.pixelAt(x, y).green, 20) << x << "," << y;
}

TEST_F(RendererTest, ButtonsShowBackgroundImageAndTitle) {
  auto root = std::make_shared<View>(Rect(0, 0, 160, 60));
  root->setBackgroundColor(Color::white());
  auto button = std::make_shared<Button>(Rect(10, 10, 140, 40));
  Image background = Image::filled(Color::hex(0xF02216), Size{5, 5}, 1);
  background.setCapInsets(EdgeInsets{2, 2, 2, 2});
  button->setBackgroundImage(std::make_shared<const Image>(background));
  button->setTitle("确定");
  button->setTitleColor(Color::white());
  root->addSubview(button);
  const Image image = renderView(*root, 2);
  EXPECT_EQ(image.pixelAt(12 * 2, 12 * 2), (Pixel{0xF0, 0x22, 0x16, 255}));
  // The white title shows on the red middle.
  int whiteInk = 0;
  for (int y = 20 * 2; y < 40 * 2; ++y)
    for (int x = 50 * 2; x < 110 * 2; ++x)
      if (image.pixelAt(x, y).green > 200) ++whiteInk;
  EXPECT_GT(whiteInk, 50);
}

TEST_F(RendererTest, AShortenedLineIsDrawnAsItIsListed) {
  // Each label drawn shortened looks exactly like a label holding the text it lists.
  struct Case {
    const char* text;
    double width;
    LineBreakMode mode;
    TextAlignment alignment;
  };
  const Case cases[] = {
      {"支持人数12345678人", 100, LineBreakMode::TruncateTail, TextAlignment::Left},
      {"12.3456789万元", 60, LineBreakMode::TruncateTail, TextAlignment::Right},
      {"123456789012345", 70, LineBreakMode::TruncateTail, TextAlignment::Center},
      {"瓦诺货币A基金收益", 70, LineBreakMode::TruncateHead, TextAlignment::Left},
      {"abcdefghijklmnopqrstuvwxyz", 101, LineBreakMode::TruncateMiddle, TextAlignment::Left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto draw = [&](const std::string& text, LineBreakMode mode) {
      auto root = std::make_shared<View>(Rect(0, 0, 160, 30));
      root->setBackgroundColor(Color::white());
      auto label = std::make_shared<Label>(Rect(10, 5, c.width, 20));
      label->setFont(Font::system(14));
      label->setTextAlignment(c.alignment);
      label->setLineBreakMode(mode);
      label->setText(text);
      root->addSubview(label);
      return std::make_pair(renderView(*root, 2), label->drawnText());
    };
    const auto [shortened, listed] = draw(c.text, c.mode);
    ASSERT_NE(listed, c.text);
    const auto [plain, same] = draw(listed, LineBreakMode::Clip);
    ASSERT_EQ(same, listed);
    EXPECT_TRUE(shortened.pixels() == plain.pixels()) << listed;
  }
}

TEST_F(RendererTest, AFieldOrTextViewIsDrawnAsItIsListed) {
  // Each field or text view that cannot show all it holds looks exactly like one holding the text it
  // lists (a field wider than that, where nothing more is shortened): a placeholder shortened, a
  // number cut at the box, a text view's lines its height holds (not a sliver of the next).
  const std::string brief = "每月一次的海边旧书市集：两百个摊位、一条沙滩和一整天的阳光。";
  struct Case {
    const char* name;
    enum { Placeholder, Text, TextViewText } kind;
    std::string text;
    Rect frame;
  };
  const Case cases[] = {
      {"a placeholder", Case::Placeholder, "请输入短信验证码", Rect(10, 5, 110, 42)},
      {"a card number", Case::Text, "6225 8800 0000 1234 9999", Rect(10, 5, 150, 42)},
      {"a text view", Case::TextViewText, brief, Rect(10, 5, 128, 36)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](const std::string& text, double wider) {
      auto root = std::make_shared<View>(Rect(0, 0, 220, 50));
      root->setBackgroundColor(Color::white());
      std::shared_ptr<View> input;
      if (c.kind == Case::TextViewText) {
        auto view = std::make_shared<TextView>(c.frame);
        view->setFont(Font::system(10));
        view->setText(text);
        input = view;
      } else {
        auto field = std::make_shared<TextField>(
            Rect(c.frame.x(), c.frame.y(), c.frame.width() + wider, c.frame.height()));
        field->setFont(Font::system(16));
        if (c.kind == Case::Placeholder) field->setPlaceholder(text);
        if (c.kind == Case::Text) field->setText(text);
        input = field;
      }
      root->addSubview(input);
      return std::make_pair(renderView(*root, 2), input->shownText().value_or(""));
    };
    const auto [cut, listed] = draw(c.text, 0);
    ASSERT_NE(listed, c.text);
    const auto [plain, same] = draw(listed, 50);
    ASSERT_EQ(same, listed);
    // (Within the box the cut one draws in: the wider one's last glyph may overhang it a little.)
    const int right = static_cast<int>(c.frame.maxX() * 2);
    int differing = 0;
    for (int y = 0; y < cut.pixelHeight(); ++y)
      for (int x = 0; x < right; ++x) differing += cut.pixelAt(x, y) != plain.pixelAt(x, y);
    EXPECT_EQ(differing, 0) << listed;
  }
}

TEST_F(RendererTest, AFocusedFieldShowsTheKeyboardOfItsKind) {
  auto window = std::make_shared<Window>(Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto field = std::make_shared<TextField>(Rect(20, 100, 280, 40));
  field->setKeyboardType(KeyboardType::NumberPad);
  window->addSubview(field);
  const Image before = renderView(*window, 1);
  ASSERT_TRUE(field->becomeFirstResponder());
  time_.fastForward(1);
  ASSERT_TRUE(window->isKeyboardVisible());
  const Image shown = renderView(*window, 1);
  const Rect keys = window->keyboardFrame();
  auto changed = [&](const Image& image) {
    int count = 0;
    for (int y = static_cast<int>(keys.minY()); y < static_cast<int>(keys.maxY()); ++y)
      for (int x = 0; x < 320; ++x) count += image.pixelAt(x, y) != before.pixelAt(x, y);
    return count;
  };
  // The grey panel under the keys, the white keys with their digits on it.
  EXPECT_GT(changed(shown), static_cast<int>(keys.width() * keys.height() / 10));
  const Pixel panel = shown.pixelAt(static_cast<int>(keys.x() + 2), static_cast<int>(keys.y() + 2));
  EXPECT_LT(panel.red, 230);
  EXPECT_EQ(shown.pixelAt(static_cast<int>(keys.x() + 12), static_cast<int>(keys.y() + 12)), kWhite);
  EXPECT_GT(inkIn(shown, Rect(keys.x(), keys.y(), keys.width() / 3, keys.height() / 4)), 20);  // "1"
  field->resignFirstResponder();
  time_.fastForward(1);
  EXPECT_EQ(changed(renderView(*window, 1)), 0);
}

TEST_F(RendererTest, WritesAPngFile) {
  testsupport::TempDir dir;
  auto root = std::make_shared<View>(Rect(0, 0, 20, 10));
  root->setBackgroundColor(Color::rgba(1, 0, 0));
  Error error;
  ASSERT_TRUE(writeViewPng(*root, dir / "shot.png", 2, &error)) << error.localizedDescription;
  auto image = loadImageFile(dir / "shot.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 40);
  // A file where a folder should be: the write fails and says so.
  EXPECT_FALSE(writeViewPng(*root, dir / "shot.png" / "inner.png", 2, &error));
  EXPECT_EQ(error.domain, kGraphicsErrorDomain);
}

TEST_F(RendererTest, AKeptBitmapIsRedrawnInPlaceFrameAfterFrame) {
  auto window = std::make_shared<Window>(Rect(0, 0, 60, 40));
  window->setBackgroundColor(Color::clear());  // the glass shows through
  auto box = std::make_shared<View>(Rect(10, 10, 20, 10));
  box->setBackgroundColor(Color::rgba(1, 0, 0));
  window->addSubview(box);

  ViewRenderer renderer;
  const Image& first = renderer.render(*window, 2);
  const auto* pixels = first.pixels().data();
  EXPECT_EQ(first.pixelWidth(), 120);
  EXPECT_EQ(first.pixelAt(20 * 2, 15 * 2), kRed);
  EXPECT_EQ(first.pixelAt(2, 2), kWhite);
  EXPECT_EQ(first.pixels(), renderView(*window, 2).pixels());  // the same picture as a fresh render

  // The next frame: the box moved; the old place shows the window's glass again, in the same pixels.
  box->setFrame(Rect(35, 10, 20, 10));
  const Image& second = renderer.render(*window, 2);
  EXPECT_EQ(&second, &first);
  EXPECT_EQ(second.pixels().data(), pixels);
  EXPECT_EQ(second.pixelAt(20 * 2, 15 * 2), kWhite);
  EXPECT_EQ(second.pixelAt(40 * 2, 15 * 2), kRed);

  // A view that is not a window starts each frame transparent, not with the last frame's pixels.
  auto plain = std::make_shared<View>(Rect(0, 0, 60, 40));
  auto dot = std::make_shared<View>(Rect(0, 0, 10, 10));
  dot->setBackgroundColor(Color::rgba(1, 0, 0));
  plain->addSubview(dot);
  ViewRenderer plainRenderer;
  EXPECT_EQ(plainRenderer.render(*plain, 1).pixelAt(5, 5), kRed);
  dot->setHidden(true);
  EXPECT_EQ(plainRenderer.render(*plain, 1).pixelAt(5, 5), Pixel{});

  // Another size or scale makes a new bitmap of the new size.
  const Image& larger = renderer.render(*window, 3);
  EXPECT_EQ(larger.pixelWidth(), 180);
  EXPECT_EQ(larger.pixelAt(40 * 3, 15 * 3), kRed);
  window->setFrame(Rect(0, 0, 30, 40));
  EXPECT_EQ(renderer.render(*window, 3).pixelWidth(), 90);
}

}  // namespace
}  // namespace kit
