#pragma once

// The feedback form: the logged-in user sends a titled message to the
// broker ("post-feedback") with a short description of the device, and
// learns the outcome in an alert. The form keeps its texts and can be sent
// again. Main thread only.

#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTextField.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TextView.h"

class JWFeedbackController : public JWBaseViewController,
                             private uikit::TextFieldDelegate,
                             private uikit::TextViewDelegate {
 public:
  static constexpr int kProductID = 5;
  static constexpr int kOSType = 3;
  static constexpr int kClientType = 3;
  static constexpr const char* kClientVersion = "1.0";

  JWFeedbackController();
  ~JWFeedbackController() override;

  // Where the form reads the user's session; by default the engine's.
  void setSession(jwmember::SessionSource source) { session_ = std::move(source); }

  // The request's URL for the texts, the session and the screen now.
  std::string feedbackURL(const std::string& title, const std::string& content) const;

  void onDoneButton();
  void endConnection();
  bool isSending() const { return call_ != nullptr; }

  uikit::ScrollView* scrollView() const { return scrollView_.get(); }
  JWTextField* textField() const { return textField_.get(); }
  uikit::TextView* textView() const { return textView_.get(); }
  uikit::Button* doneButton() const { return doneButton_.get(); }
  JWActivityIndicatorView* sendingActivityIndicator() const { return sendingActivityIndicator_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  void handleReply(const platform::HttpClient::Result& result, const std::string& url);

  bool textFieldShouldReturn(uikit::TextField& field) override;
  bool textViewShouldChangeTextInRange(uikit::TextView& view, uikit::TextRange range,
                                       const std::string& replacement) override;

  jwmember::SessionSource session_ = jwmember::engineSession;
  std::shared_ptr<platform::HttpClient::Call> call_;
  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<JWTextField> textField_;
  std::shared_ptr<uikit::TextView> textView_;
  std::shared_ptr<uikit::ImageView> backgroundImageView_;
  std::shared_ptr<uikit::Button> doneButton_;
  std::shared_ptr<JWActivityIndicatorView> sendingActivityIndicator_;
};
