#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

using kit::Rect;

namespace {

std::shared_ptr<kit::Label> label(const std::string& text, Rect frame) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setText(text);
  return l;
}

class RetryButton : public kit::Button {
 public:
  using Button::Button;
};

using ScreenTesterTest = UiTest;

}  // namespace

TEST_F(ScreenTesterTest, DumpListsVisibleTextsInTreeOrderWithWindowFrames) {
  auto screen = std::make_shared<kit::View>(Rect(0, 0, 320, 568));
  window->addSubview(screen);
  auto header = std::make_shared<kit::View>(Rect(10, 20, 300, 100));
  screen->addSubview(header);
  header->addSubview(label("昨日收益(元)", Rect(5, 5, 110, 17.5)));  // wide enough to show it whole
  header->addSubview(label("", Rect(5, 30, 100, 20)));               // empty: not listed
  auto retry = std::make_shared<RetryButton>(Rect(96, 300, 128, 44));
  retry->setTitle("请点击重试");
  screen->addSubview(retry);
  auto field = std::make_shared<kit::TextField>(Rect(15, 400, 290, 40));
  field->setPlaceholder("请输入手机号");
  screen->addSubview(field);
  auto multiline = label("第一行\n\"第二行\"", Rect(0, 480, 320, 60));
  multiline->setNumberOfLines(0);
  screen->addSubview(multiline);

  EXPECT_EQ(tester.dump(),
            "Label \"昨日收益(元)\" 15,25,110,17.5\n"
            "RetryButton \"请点击重试\" 96,300,128,44\n"
            "TextField \"请输入手机号\" 15,400,290,40\n"
            "Label \"第一行\\n\\\"第二行\\\"\" 0,480,320,60\n");
}

TEST_F(ScreenTesterTest, HiddenTransparentClippedAndOffscreenTextsAreNotShown) {
  auto clipper = std::make_shared<kit::View>(Rect(0, 0, 100, 100));
  clipper->setClipsToBounds(true);
  window->addSubview(clipper);
  clipper->addSubview(label("inside", Rect(10, 10, 50, 20)));
  clipper->addSubview(label("clipped", Rect(150, 10, 50, 20)));
  window->addSubview(label("offscreen", Rect(400, 10, 50, 20)));
  auto faded = label("faded", Rect(10, 200, 50, 20));
  faded->setAlpha(0);
  window->addSubview(faded);
  auto parent = std::make_shared<kit::View>(Rect(0, 300, 320, 100));
  parent->setHidden(true);
  parent->addSubview(label("in hidden parent", Rect(0, 0, 100, 20)));
  window->addSubview(parent);
  auto half = label("half", Rect(80, 10, 50, 20));
  clipper->addSubview(half);

  std::vector<std::string> texts;
  for (auto& s : tester.shownTexts()) texts.push_back(s.text);
  // The line the clipper cuts shows what can be read of it.
  EXPECT_EQ(texts, (std::vector<std::string>{"inside", "ha"}));
  kit::Rect visible;
  ASSERT_TRUE(tester.isVisible(*half, &visible));
  EXPECT_EQ(visible, Rect(80, 10, 20, 20));
  EXPECT_THROW(tester.tap("clipped"), kit::ScreenTestFailure);
  EXPECT_FALSE(tester.isShown("clipped"));
}

TEST_F(ScreenTesterTest, AHiddenViewShowsNothingOfItsOwnNorOfItsSubviews) {
  auto panel = std::make_shared<kit::View>(Rect(0, 0, 320, 100));
  window->addSubview(panel);
  panel->addSubview(label("可见", Rect(10, 10, 100, 20)));
  EXPECT_TRUE(tester.isShown("可见"));
  panel->setHidden(true);
  EXPECT_FALSE(tester.isShown("可见"));
  EXPECT_EQ(tester.dump(), "");
  EXPECT_THROW(tester.tap("可见"), kit::ScreenTestFailure);
}

TEST_F(ScreenTesterTest, AClippedAwayTextIsNotShownWhileItsSiblingInsideIs) {
  auto list = std::make_shared<kit::View>(Rect(0, 100, 320, 100));
  list->setClipsToBounds(true);
  window->addSubview(list);
  list->addSubview(label("第一行", Rect(0, 0, 320, 40)));
  list->addSubview(label("滚出去的行", Rect(0, 120, 320, 40)));
  EXPECT_TRUE(tester.isShown("第一行"));
  EXPECT_FALSE(tester.isShown("滚出去的行"));
  // Without the clip it draws outside its parent and shows.
  list->setClipsToBounds(false);
  EXPECT_TRUE(tester.isShown("滚出去的行"));
}

