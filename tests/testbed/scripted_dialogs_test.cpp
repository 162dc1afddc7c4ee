#include "support/scripted_dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "base/failure.h"

namespace {

const std::vector<terminal::Choice> abc = {{"a", "Alpha"}, {"b", "Bravo"}, {"c", "Charlie"}};

TEST(ScriptedDialogs, AnswersInTurnAndRecordsEveryCall) {
  ScriptedDialogs dialogs;
  dialogs.expect_radio("b")
      .expect_checkbox(std::vector<std::string>{"c", "a"})
      .expect_text_default()
      .expect_text(std::nullopt)
      .expect_prompt("tok");

  EXPECT_EQ(dialogs.radio_list("Pick", "One:", abc, terminal::Typing::jumps), "b");
  // Ticked values come back in list order, as from the real dialog.
  EXPECT_EQ(dialogs.checkbox_list("Tick", "Any:", abc, terminal::Typing::jumps),
            (std::vector<std::string>{"a", "c"}));
  // The scripted default gives back whatever default the caller passed, here "Snap-1". The next
  // answer, nullopt, reaches the caller unchanged.
  EXPECT_EQ(dialogs.text_input("Name", "Name:", "Snap-1", false), "Snap-1");
  EXPECT_EQ(dialogs.text_input("Password", "Password:", std::nullopt, true), std::nullopt);
  EXPECT_EQ(dialogs.masked_prompt("Token: "), "tok");
  dialogs.done();

  const auto& calls = dialogs.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, DialogKind::radio);
  EXPECT_EQ(calls[0].title, "Pick");
  EXPECT_EQ(calls[0].text, "One:");
  EXPECT_EQ(calls[1].choices, abc);
  EXPECT_EQ(calls[2].default_text, "Snap-1");
  EXPECT_FALSE(calls[2].masked);
  EXPECT_TRUE(calls[3].masked);
  EXPECT_EQ(calls[4].kind, DialogKind::prompt);
  EXPECT_EQ(calls[4].title, "Token: ");
}

TEST(ScriptedDialogs, InterruptsAndFailuresAsScripted) {
  ScriptedDialogs dialogs;
  dialogs.expect_interrupt(DialogKind::radio)
      .expect_failure(DialogKind::text, "no terminal")
      .expect_prompt(std::nullopt);
  EXPECT_THROW(dialogs.radio_list("Pick", "", abc, terminal::Typing::jumps), base::Interrupted);
  EXPECT_THROW(dialogs.text_input("Name", "", std::nullopt, false), base::Failure);
  // A nullopt answer means different things by kind: text_input returns it, while masked_prompt,
  // which has just been scripted with one here, throws base::Failure.
  EXPECT_THROW(dialogs.masked_prompt("Token: "), base::Failure);
}

TEST(ScriptedDialogs, FailsTheTestOnDialogsNotScripted) {
  // The macro passes only if the block yields exactly one non-fatal failure that contains the
  // given text. So the throw must happen as expected, and the destructor at the end of the block
  // must add no second failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        EXPECT_THROW(dialogs.radio_list("Menu", "", abc, terminal::Typing::jumps),
                     UnexpectedDialog);
      },
      "unexpected dialog: radio list \"Menu\"");
  // The kind is compared before an answer is handed out, so a checkbox answer never reaches a
  // radio list.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.expect_checkbox(std::vector<std::string>{});
        EXPECT_THROW(dialogs.radio_list("Menu", "", abc, terminal::Typing::jumps),
                     UnexpectedDialog);
      },
      "expected a checkbox list, got radio list");
  // Whether an answer is possible shows only when the dialog is called with its choices: "z" can
  // be queued, but is refused against a, b and c.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.expect_radio("z");
        EXPECT_THROW(dialogs.radio_list("Menu", "", abc, terminal::Typing::jumps),
                     UnexpectedDialog);
      },
      "'z' is not offered");
  // Two answers are queued and one dialog is shown, which leaves the count of 1 in the message.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.expect_radio("a").expect_text("x");
        dialogs.radio_list("Menu", "", abc, terminal::Typing::jumps);
      },  // the destructor finds the text answer unused
      "1 expected dialog(s) never shown; the next: text input");
}

}  // namespace
