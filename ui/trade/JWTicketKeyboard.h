#pragma once

// What both tickets' input views share: a strip of page tabs with a fold
// button (topView, which the ticket puts on its own view) and a page area
// (bottomView, the input view of the ticket's fields) that shows one page at
// a time; the page chosen last for each field tag, kept across launches in a
// file of the market's own; and the keypad page with its number keyboard,
// letter keyboard and, in Hong Kong, date picker. Each market's input view
// (JWTradeKeyboard, JWUTradeKeyboard) names its pages and which page a field
// opens on. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWPickerView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

class JQStock;

// The keypad page: the number keyboard, the letter keyboard and the date
// picker, the last two made on first use, one shown at a time.
class JWSubKeyboard : public uikit::View, public JWKeyBoardDelegate {
 public:
  static std::shared_ptr<JWSubKeyboard> create(const uikit::Rect& frame);
  explicit JWSubKeyboard(const uikit::Rect& frame);

  const std::shared_ptr<JWNumberKeyBoard>& numKeyboard() const { return numKeyboard_; }
  const std::shared_ptr<JWAlphabetKeyBoard>& alphabetKeyboard() const { return alphabetKeyboard_; }
  const std::shared_ptr<JWPickerView>& datePickerView() const { return datePickerView_; }
  // Who receives the keys, and the picker's data source and delegate.
  void setDelegate(std::weak_ptr<JWKeyBoardDelegate> keys, std::weak_ptr<JWPickerViewDataSource> source = {},
                   std::weak_ptr<JWPickerViewDelegate> picker = {});
  // The picker in place of the keyboards (YES), or the number keyboard (NO).
  void addPickView(bool add);
  // Letters (YES) or digits (NO), told to the delegate as the switch key.
  void setAlphabetStyle(bool letters);

  void onKeyBoardTouched(const std::string& title, int index) override;

 protected:
  // Puts the number keyboard on a page just made.
  static void build(const std::shared_ptr<JWSubKeyboard>& page);

 private:
  void showKeyboard(const std::shared_ptr<uikit::View>& keyboard);
  std::shared_ptr<JWNumberKeyBoard> numKeyboard_;
  std::shared_ptr<JWAlphabetKeyBoard> alphabetKeyboard_;
  std::shared_ptr<JWPickerView> datePickerView_;
  std::weak_ptr<JWKeyBoardDelegate> keys_;
  std::weak_ptr<JWPickerViewDataSource> source_;
  std::weak_ptr<JWPickerViewDelegate> picker_;
};

// The page memory of one kind of input view, for the whole process.
struct JWTicketKeyboardMemory {
  const char* defaultsFlagKey;
  const char* fileKey;
  std::map<std::string, int> defaults;
  int pages;
  std::optional<std::map<std::string, int>> loaded;

  std::optional<int> remembered(int tag) const;
  // Once per process: the default memory written on first use, then the file read.
  void load();
  void save() const;
};

class JWTicketKeyboard {
 public:
  static constexpr double kTabHeight = 30;

  virtual ~JWTicketKeyboard();
  JWTicketKeyboard(const JWTicketKeyboard&) = delete;
  JWTicketKeyboard& operator=(const JWTicketKeyboard&) = delete;

  const std::shared_ptr<uikit::View>& topView() const { return topView_; }
  const std::shared_ptr<uikit::View>& bottomView() const { return bottomView_; }

  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setStock(std::shared_ptr<JQStock> stock);
  uikit::TextField* currentTextField() const { return currentTextField_; }
  // Not owned: the ticket's field, which outlives the input view.
  void setCurrentTextField(uikit::TextField* field);
  // An index past the last page shows the last page.
  void selectIndex(int index, bool animated);
  int selectedIndex() const { return selectedIndex_; }
  bool hadHide() const { return hadHide_; }
  void hideABCButton(bool hide);
  void setTopViewUnfoldState(bool unfolded);

  const std::vector<std::shared_ptr<uikit::Button>>& tabs() const { return tabs_; }
  const std::shared_ptr<uikit::Button>& foldButton() const { return foldButton_; }
  const std::shared_ptr<JWSubKeyboard>& keypad() const { return keypad_; }

 protected:
  JWTicketKeyboard(const uikit::Rect& frame, JWTicketKeyboardMemory& memory, const std::vector<std::string>& titles,
                   double tabWidth);
  // A page, and how it takes the stock (or none) when it shows one.
  struct Page {
    std::shared_ptr<uikit::View> view;
    std::function<void(const std::shared_ptr<JQStock>&)> takeStock;
  };
  // The pages in tab order, the keypad among them; shows the first.
  void setPages(std::vector<Page> pages, std::shared_ptr<JWSubKeyboard> keypad);
  // The page a field opens on, by its tag.
  virtual int pageForField(int tag) = 0;
  // Asks the ticket to end editing (YES) or bring the input back (NO);
  // false when there is no ticket to ask.
  virtual bool askTicketToHide(bool hide) = 0;
  // Before a panel goes: its pages drop the stock and the memory is kept.
  void retire();
  // A stock set again changes nothing.
  void setIgnoresTheSameStock(bool ignores) { ignoresTheSameStock_ = ignores; }
  JWTicketKeyboardMemory& memory() { return memory_; }