TEST_F(ScreenTesterTest, ATextUnderAnOpaqueViewInFrontIsNotShown) {
  auto home = std::make_shared<kit::View>(Rect(0, 0, 320, 568));
  window->addSubview(home);
  home->addSubview(label("瓦诺货币A", Rect(15, 200, 150, 20)));
  home->addSubview(label("瓦诺货币A", Rect(15, 400, 150, 20)));
  EXPECT_EQ(tester.findAll("瓦诺货币A").size(), 2u);

  // A dimming veil lets the text through; an opaque panel in front hides what it wholly covers.
  auto veil = std::make_shared<kit::View>(Rect(0, 0, 320, 568));
  veil->setBackgroundColor(kit::Color::black().withAlpha(0.4));
  window->addSubview(veil);
  EXPECT_EQ(tester.findAll("瓦诺货币A").size(), 2u);
  auto panel = std::make_shared<kit::View>(Rect(0, 150, 320, 100));
  panel->setBackgroundColor(kit::Color::white());
  window->addSubview(panel);
  EXPECT_EQ(tester.findAll("瓦诺货币A").size(), 1u);
  EXPECT_EQ(tester.dump(), "Label \"瓦诺货币A\" 15,400,150,20\n");
  // The visible copy is the one a tap picks.
  EXPECT_EQ(tester.findOne(kit::find::text("瓦诺货币A").first())->frame().y(), 400);

  // Half covered still shows; a panel's own texts are in front of it, not under it.
  panel->setFrame(Rect(0, 150, 320, 60));
  EXPECT_EQ(tester.findAll("瓦诺货币A").size(), 2u);
  panel->setFrame(Rect(0, 150, 320, 100));
  panel->addSubview(label("详情", Rect(10, 10, 100, 20)));
  EXPECT_TRUE(tester.isShown("详情"));
  // A panel fading in hides nothing until it is fully opaque.
  panel->setAlpha(0.5);
  EXPECT_EQ(tester.findAll("瓦诺货币A").size(), 2u);
  panel->setAlpha(1);

  // A full-screen picture without transparency covers as a background does; one with it does not.
  panel->removeFromSuperview();
  auto guide = std::make_shared<kit::ImageView>(Rect(0, 0, 320, 568));
  guide->setImage(std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::hex(0x3366cc), {4, 4})));
  window->addSubview(guide);
  EXPECT_FALSE(tester.isShown("瓦诺货币A"));
  EXPECT_THROW(tester.tap("瓦诺货币A"), kit::ScreenTestFailure);
  guide->setImage(std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::white(1, 0.5), {4, 4})));
  EXPECT_TRUE(tester.isShown("瓦诺货币A"));
}

// A keyboard's toolbar over a form's last field, a panel sliding over a list: what a text shows past
// the edge of an opaque view in front is what can be read of it.
TEST_F(ScreenTesterTest, ATextPartlyUnderOpaqueViewsInFrontShowsWhatTheyLeave) {
  kit::setTextMeasurer({});  // at 10 points: CJK 10 wide
  const std::string brief = "每月一次的海边旧书市集：两百个摊位、一条沙滩和一整天的阳光。";
  const double line = kit::Font::system(10).lineHeight();
  // 120 points hold twelve characters a line: three lines from y = 100.
  const Rect box(10, 100, 120, 3 * line);
  struct Case {
    const char* name;
    bool textView;
    std::vector<Rect> covers;  // opaque views in front, in the window
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"a panel beside it", false, {Rect(200, 0, 120, 568)}, brief},
      {"a toolbar over the last two lines",
       false,
       {Rect(0, 100 + line, 320, 300)},
       "每月一次的海边旧书市集："},
      {"a panel over the right half",
       false,
       {Rect(70, 0, 250, 568)},
       "每月一次的海\n两百个摊位、\n整天的阳光。"},
      {"a badge over the middle of the first line",
       false,
       {Rect(50, 100, 30, line)},
       "每月一次\n旧书市集：\n两百个摊位、一条沙滩和一整天的阳光。"},
      {"two panels that each cover half",
       false,
       {Rect(0, 0, 320, 100 + 1.5 * line), Rect(0, 100 + 1.5 * line, 320, 468)},
       std::nullopt},
      {"a toolbar over a text view's second line", true, {}, "每月一次的海边旧书市集："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<kit::View> text;
    std::vector<Rect> covers = c.covers;
    if (c.textView) {
      // The form's detail field: two lines high, its second line under the toolbar.
      auto view = std::make_shared<kit::TextView>(Rect(box.x() - 4, box.y(), 128, 60));
      view->setFont(kit::Font::system(10));
      view->setText(brief.substr(0, 24 * 3));
      covers.push_back(Rect(0, box.y() + view->textBox().y() + line, 320, 300));
      text = view;
    } else {
      auto shown = label(brief, box);
      shown->setFont(kit::Font::system(10));
      shown->setNumberOfLines(0);
      shown->setLineBreakMode(kit::LineBreakMode::CharWrap);
      text = shown;
    }
    window->addSubview(text);
    std::vector<std::shared_ptr<kit::View>> panels;
    for (const Rect& cover : covers) {
      panels.push_back(std::make_shared<kit::View>(cover));
      panels.back()->setBackgroundColor(kit::Color::white());
      window->addSubview(panels.back());
    }
    std::optional<std::string> read;
    for (const auto& s : tester.shownTexts()) {
      if (s.view == text) read = s.text;
    }
    EXPECT_EQ(read, c.shown) << tester.dump();
    EXPECT_EQ(tester.isVisible(*text), c.shown.has_value());
    for (const auto& panel : panels) panel->removeFromSuperview();
    text->removeFromSuperview();
  }
}

