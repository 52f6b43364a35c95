/*
 * Builds the outside-account login pages: a fixed 320x44 bar with a title and a back button, a web
 * view below it, and a centred not-found picture behind the web view. The web view and the picture
 * are made on first access. The page registers itself as the web view's delegate at that point, so
 * it must already be owned by a shared_ptr. The load callbacks switch between the web view and the
 * picture and drive the shared loading overlay. The template is instantiated here for exactly two
 * bases.
 */
#include "session/KORUOutsideLoginPages.h"

#include <type_traits>

#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "session/KORUHudHelper.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

std::shared_ptr<kit::View> makeOutsideLoginNavBar(const std::string& title, std::function<void()> onBack,
                                                  std::shared_ptr<kit::Button>* backButton) {
  auto bar = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 44));
  auto background = std::make_shared<kit::ImageView>(bar->bounds());
  background->setImage(kit::imageNamed("titlebar_640x88"));
  bar->addSubview(background);

  auto titleLabel = std::make_shared<kit::Label>(kit::Rect(70, 0, 180, 44));
  titleLabel->setText(title);
  titleLabel->setFont(kit::Font::boldSystem(18));
  titleLabel->setTextColor(kit::Color::white());
  titleLabel->setTextAlignment(kit::TextAlignment::Center);
  bar->addSubview(titleLabel);

  auto back = std::make_shared<kit::Button>(kit::Rect(10, 10, 50, 29), kit::ButtonType::Custom);
  back->setBackgroundColor(kit::Color::clear());
  // A missing or placeholder image leaves the button with no background for that state, rather
  // than stretching the placeholder.
  if (auto normal = kit::imageNamed("koru_navbar_back"); normal && !normal->isPlaceholder())
    back->setBackgroundImage(stretchableImageByCenter(*normal), kit::controlstate::Normal);
  if (auto pressed = kit::imageNamed("koru_navbar_back_pressed"); pressed && !pressed->isPlaceholder())
    back->setBackgroundImage(stretchableImageByCenter(*pressed), kit::controlstate::Highlighted);
  back->setTitle("返回", kit::controlstate::Normal);
  back->setTitleColor(kit::Color::white(), kit::controlstate::Normal);
  back->titleLabel()->setFont(kit::Font::named("STHeitiSC-Medium", 13));
  back->setTitleEdgeInsets(kit::EdgeInsets{0, 5, 0, 0});
  // The empty-function check lets callers pass no handler; a tap then does nothing.
  back->addAction(kit::ControlEvent::TouchUpInside, [onBack = std::move(onBack)](kit::Control&) {
    if (onBack) onBack();
  });
  bar->addSubview(back);
  // backButton may be null; the button is then reachable only through the bar's subviews.
  if (backButton) *backButton = back;
  return bar;
}

template <class Base>
const std::shared_ptr<koru::KORUMainWebView>& KORUWebLoginPage<Base>::mainWebView() {
  if (!mainWebView_) {
    const kit::Rect bounds = this->view()->bounds();
    // The web view fills the view below the 44-point bar; for example, a 320x480 view gives a
    // frame of (0, 44, 320, 436).
    mainWebView_ = std::make_shared<koru::KORUMainWebView>(
        kit::Rect(0, kBarHeight, bounds.size.width, bounds.size.height - kBarHeight));
    // shared_from_this throws bad_weak_ptr when the page is not owned by a shared_ptr, so
    // mainWebView must not be reached from the constructor.
    std::shared_ptr<koru::KORUMainWebViewDelegate> self =
        std::dynamic_pointer_cast<KORUWebLoginPage>(this->shared_from_this());
    mainWebView_->setMainWebViewDelegate(self);
  }
  return mainWebView_;
}