 private:
  void onTab(uikit::Control& sender);
  void onFold();
  static void giveStock(const Page& page, const std::shared_ptr<JQStock>& stock);

  JWTicketKeyboardMemory& memory_;
  std::shared_ptr<uikit::View> topView_;
  std::shared_ptr<uikit::View> bottomView_;
  std::vector<std::shared_ptr<uikit::Button>> tabs_;
  std::vector<Page> pages_;
  std::shared_ptr<uikit::Button> foldButton_;
  std::shared_ptr<JWSubKeyboard> keypad_;
  std::shared_ptr<JQStock> stock_;
  uikit::TextField* currentTextField_ = nullptr;
  int selectedIndex_ = 0;
  bool hadHide_ = false;
  bool ignoresTheSameStock_ = false;
};

// What a market's input view asks of its ticket.
template <class Keyboard>
class JWKeyboardHiding {
 public:
  virtual ~JWKeyboardHiding() = default;
  // YES: end editing, so the input slides away; NO: bring it back.
  virtual void tradeKeyboardShouldHideKeyboard(Keyboard& keyboard, bool hide) = 0;
};

// A market's input view: its stock summary, keypad and preset quantities
// after the pages of its own, its page memory, and the ticket it asks to
// hide or bring the input back, told as the market's own input view.
template <class Self, class Ticket, class Quote, class Keypad, class Preset>
class JWMarketKeyboard : public JWTicketKeyboard {
 public:
  ~JWMarketKeyboard() override {
    retire();
    presetPage_->setDelegate(nullptr);
  }

  const std::shared_ptr<Quote>& quotePage() const { return quotePage_; }
  const std::shared_ptr<Keypad>& keypadPage() const { return keypadPage_; }
  const std::shared_ptr<Preset>& presetPage() const { return presetPage_; }

  // The remembered page of a field tag; nullopt before the memory is loaded
  // or for a tag it does not hold.
  static std::optional<int> rememberedPage(int tag) { return pageMemory().remembered(tag); }
  // Forgets what this process loaded: the next input view reads the file
  // again, as in a new process.
  static void forgetPageMemory() { pageMemory().loaded.reset(); }
  // Once per process: the market's file, flag and first memory.
  static JWTicketKeyboardMemory& pageMemory() {
    static JWTicketKeyboardMemory memory{Self::kMemoryFlagKey, Self::kMemoryFileKey, Self::defaultPageMemory(),
                                         Self::kPages, std::nullopt};
    return memory;
  }

 protected:
  JWMarketKeyboard(const uikit::Rect& frame, const std::vector<std::string>& titles, double tabWidth)
      : JWTicketKeyboard(frame, pageMemory(), titles, tabWidth),
        pageFrame_{0, 0, frame.width(), frame.height() - kTabHeight},
        quotePage_(std::make_shared<Quote>(pageFrame_)),
        keypadPage_(Keypad::create(pageFrame_)),
        presetPage_(std::make_shared<Preset>(pageFrame_)) {}
  // The market's own pages first, then the summary, the keypad and the presets.
  void setPagesAfter(std::vector<Page> own) {
    auto* quote = quotePage_.get();
    own.push_back({quotePage_, [quote](const std::shared_ptr<JQStock>& s) { quote->setStock(s); }});
    own.push_back({keypadPage_, nullptr});
    own.push_back({presetPage_, nullptr});
    setPages(std::move(own), keypadPage_);
  }
  // The ticket: asked to hide, told of the presets; the keys go by the keypad.
  void connect(std::weak_ptr<Ticket> ticket) {
    ticket_ = std::move(ticket);
    presetPage_->setDelegate(ticket_.lock().get());
  }
  bool askTicketToHide(bool hide) override {
    auto ticket = ticket_.lock();
    if (!ticket) return false;
    ticket->tradeKeyboardShouldHideKeyboard(static_cast<Self&>(*this), hide);
    return true;
  }
  const uikit::Rect& pageFrame() const { return pageFrame_; }

  std::weak_ptr<Ticket> ticket_;

 private:
  uikit::Rect pageFrame_;
  std::shared_ptr<Quote> quotePage_;
  std::shared_ptr<Keypad> keypadPage_;
  std::shared_ptr<Preset> presetPage_;
};