// The finger goes where the view shows: above a toolbar that covers its middle, not into the toolbar.
TEST_F(ScreenTesterTest, ATapLandsOnThePartOfAViewThatShows) {
  auto button = std::make_shared<kit::Button>(Rect(10, 100, 100, 100));
  button->setTitle("保存");
  window->addSubview(button);
  int taps = 0;
  button->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  auto toolbar = std::make_shared<kit::View>(Rect(0, 130, 320, 100));
  toolbar->setBackgroundColor(kit::Color::white());
  window->addSubview(toolbar);
  tester.tap(*button);
  EXPECT_EQ(taps, 1);
  // A second panel over the rest leaves nothing to tap.
  auto header = std::make_shared<kit::View>(Rect(0, 0, 320, 130));
  header->setBackgroundColor(kit::Color::white());
  window->addSubview(header);
  EXPECT_THROW(tester.tap(*button), kit::ScreenTestFailure);
  EXPECT_EQ(taps, 1);
}

TEST_F(ScreenTesterTest, AShortenedTextShowsAsDrawn) {
  kit::setTextMeasurer({});  // the fixed approximation: digits 0.5 em, CJK 1 em
  struct Case {
    kit::LineBreakMode mode;
    double width;
    const char* shown;
  };
  // At 10 points "12.3万" is 30 wide and "…" 5; a line that overhangs by less than a point stays whole.
  const Case cases[] = {
      {kit::LineBreakMode::TruncateTail, 29.5, "12.3万"}, {kit::LineBreakMode::TruncateTail, 25, "12.3…"},
      {kit::LineBreakMode::TruncateTail, 22, "12.…"},     {kit::LineBreakMode::TruncateHead, 25, "….3万"},
      {kit::LineBreakMode::TruncateMiddle, 25, "12…万"},  {kit::LineBreakMode::TruncateTail, 4, "…"},
      // Cut at the edge with no ellipsis: what can be read is what fits, or the first line of a wrap.
      {kit::LineBreakMode::Clip, 25, "12.3"},             {kit::LineBreakMode::Clip, 30.5, "12.3万"},
      {kit::LineBreakMode::WordWrap, 25, "12.3"},         {kit::LineBreakMode::CharWrap, 12, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto amount = label("12.3万", Rect(10, 10, c.width, 20));
    amount->setFont(kit::Font::system(10));
    amount->setLineBreakMode(c.mode);
    window->addSubview(amount);
    EXPECT_TRUE(tester.isShown(c.shown));
    EXPECT_EQ(tester.isShown("12.3万"), std::string(c.shown) == "12.3万");
    EXPECT_EQ(amount->text(), "12.3万");
    amount->removeFromSuperview();
  }
}

TEST_F(ScreenTesterTest, ALineCutByAClippingViewOrTheEdgeShowsWhatCanBeRead) {
  kit::setTextMeasurer({});  // CJK 1 em: ten characters at 10 points are 100 wide
  struct Case {
    Rect clip;  // the clipping view, in the window
    Rect line;  // the label, in the clipping view
    kit::TextAlignment alignment;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {Rect(0, 0, 200, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二三四五六七八九十"},
      {Rect(0, 0, 70, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二三四五六"},
      {Rect(0, 0, 70, 40), Rect(-35, 10, 100, 20), kit::TextAlignment::Left, "五六七八九十"},
      {Rect(0, 0, 70, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Right, "一二三四"},
      {Rect(0, 0, 15, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, std::nullopt},
      {Rect(280, 0, 200, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left,
       "一二三"},  // the window's edge
      // A glyph more than half on screen reads; one less than half does not.
      {Rect(0, 0, 66, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二三四五六"},
      {Rect(0, 0, 64, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二三四五"},
      {Rect(0, 0, 70, 40), Rect(-34, 10, 100, 20), kit::TextAlignment::Left, "四五六七八九十"},
      {Rect(283, 0, 200, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二三"},
      {Rect(286, 0, 200, 40), Rect(10, 10, 120, 20), kit::TextAlignment::Left, "一二"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.value_or("(nothing)"));
    auto clip = std::make_shared<kit::View>(c.clip);
    clip->setClipsToBounds(true);
    window->addSubview(clip);
    auto line = label("一二三四五六七八九十", c.line);
    line->setFont(kit::Font::system(10));
    line->setTextAlignment(c.alignment);
    clip->addSubview(line);
    const bool whole = c.shown == "一二三四五六七八九十";
    EXPECT_EQ(tester.isShown("一二三四五六七八九十"), whole);
    if (c.shown) {
      EXPECT_TRUE(tester.isShown(*c.shown));
      EXPECT_NE(tester.dump().find("\"" + *c.shown + "\""), std::string::npos) << tester.dump();
    } else {
      EXPECT_TRUE(tester.shownTexts().empty()) << tester.dump();
    }
    clip->removeFromSuperview();
  }
}

// A button's title counts as it shows where the screen's edge or a clipping view around cuts it:
// what can be read of it, or nothing.
TEST_F(ScreenTesterTest, AButtonsTitleCutByTheEdgeOrAClippingViewShowsWhatCanBeRead) {
  kit::setTextMeasurer({});  // CJK 1 em: four characters at 10 points are 40 wide
  struct Case {
    const char* name;
    Rect clip;    // the clipping view, in the window
    Rect button;  // in the clipping view; the title is centred in it
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"whole", Rect(0, 0, 320, 100), Rect(10, 10, 300, 45), "退出登录"},
      {"a stub at the screen's right edge", Rect(0, 0, 320, 100), Rect(286, 10, 300, 45), std::nullopt},
      {"its left half under a clipping view", Rect(0, 0, 165, 100), Rect(10, 10, 300, 45), "退出"},
      {"cut above its middle by a clipping view", Rect(0, 0, 320, 28), Rect(10, 10, 300, 45), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = std::make_shared<kit::View>(c.clip);
    clip->setClipsToBounds(true);
    window->addSubview(clip);
    auto button = std::make_shared<kit::Button>(c.button);
    button->titleLabel()->setFont(kit::Font::system(10));
    button->setTitle("退出登录");
    clip->addSubview(button);
    button->layoutSubviews();
    EXPECT_EQ(tester.isShown("退出登录"), c.shown == "退出登录") << tester.dump();
    if (c.shown) {
      EXPECT_TRUE(tester.isShown(*c.shown)) << tester.dump();
    } else {
      EXPECT_EQ(tester.dump().find("退出"), std::string::npos) << tester.dump();
    }
    clip->removeFromSuperview();
  }
}

// A label of several lines that the screen's edge or a clipping view cuts counts as it shows: of each
// line what can be read (a line read in part on a line of its own), nothing of a line cut above its
// middle.
TEST_F(ScreenTesterTest, ALabelOfSeveralLinesCutByTheEdgeOrAClippingViewShowsWhatEachLineShows) {
  kit::setTextMeasurer({});
  const std::string brief = "每月一次的海边旧书市集：两百个摊位、一条沙滩和一整天的阳光。";
  const double line = kit::Font::system(10).lineHeight();
  struct Case {
    const char* name;
    Rect clip;   // the clipping view, in the window
    Rect label;  // in the clipping view: 120 points hold twelve characters a line, three lines
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"whole", Rect(0, 0, 320, 100), Rect(10, 10, 120, 3 * line), brief},
      {"two characters of each line at the screen's right edge", Rect(0, 0, 320, 100),
       Rect(300, 10, 120, 3 * line), "每月\n两百\n整天"},
      {"the first line under a clipping view", Rect(0, 0, 320, 10 + 1.25 * line), Rect(10, 10, 120, 3 * line),
       "每月一次的海边旧书市集："},
      {"two lines whole under a clipping view", Rect(0, 0, 320, 10 + 2 * line), Rect(10, 10, 120, 3 * line),
       "每月一次的海边旧书市集：两百个摊位、一条沙滩和一"},
      {"slivers of the last characters at the screen's left edge", Rect(-200, 0, 320, 100),
       Rect(85, 10, 120, 3 * line), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = std::make_shared<kit::View>(c.clip);
    clip->setClipsToBounds(true);
    window->addSubview(clip);
    auto shown = label(brief, c.label);
    shown->setFont(kit::Font::system(10));
    shown->setNumberOfLines(0);
    shown->setLineBreakMode(kit::LineBreakMode::CharWrap);
    clip->addSubview(shown);
    EXPECT_EQ(tester.isShown(brief), c.shown == brief) << tester.dump();
    if (c.shown) {
      EXPECT_TRUE(tester.isShown(*c.shown)) << tester.dump();
    } else {
      EXPECT_TRUE(tester.shownTexts().empty()) << tester.dump();
    }
    clip->removeFromSuperview();
  }
}

TEST_F(ScreenTesterTest, AButtonTooNarrowForItsTitleShowsItShortened) {
  kit::setTextMeasurer({});
  auto button = std::make_shared<kit::Button>(Rect(10, 10, 45, 30));
  button->titleLabel()->setFont(kit::Font::system(10));
  button->titleLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
  button->setTitle("一二三四五六七八九十");
  window->addSubview(button);
  EXPECT_FALSE(tester.isShown("一二三四五六七八九十"));
  EXPECT_TRUE(tester.isShown("一二三四…")) << tester.dump();
  button->setFrame(Rect(10, 10, 120, 30));
  button->layoutSubviews();
  EXPECT_TRUE(tester.isShown("一二三四五六七八九十"));
}

TEST_F(ScreenTesterTest, AWrappedLineOfOneWordIsNotCutInsideAWord) {
  kit::setTextMeasurer({});
  auto line = label("pay now please", Rect(10, 10, 50, 20));
  line->setFont(kit::Font::system(10));
  line->setLineBreakMode(kit::LineBreakMode::WordWrap);
  window->addSubview(line);
  // 50 points hold ten narrow characters: "pay now pl" fits, but the line breaks after "now".
  EXPECT_TRUE(tester.isShown("pay now"));
  EXPECT_FALSE(tester.isShown("pay now please"));
  line->setNumberOfLines(0);
  EXPECT_TRUE(tester.isShown("pay now")) << "its height holds one line";
  line->setFrame(Rect(10, 10, 50, 40));
  EXPECT_TRUE(tester.isShown("pay now please"));  // two lines
}

// A label of several lines lists the lines its height (and its line limit) holds, as they are drawn:
// a wrapped text cut where its lines end, a shortening one with the rest of the text on its last line.
TEST_F(ScreenTesterTest, ALabelOfSeveralLinesListsTheLinesItsHeightHolds) {
  kit::setTextMeasurer({});
  const std::string brief = "每月一次的海边旧书市集：两百个摊位、一条沙滩和一整天的阳光。";
  const double line = kit::Font::system(10).lineHeight();
  struct Case {
    const char* name;
    kit::LineBreakMode mode;
    double height;
    int lines;
    std::string shown;
  };
  const Case cases[] = {
      // 120 points hold twelve of these characters a line.
      {"one line high", kit::LineBreakMode::CharWrap, line, 0, "每月一次的海边旧书市集："},
      {"two lines high", kit::LineBreakMode::CharWrap, 2 * line + 0.5, 0,
       "每月一次的海边旧书市集：两百个摊位、一条沙滩和一"},
      {"three lines high", kit::LineBreakMode::CharWrap, 3 * line, 0, brief},
      {"three high, two allowed", kit::LineBreakMode::CharWrap, 3 * line, 2,
       "每月一次的海边旧书市集：两百个摊位、一条沙滩和一"},
      {"two lines, the tail shortened", kit::LineBreakMode::TruncateTail, 2 * line, 0,
       "每月一次的海边旧书市集：两百个摊位、一条沙滩和…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = label(brief, Rect(0, 0, 120, c.height));
    shown->setFont(kit::Font::system(10));
    shown->setNumberOfLines(c.lines);
    shown->setLineBreakMode(c.mode);
    window->addSubview(shown);
    EXPECT_EQ(shown->shownText(), c.shown);
    EXPECT_TRUE(tester.isShown(c.shown));
    shown->removeFromSuperview();
  }
}

// A number at the screen's edge (a yield beside the open side menu) lists the digits that show more
// than half, as a person reads them.
TEST_F(ScreenTesterTest, DigitsAtTheScreensEdgeReadWhenMoreThanHalfShows) {
  kit::setTextMeasurer({});  // digits 0.5 em: "26" at 10 points is 10 wide
  const struct {
    double x;
    std::optional<std::string> shown;
  } cases[] = {{309, "26"}, {312, "26"}, {313, "2"}, {318, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    auto yield = label("26", Rect(c.x, 10, 10, 20));
    yield->setFont(kit::Font::system(10));
    window->addSubview(yield);
    if (c.shown) {
      EXPECT_NE(tester.dump().find("Label \"" + *c.shown + "\""), std::string::npos) << tester.dump();
    } else {
      EXPECT_TRUE(tester.shownTexts().empty()) << tester.dump();
    }
    yield->removeFromSuperview();
  }
}

// Fields and text views are listed and found as they are drawn: a placeholder shortened with "…", a
// text cut to the characters its box holds, a focused text scrolled to its tail, a text view's lines
// that its height holds, and what the screen's edge leaves of any of them. Their whole text is not
// found where it does not show.
TEST_F(ScreenTesterTest, FieldsAndTextViewsShowAsDrawn) {
  kit::setTextMeasurer({});  // at 10 points: CJK 10 wide, ASCII and "…" 5
  const std::string email = "zhang.wei.the.very.long.name.of.a.user@example-company.com.cn";
  const std::string brief = "每月一次的海边旧书市集：两百个摊位、一条沙滩和一整天的阳光。";
  struct Case {
    const char* name;
    enum { Placeholder, Text, Focused, TextView, TextViewPlaceholder } kind;
    std::string whole;
    Rect frame;
    std::string shown;
  };
  const Case cases[] = {
      {"a placeholder that fits", Case::Placeholder, "请输入短信验证码", Rect(10, 10, 100, 30),
       "请输入短信验证码"},
      {"a placeholder shortened", Case::Placeholder, "请输入短信验证码", Rect(10, 10, 60, 30), "请输入短信…"},
      {"a card number cut", Case::Text, "6225 8800 0000 1234 9999", Rect(10, 10, 115, 30),
       "6225 8800 0000 1234 999"},
      {"a focused e-mail scrolled to its tail", Case::Focused, email, Rect(10, 10, 100, 30),
       email.substr(email.size() - 20)},
      {"a placeholder at the screen's edge", Case::Placeholder, "一二三四五六七八", Rect(270, 10, 100, 30),
       "一二三四五"},
      // 128 points leave 120 for the text: twelve characters a line, three lines.
      {"a text view two lines high", Case::TextView, brief, Rect(10, 10, 128, 30), brief.substr(0, 24 * 3)},
      {"a text view whole", Case::TextView, brief, Rect(10, 10, 128, 60), brief},
      {"a text view's placeholder one line high", Case::TextViewPlaceholder, brief, Rect(10, 10, 128, 30),
       brief.substr(0, 12 * 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<kit::View> input;
    if (c.kind == Case::TextView || c.kind == Case::TextViewPlaceholder) {
      auto view = std::make_shared<kit::TextView>(c.frame);
      view->setFont(kit::Font::system(10));
      if (c.kind == Case::TextView) view->setText(c.whole);
      if (c.kind == Case::TextViewPlaceholder) view->setPlaceholder(c.whole);
      input = view;
    } else {
      auto field = std::make_shared<kit::TextField>(c.frame);
      field->setFont(kit::Font::system(10));
      if (c.kind == Case::Placeholder) field->setPlaceholder(c.whole);
      if (c.kind != Case::Placeholder) field->setText(c.whole);
      input = field;
    }
    window->addSubview(input);
    if (c.kind == Case::Focused) {
      ASSERT_TRUE(input->becomeFirstResponder());
    }
    EXPECT_NE(tester.dump().find("\"" + c.shown + "\""), std::string::npos) << tester.dump();
    EXPECT_EQ(tester.findAll(c.shown), std::vector<std::shared_ptr<kit::View>>{input});
    EXPECT_EQ(tester.isShown(c.whole), c.shown == c.whole) << tester.dump();
    input->resignFirstResponder();
    input->removeFromSuperview();
  }
}

// A title that is a label of its own over its button (the SMS-code button of a form): while the button
// is disabled, a tap on the title says so instead of passing silently through to what lies behind.
TEST_F(ScreenTesterTest, TappingATitleOverADisabledButtonSaysItIsDisabled) {
  auto row = std::make_shared<kit::View>(Rect(0, 100, 320, 44));
  window->addSubview(row);
  auto send = std::make_shared<kit::View>(Rect(220, 0, 100, 44));
  row->addSubview(send);
  auto button = std::make_shared<kit::Button>(Rect(0, 0, 100, 44));
  send->addSubview(button);
  send->addSubview(label("获取验证码", Rect(0, 0, 90, 44)));
  int taps = 0;
  button->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  button->setEnabled(false);
  try {
    tester.tap("获取验证码");
    ADD_FAILURE() << "a tap on a disabled button's title passed";
  } catch (const kit::ScreenTestFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("tap: Label \"获取验证码\" 220,100,90,44 is disabled"),
              std::string::npos)
        << failure.what();
  }
  EXPECT_EQ(taps, 0);
  button->setEnabled(true);
  tester.tap("获取验证码");
  EXPECT_EQ(taps, 1);
}

TEST_F(ScreenTesterTest, PicturesReadForTransparencyAreForgottenWithThem) {
  auto guide = std::make_shared<kit::ImageView>(Rect(0, 0, 320, 568));
  guide->setContentMode(kit::ContentMode::ScaleToFill);
  window->addSubview(guide);
  window->addSubview(label("底下", Rect(10, 10, 100, 20)));
  const size_t before = kit::ScreenTester::pictureNotes();
  for (int i = 0; i < 1000; ++i) {
    // Each picture lives only while shown, as a slide show's would.
    guide->setImage(std::make_shared<const kit::Image>(
        kit::Image::filled(i % 2 ? kit::Color::hex(0x3366cc) : kit::Color::white(1, 0.5), {4, 4})));
    window->sendSubviewToBack(guide.get());
    ASSERT_EQ(tester.isVisible(*guide), true);
  }
  EXPECT_LE(kit::ScreenTester::pictureNotes(), before + 130);
  // What is remembered still answers right: an opaque picture laid over the label hides it.
  guide->setImage(std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::hex(0x3366cc), {4, 4})));
  window->bringSubviewToFront(guide.get());
  EXPECT_FALSE(tester.isShown("底下"));
  EXPECT_FALSE(tester.isShown("底下"));
  guide->setImage(std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::white(1, 0.5), {4, 4})));
  EXPECT_TRUE(tester.isShown("底下"));
}

TEST_F(ScreenTesterTest, TappingADisabledControlSaysItIsDisabled) {
  auto button = std::make_shared<kit::Button>(Rect(10, 10, 100, 40));
  button->setTitle("下一步");
  button->setEnabled(false);
  window->addSubview(button);
  try {
    tester.tap("下一步");
    ADD_FAILURE() << "a disabled button was tapped";
  } catch (const kit::ScreenTestFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("tap: Button \"下一步\" 10,10,100,40 is disabled"),
              std::string::npos)
        << failure.what();
  }
}

TEST_F(ScreenTesterTest, TapGoesThroughHitTestingLikeAFinger) {
  auto button = std::make_shared<kit::Button>(Rect(10, 10, 100, 40));
  button->setTitle("登录");
  window->addSubview(button);
  int taps = 0;
  button->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  EXPECT_EQ(tester.tap("登录"), button);
  EXPECT_EQ(taps, 1);
  // A label laid over it takes no touches: the finger goes through to the button.
  window->addSubview(label("盖住", Rect(10, 10, 100, 40)));
  tester.tap("登录");
  EXPECT_EQ(taps, 2);
  // A view that takes touches laid over it gets the finger instead: the tap fails and says so.
  window->addSubview(std::make_shared<kit::View>(Rect(0, 0, 320, 100)));
  try {
    tester.tap("登录");
    ADD_FAILURE() << "a covered button was tapped";
  } catch (const kit::ScreenTestFailure& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find("Button \"登录\" 10,10,100,40 at 60,30 would reach View 0,0,320,100"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("on the screen:\nButton \"登录\""), std::string::npos) << message;
  }
  EXPECT_EQ(taps, 2);
}

TEST_F(ScreenTesterTest, ALabelInsideARowTapsTheRow) {
  auto row = std::make_shared<kit::Button>(Rect(0, 100, 320, 44));
  window->addSubview(row);
  auto inner = std::make_shared<kit::View>(Rect(0, 0, 320, 44));
  inner->setUserInteractionEnabled(false);
  row->addSubview(inner);
  inner->addSubview(label("我的资产", Rect(15, 10, 200, 24)));
  int taps = 0;
  row->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  tester.tap("我的资产");
  EXPECT_EQ(taps, 1);
}

TEST_F(ScreenTesterTest, ALabelOnATappableBackgroundTapsTheBackground) {
  // The label is a sibling drawn over the background, not inside it: the finger goes through it.
  auto background = std::make_shared<kit::Button>(Rect(0, 0, 320, 200));
  window->addSubview(background);
  window->addSubview(label("测试用户", Rect(20, 150, 200, 20)));
  int taps = 0;
  background->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  tester.tap("测试用户");
  EXPECT_EQ(taps, 1);
  // A view that takes touches drawn over the label still covers it.
  window->addSubview(std::make_shared<kit::View>(Rect(0, 140, 320, 40)));
  EXPECT_THROW(tester.tap("测试用户"), kit::ScreenTestFailure);
  EXPECT_EQ(taps, 1);
}

TEST_F(ScreenTesterTest, FindersFailWithWhatTheyLookedForAndTheScreen) {
  window->addSubview(label("确定", Rect(0, 0, 100, 20)));
  window->addSubview(label("确定", Rect(0, 40, 100, 20)));
  window->addSubview(label("取消", Rect(0, 80, 100, 20)));
  struct Case {
    const char* name;
    kit::Finder finder;
    std::vector<std::string> inMessage;
  };
  const std::vector<Case> cases = {
      {"none",
       kit::find::text("没有"),
       {"expected one visible view: text \"没有\"; found none\non the screen:\nLabel \"确定\" 0,0,100,20\n"}},
      {"two",
       kit::find::text("确定"),
       {"text \"确定\"; found 2:\n  Label \"确定\" 0,0,100,20\n  Label \"确定\" 0,40,100,20\n",
        "Label \"取消\" 0,80,100,20"}},
      {"class", kit::find::byClass<kit::Label>(), {"class Label; found 3:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tester.findOne(c.finder);
      ADD_FAILURE() << "found one";
    } catch (const kit::ScreenTestFailure& failure) {
      for (const auto& part : c.inMessage)
        EXPECT_NE(std::string(failure.what()).find(part), std::string::npos) << failure.what();
    }
  }
  EXPECT_THROW(tester.tap("确定"), kit::ScreenTestFailure);
  EXPECT_EQ(tester.count(kit::find::text("确定")), 2u);
  EXPECT_TRUE(tester.isShown("确定"));
  EXPECT_FALSE(tester.isShown("没有"));
  // The first in tree order, asked for explicitly, as the simulator's tap does.
  EXPECT_EQ(tester.findOne(kit::find::text("确定").first())->frame(), Rect(0, 0, 100, 20));
}

TEST_F(ScreenTesterTest, WithinAndByClassNarrowTheSearch) {
  auto alert = std::make_shared<kit::View>(Rect(20, 200, 280, 120));
  alert->setTag(7);
  auto confirm = std::make_shared<RetryButton>(Rect(140, 80, 140, 40));
  confirm->setTitle("确定");
  alert->addSubview(label("确定", Rect(10, 10, 260, 20)));  // the alert's message says it too
  alert->addSubview(confirm);
  auto pageButton = std::make_shared<kit::Button>(Rect(10, 10, 100, 40));
  pageButton->setTitle("确定");
  window->addSubview(pageButton);
  window->addSubview(alert);

  EXPECT_EQ(tester.count(kit::find::text("确定")), 3u);
  EXPECT_EQ(tester.findAll(kit::find::text("确定").within(alert)).size(), 2u);
  EXPECT_EQ(tester.findOne(kit::find::text("确定").within(alert).ofClass<kit::Button>()), confirm);
  EXPECT_EQ(tester.findOne(kit::find::byClassName("RetryButton")), confirm);
  EXPECT_EQ(tester.count(kit::find::byClass<kit::Button>()), 2u);  // a RetryButton is a Button
  EXPECT_EQ(tester.count(kit::find::byClassName("Button")), 1u);

  // The scope may itself be found, and must then be found once.
  const auto inAlert = kit::find::text("确定").ofClass<kit::Button>().within(
      kit::find::byClass<kit::View>().where("tagged 7", [](const kit::View& v) { return v.tag() == 7; }));
  EXPECT_EQ(tester.tap(inAlert), confirm);
  EXPECT_THROW(tester.findAll(kit::find::text("确定").within(kit::find::byClass<kit::Button>())),
               kit::ScreenTestFailure);
  // A hidden scope shows nothing.
  alert->setHidden(true);
  EXPECT_TRUE(tester.findAll(kit::find::text("确定").within(alert)).empty());
  EXPECT_EQ(tester.tap("确定"), pageButton);
}

TEST_F(ScreenTesterTest, EveryTextShowingViewSaysSoItself) {
  // A view that draws its own text is found through shownText() like the kit's own.
  class Badge : public kit::View {
   public:
    using View::View;
    std::optional<std::string> shownText() const override { return "3"; }
  };
  window->addSubview(std::make_shared<Badge>(Rect(290, 10, 20, 20)));
  auto field = std::make_shared<kit::TextField>(Rect(10, 50, 200, 30));
  field->setPlaceholder("支付密码");
  field->setSecureTextEntry(true);
  window->addSubview(field);
  auto button = std::make_shared<kit::Button>(Rect(10, 100, 200, 40));
  button->setTitle("下一步");
  window->addSubview(button);

  EXPECT_EQ(tester.findOne("3")->className(), "Badge");
  EXPECT_EQ(tester.findOne("支付密码"), field);
  ASSERT_TRUE(tester.focus("支付密码"));
  tester.type("1234");
  EXPECT_EQ(tester.findOne("••••"), field);
  EXPECT_FALSE(tester.isShown("1234"));  // secure text is never found by its value
  EXPECT_FALSE(tester.isShown("支付密码"));
  EXPECT_EQ(tester.findAll("下一步").size(), 1u);  // the title label does not count twice
}

TEST(ScreenTesterFormat, NumbersAreWholeWhenWholeAndShortOtherwise) {
  EXPECT_EQ(kit::ScreenTester::formatNumber(12), "12");
  EXPECT_EQ(kit::ScreenTester::formatNumber(-0.0), "0");
  EXPECT_EQ(kit::ScreenTester::formatNumber(75.5), "75.5");
  EXPECT_EQ(kit::ScreenTester::formatNumber(1.0 / 3), "0.33");
  EXPECT_EQ(kit::ScreenTester::formatNumber(-44), "-44");
}

// What is listed, matched and tapped is what the picture shows at that moment: a panel sliding in
// over a text covers it where it is drawn midway, not only once its animation has ended (until then
// the model keeps its old frame), and the panel's own text reads once it is drawn on the screen.
TEST_F(ScreenTesterTest, AnAnimationIsReadAsItIsDrawnNow) {
  auto home = std::make_shared<kit::View>(Rect(0, 0, 320, 568));
  window->addSubview(home);
  home->addSubview(label("我的理财", Rect(40, 300, 150, 20)));
  auto panel = std::make_shared<kit::View>(Rect(320, 0, 320, 568));
  panel->setBackgroundColor(kit::Color::white());
  panel->addSubview(label("个人中心", Rect(20, 100, 150, 20)));
  window->addSubview(panel);
  kit::View::animate(1.0, [&] { panel->setFrame(Rect(0, 0, 320, 568)); });
  ASSERT_EQ(panel->frame().x(), 320) << "the model moves when the animation ends";

  tester.pump(0.1);
  EXPECT_TRUE(tester.isShown("我的理财")) << "the panel has only begun to come in";
  EXPECT_FALSE(tester.isShown("个人中心"));
  tester.pump(0.85);
  EXPECT_FALSE(tester.isShown("我的理财")) << tester.dump();
  EXPECT_THROW(tester.tap("我的理财"), kit::ScreenTestFailure);
  EXPECT_TRUE(tester.isShown("个人中心"));
  tester.pump(0.1);
  EXPECT_FALSE(tester.isShown("我的理财"));
}
