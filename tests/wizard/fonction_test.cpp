// The message routine inside one program: window lookup by name and the
// message window made again when it was destroyed.
#include "installer/fonction.h"

#include <gtest/gtest.h>

#include "installer/messagebox.h"
#include "ui/application.h"

namespace {

class Fonction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application.Initialize(); }
};

TEST_F(Fonction, FormExistsIgnoresCaseOfPlainLettersOnly) {
  TForm accented("Fenêtre", "", {0, 0, 100, 100});
  Application.CreateForm<Tmessageform>();
  EXPECT_TRUE(FormExists("messageform"));
  EXPECT_TRUE(FormExists("MESSAGEFORM"));
  EXPECT_TRUE(FormExists("MessageForm"));
  EXPECT_TRUE(FormExists("FENêTRE")) << "a to z compare without case";
  EXPECT_FALSE(FormExists("FENÊTRE")) << "accented letters compare as they are";
  EXPECT_FALSE(FormExists("messageform2"));
  Application.DestroyForm(messageform);
  EXPECT_FALSE(FormExists("messageform"));
}

// Presses Esc-Annuler in whatever message window shows, from a thread timer
// that runs inside the modal loop.
void CALLBACK PressAbandon(HWND, UINT, UINT_PTR id, DWORD) {
  if (messageform && messageform->Showing()) {
    ::KillTimer(nullptr, id);
    messageform->abandon->Click();
  }
}

TEST_F(Fonction, MessageWindowIsMadeAgainAfterItWasDestroyed) {
  Application.CreateForm<Tmessageform>();
  Application.DestroyForm(messageform);
  ASSERT_EQ(messageform, nullptr);
  UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &PressAbandon);
  EXPECT_EQ(ShowCodedMessage("encore", 80), 3);
  ::KillTimer(nullptr, timer);
  ASSERT_NE(messageform, nullptr);
  EXPECT_TRUE(FormExists("messageform"));
  EXPECT_FALSE(messageform->Showing());
  EXPECT_EQ(messageform->Caption(), "Quorvane  Attention!");
  Application.DestroyForm(messageform);
}

TEST_F(Fonction, EveryMessageClosesAtOnceOnceTheProgramIsEnding) {
  Application.CreateForm<Tmessageform>();
  Application.Terminate();
  EXPECT_EQ(ShowCodedMessage("Installation client effectué avec succès! ", 70), 0);
  EXPECT_FALSE(messageform->Showing());
  Application.DestroyForm(messageform);
}

}  // namespace
