// The question asked before a link leaves for the desktop's browser, and
// what the user is told when the desktop cannot take an address.

#include "ui/kit/JWLinkSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/uikit/URLOpener.h"
#include "ui/uikit/Window.h"

namespace {

// Keeps the tag with the button index, since one delegate may serve several sheets and the index
// alone does not say which one answered.
class RecordingDelegate : public uikit::ActionSheetDelegate {
 public:
  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override {
    answers.push_back({sheet.tag(), buttonIndex});
  }
  std::vector<std::pair<int, int>> answers;
};

class LinkSheetTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // The handler stands in for the desktop: it notes each address and answers with desktopOpens_,
    // so no browser starts. It captures this, so it must be replaced before the fixture goes away.
    previous_ = uikit::URLOpener::setHandler([this](const std::string& url) {
      offered_.push_back(url);
      return desktopOpens_;
    });
  }
  void TearDown() override {
    // A failed assertion can leave a sheet or an alert showing. They are closed first, and the
    // clock then runs on so that their animations end before the window is released and the
    // earlier handler returns.
    if (auto sheet = uikit::ActionSheet::visibleSheet())
      sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    JWAlertView::clearSharedQueue();
    advance(1.0);
    window_.reset();
    uikit::URLOpener::setHandler(previous_);
    EngineUiTest::TearDown();
  }

  bool desktopOpens_ = true;
  std::vector<std::string> offered_;
  uikit::URLOpener::Handler previous_;
  std::shared_ptr<uikit::Window> window_;
};

TEST_F(LinkSheetTest, TheQuestionNamesTheDesktopsBrowserAndOnlyItsAnswerOpens) {
  window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
  window_->setRootViewController(std::make_shared<uikit::ViewController>());
  window_->makeKeyAndVisible();
  auto delegate = std::make_shared<RecordingDelegate>();
  // Two different tags show that make() passes on the caller's tag and does not use one of its
  // own.
  for (int tag : {11, 456}) {
    SCOPED_TRACE(tag);
    auto sheet = JWLinkSheet::make(delegate, tag);
    EXPECT_EQ(sheet->title(), "是否在浏览器中打开链接");
    EXPECT_EQ(sheet->tag(), tag);
    EXPECT_EQ(sheet->actionSheetStyle(), uikit::ActionSheetStyleBlackTranslucent);
    // Shown (the sheet adds its cancel button last as it shows), a tap on the
    // answer reaches the delegate with the sheet's tag.
    sheet->showInKeyWindow();
    advance(0.4);
    ASSERT_EQ(uikit::ActionSheet::visibleSheet(), sheet);
    // These must stop the test rather than only fail it: the destructive index is cast to an
    // unsigned position in buttons() below, and a negative one would become a huge index.
    ASSERT_GE(sheet->destructiveButtonIndex(), 0);
    ASSERT_GE(sheet->cancelButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "在浏览器中打开链接");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
    EXPECT_EQ(sheet->numberOfButtons(), 2);
    EXPECT_TRUE(JWLinkSheet::opensLink(*sheet, sheet->destructiveButtonIndex()));
    EXPECT_FALSE(JWLinkSheet::opensLink(*sheet, sheet->cancelButtonIndex()));
    EXPECT_FALSE(JWLinkSheet::opensLink(*sheet, -1)) << "a tap outside the buttons";
    alerttest::tap(*sheet->buttons()[std::size_t(sheet->destructiveButtonIndex())]);
    advance(0.4);
    ASSERT_FALSE(delegate->answers.empty());
    EXPECT_EQ(delegate->answers.back(), (std::pair<int, int>{tag, sheet->destructiveButtonIndex()}));
  }
  EXPECT_TRUE(offered_.empty()) << "the sheet itself opens nothing";
}

TEST_F(LinkSheetTest, AnAddressTheDesktopRefusesIsToldWithWhatToOpenByHand) {
  struct Case {
    bool opens;
    // shown is the text for people, and empty means the address itself. The second case therefore
    // expects its address as the message, and the third expects the number with dashes.
    std::string url, shown, message;
  };
  const Case cases[] = {
      {true, "http://127.0.0.1:8080", "", ""},
      {false, "http://127.0.0.1:8080", "", "http://127.0.0.1:8080"},
      {false, "tel:+85238965500", "+852-3896-5500", "+852-3896-5500"},
      {true, "tel:4008206600", "400-820-6600", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.opens ? " opens" : " refused"));
    desktopOpens_ = c.opens;
    offered_.clear();
    EXPECT_EQ(JWLinkSheet::openOrTell(c.url, c.shown), c.opens);
    advance(0.5);
    // Comparing the whole list also proves that the address was offered exactly once.
    EXPECT_EQ(offered_, std::vector<std::string>{c.url}) << "the address goes to the desktop as it is";
    auto alert = JWAlertView::currentAlertView();
    // The last case has a shown text but opens, so success stays silent whatever text was given.
    if (c.opens) {
      EXPECT_EQ(alert, nullptr) << "nothing to tell";
      continue;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "无法打开链接");
    EXPECT_EQ(alert->message(), c.message);
    ASSERT_EQ(alert->buttons().size(), 1u);
    // Closing the alert here keeps it from being found as the current one in the next case.
    alerttest::tapButton(*alert, 0);
    advance(0.5);
    EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);
  }
}

}  // namespace
