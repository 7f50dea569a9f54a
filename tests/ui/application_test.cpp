// The form's keyboard handling and the application-wide exception handler,
// with real windows and real messages through the application's loop.
#include "ui/application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/wait_until.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"

namespace {

// Each test gets a fresh form holding an edit, a default button captioned "&Valider" and a cancel
// button captioned "&Annuler". Each click appends a word to clicked_, so the string records which
// buttons answered and in what order.
class Keyboard : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any fixture builds a form.
  static void SetUpTestSuite() { Application.Initialize(); }
  void SetUp() override {
    form_ = std::make_unique<TForm>("KeyForm", "Keys", TBounds{10, 10, 300, 200});
    edit_ = form_->Add<TEdit>(form_.get(), "Edit", TBounds{10, 10, 100, 21}, "");
    ok_ = form_->Add<TButton>(form_.get(), "Ok", TBounds{10, 40, 80, 25}, "&Valider",
                              TButtonStyle{.default_button = true});
    cancel_ = form_->Add<TButton>(form_.get(), "Cancel", TBounds{100, 40, 80, 25}, "&Annuler",
                                  TButtonStyle{.cancel = true});
    ok_->OnClick = [this] { clicked_ += "ok "; };
    cancel_->OnClick = [this] { clicked_ += "cancel "; };
    form_->Show();
    // Lets the form's show and creation messages be handled before focus is moved, so each test
    // starts with the edit focused.
    Application.ProcessMessages();
    edit_->SetFocus();
  }
  // Posting puts the key in the queue, and ProcessMessages then drains it. The handlers have
  // therefore run by the time the caller checks clicked_. An lParam of 1 is a repeat count of one.
  void Post(UINT message, WPARAM key) {
    ::PostMessageA(edit_->Handle(), message, key, 1);
    Application.ProcessMessages();
  }

  std::unique_ptr<TForm> form_;
  TEdit* edit_ = nullptr;
  TButton* ok_ = nullptr;
  TButton* cancel_ = nullptr;
  std::string clicked_;
};

TEST_F(Keyboard, EscClicksTheCancelButton) {
  Post(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(clicked_, "cancel ");
}

TEST_F(Keyboard, EnterClicksTheDefaultButtonOrTheFocusedOne) {
  Post(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(clicked_, "ok ");
  // Once focus is on the cancel button, Enter goes to that button rather than the default one, so
  // "cancel " follows "ok ".
  cancel_->SetFocus();
  ::PostMessageA(cancel_->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  Application.ProcessMessages();
  EXPECT_EQ(clicked_, "ok cancel ");
}

TEST_F(Keyboard, AltLetterClicksTheButtonOfThatMnemonic) {
  // 'a' matches the ampersand letter of "&Annuler"; "&Valider" has 'v'.
  Post(WM_SYSCHAR, 'a');
  EXPECT_EQ(clicked_, "cancel ");
}

TEST_F(Keyboard, TabMovesToTheNextControl) {
  Post(WM_KEYDOWN, VK_TAB);
  EXPECT_TRUE(ok_->Focused());
}

// The button is enabled again before it is hidden, so the second Escape tests hiding alone; both
// presses must leave clicked_ empty.
TEST_F(Keyboard, HiddenOrDisabledCancelButtonDoesNotAnswer) {
  cancel_->SetEnabled(false);
  Post(WM_KEYDOWN, VK_ESCAPE);
  cancel_->SetEnabled(true);
  cancel_->SetVisible(false);
  Post(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(clicked_, "");
}

TEST_F(Keyboard, EscapingExceptionReachesTheApplicationHandlerAndTheProgramGoesOn) {
  std::string reported;
  // The handler gets an exception_ptr, so it rethrows to read what().
  Application.OnException = [&reported](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported = e.what();
    }
  };
  ok_->OnClick = [] { throw std::runtime_error("handler failed"); };
  Post(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(reported, "handler failed");
  Post(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(clicked_, "cancel ") << "messages are still handled afterwards";
  // Application is shared by every test in the suite; clearing the handler lets the next test
  // reach the standard error box.
  Application.OnException = nullptr;
}

// The standard error box, answered from another thread as a user would.
TEST_F(Keyboard, WithoutHandlerTheStandardErrorBoxShowsTheMessage) {
  // The helper thread finds the box by this title, and "#32770" is the dialog class a message box
  // uses.
  Application.SetTitle("Installation Helvin");
  std::string shown;
  std::thread user([&shown] {
    HWND box = nullptr;
    // If the box never shows, shown stays empty and the expectation below fails.
    if (!hv::testing::WaitUntil(
            [&box] { return (box = ::FindWindowA("#32770", "Installation Helvin")) != nullptr; }))
      return;
    char buffer[256] = {};
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      ::GetWindowTextA(child, buffer, sizeof buffer);
      // The static text child carries the message; the expected value shows the box adds a full
      // stop after what().
      if (std::string(buffer).find("failed") != std::string::npos) shown = buffer;
    }
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  ok_->OnClick = [] { throw std::runtime_error("handler failed"); };
  Post(WM_KEYDOWN, VK_RETURN);
  user.join();
  EXPECT_EQ(shown, "handler failed.");
  Post(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(clicked_, "cancel ") << "the program goes on after the box";
}

}  // namespace