template <class Base>
const std::shared_ptr<kit::ImageView>& KORUWebLoginPage<Base>::notFoundImgView() {
  if (!notFoundImgView_) {
    // Read from the package file itself, as the login screen reads it.
    auto image = imageFromMainBundleFile("koru_404@2x.png");
    notFoundImgView_ = std::make_shared<kit::ImageView>(image);
    // A missing image gives a zero size, so the view becomes an empty frame at the centre instead
    // of dereferencing null.
    const kit::Size size = image ? image->size() : kit::Size{};
    const kit::Rect bounds = this->view()->bounds();
    // Centres the picture in the page; for example, a 100x80 picture in a 320x480 view lands at
    // (110, 200).
    notFoundImgView_->setFrame(kit::Rect((bounds.size.width - size.width) / 2,
                                         (bounds.size.height - size.height) / 2, size.width, size.height));
    notFoundImgView_->setHidden(true);
  }
  return notFoundImgView_;
}

template <class Base>
void KORUWebLoginPage<Base>::viewDidLoad() {
  Base::viewDidLoad();
  if constexpr (std::is_base_of_v<XJNavBaseViewController, Base>) {
    // The page draws its own bar; the app's bar would cover it.
    this->setNavBarHidden(true);
  }
  // The picture is inserted just below the web view, so it shows only while the web view is
  // hidden.
  createNavBar();
  const auto& root = this->view();
  root->addSubview(mainWebView());
  root->insertSubviewBelow(notFoundImgView(), mainWebView().get());
  mainWebView()->load(url_);
}

template <class Base>
void KORUWebLoginPage<Base>::createNavBar() {
  std::weak_ptr<kit::ViewController> weak = this->weak_from_this();
  navBar_ = makeOutsideLoginNavBar(
      pageTitle(),
      [weak] {
        // Captures the page weakly, because the bar's button lives in the page's own view; a
        // strong capture would keep the page alive through its own subview.
        if (auto self = std::dynamic_pointer_cast<KORUWebLoginPage>(weak.lock())) self->goBack();
      },
      &backButton_);
  this->view()->addSubview(navBar_);
}

template <class Base>
void KORUWebLoginPage<Base>::goBack() {
  // Without a navigation controller, the back button does nothing.
  if (auto* nav = this->navigationController()) nav->popViewController(true);
}

template <class Base>
void KORUWebLoginPage<Base>::showNotFoundView() {
  notFoundImgView()->setHidden(false);
  mainWebView()->setHidden(true);
}

template <class Base>
void KORUWebLoginPage<Base>::hideNotFoundView() {
  notFoundImgView()->setHidden(true);
  mainWebView()->setHidden(false);
}

template <class Base>
void KORUWebLoginPage<Base>::koruWebViewDidStartLoadFromNetwork(koru::KORUMainWebView&) {
  // A fresh network load clears any earlier failure picture and replaces whatever overlay is up
  // with one on the web view.
  hideNotFoundView();
  auto& hud = KORUHudHelper::getInstance();
  hud.hideHud();
  hud.showHudOnView(mainWebView(), "", nullptr, true, 0);
}

template <class Base>
void KORUWebLoginPage<Base>::koruWebViewDidStartLoadFromCache(koru::KORUMainWebView&) {
  KORUHudHelper::getInstance().hideHud();
}

template <class Base>
void KORUWebLoginPage<Base>::koruWebViewDidFinishLoadFromNetwork(koru::KORUMainWebView&) {
  KORUHudHelper::getInstance().hideHud();
}

template <class Base>
void KORUWebLoginPage<Base>::koruWebViewDidFailLoadFromNetWork(koru::KORUMainWebView&, const kit::Error&) {
  // Network and cache failures both show the picture; only the network path hides the overlay,
  // since a cache load already hid it when it started.
  showNotFoundView();
  KORUHudHelper::getInstance().hideHud();
}

template <class Base>
void KORUWebLoginPage<Base>::koruWebViewDidFailLoadFromCache(koru::KORUMainWebView&, const kit::Error&) {
  showNotFoundView();
}

// These explicit instantiations match the extern declarations in the header; a page on any other
// base needs its own line here.
template class KORUWebLoginPage<BaseViewController>;
template class KORUWebLoginPage<kit::ViewController>;

}  // namespace kestrova
