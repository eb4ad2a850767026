#pragma once

// A table's (JWTableAnswers) or a picker's (JWPickerAnswers) data source
// and delegate that pass each question to a screen which answers it with a
// public member of the same name, so the screen need not derive from the
// view's protocols. What the screen does not answer keeps the protocols'
// defaults. The screen outlives the answers (they are its member) and
// clears them from its views before it goes.

#include <memory>
#include <string>
#include <utility>

#include "ui/kit/JWPickerView.h"
#include "ui/uikit/TableView.h"

template <class Screen>
class JWTableAnswers : public uikit::TableViewDataSource, public uikit::TableViewDelegate {
 public:
  explicit JWTableAnswers(Screen& screen) : screen_(screen) {}

  int numberOfRowsInSection(uikit::TableView& table, int section) override {
    return screen_.numberOfRowsInSection(table, section);
  }
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override {
    return screen_.cellForRowAtIndexPath(table, path);
  }
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override {
    if constexpr (requires { screen_.heightForRowAtIndexPath(table, path); })
      return screen_.heightForRowAtIndexPath(table, path);
    else
      return TableViewDelegate::heightForRowAtIndexPath(table, path);
  }
  double heightForHeaderInSection(uikit::TableView& table, int section) override {
    if constexpr (requires { screen_.heightForHeaderInSection(table, section); })
      return screen_.heightForHeaderInSection(table, section);
    else
      return TableViewDelegate::heightForHeaderInSection(table, section);
  }
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override {
    if constexpr (requires { screen_.viewForHeaderInSection(table, section); })
      return screen_.viewForHeaderInSection(table, section);
    else
      return TableViewDelegate::viewForHeaderInSection(table, section);
  }
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override {
    if constexpr (requires { screen_.didSelectRowAtIndexPath(table, path); })
      screen_.didSelectRowAtIndexPath(table, path);
  }
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override {
    if constexpr (requires { screen_.scrollViewDidScroll(scrollView); }) screen_.scrollViewDidScroll(scrollView);
  }
  void scrollViewWillEndDragging(uikit::ScrollView& scrollView, uikit::Point velocity, uikit::Point* target) override {
    if constexpr (requires { screen_.scrollViewWillEndDragging(scrollView, velocity, target); })
      screen_.scrollViewWillEndDragging(scrollView, velocity, target);
  }

 protected:
  Screen& screen_;
};

// Both picker protocols, for a screen whose picker asks nothing else.
class JWPickerProtocols : public JWPickerViewDataSource, public JWPickerViewDelegate {};

// Base is what the forwards complete: both picker protocols, or an input
// view's protocol that takes them in; the arguments after the screen make it.
template <class Screen, class Base = JWPickerProtocols>
class JWPickerAnswers : public Base {
 public:
  template <class... BaseArgs>
  explicit JWPickerAnswers(Screen& screen, BaseArgs&&... args)
      : Base(std::forward<BaseArgs>(args)...), picker_(screen) {}

  unsigned numberOfColumnInPickerView(JWPickerView& picker) override {
    return picker_.numberOfColumnInPickerView(picker);
  }
  unsigned numberOfRowsInColumn(JWPickerView& picker, unsigned column) override {
    return picker_.numberOfRowsInColumn(picker, column);
  }
  std::string titleForRow(JWPickerView& picker, unsigned row, unsigned column) override {
    return picker_.titleForRow(picker, row, column);
  }
  void didSelectRow(JWPickerView& picker, unsigned row, unsigned column) override {
    picker_.didSelectRow(picker, row, column);
  }

 private:
  Screen& picker_;
};
