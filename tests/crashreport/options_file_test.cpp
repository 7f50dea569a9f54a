/*
 * Tests parsing of option text: comment lines, numeric fields, quoted texts with escapes, hex flag
 * sets, indexed texts and filter lists. Unknown names and values a field cannot hold raise
 * EOptionsFile. ParseBuildOptions takes secret options only from its separate settings map, and
 * refuses them in the text as well as non-secret names in the map.
 */
#include "crashreport/options/options_file.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(OptionsFile, ReadsFieldsTextsAndFilters) {
  const CrashOptionValues values = ParseOptionsFile(
      "# comment\n"
      "MailMode=3\n"
      "MailSubject = \"Erreur\\r\\n\\tgrave\"\n"
      "SendFlags=0x0300\n"
      "Text.0=Info\n"
      "Filter=EAbort|\n"
      "MailServerPassword=local-peer\n");
  EXPECT_EQ(values.MailMode, MailMode::kDirectSmtp);
  // The spaces around = are dropped and the quoted value is unescaped, so \r, \n and \t become
  // control characters.
  EXPECT_EQ(values.MailSubject, "Erreur\r\n\tgrave");
  // The two bits of 0x0300 read back as the timestamp and pack flags.
  EXPECT_EQ(values.SendFlags,
            (SendFlagSet{SendFlag::kTimestampAttachments, SendFlag::kPackAttachments}));
  EXPECT_EQ(values.Texts[0], "Info");
  // The trailing | leaves no empty class name in the list.
  EXPECT_EQ(values.FilterClasses, (std::vector<std::string>{"EAbort"}));
  EXPECT_EQ(values.MailServerPassword, "local-peer")
      << "a test's own options may hold a peer's password";
}

TEST(OptionsFile, ABuildsPasswordsComeOnlyFromItsSettings) {
  const CrashOptionValues values =
      ParseBuildOptions("MailMode=2\nMailServerUser=clinic\n",
                        {{"MailServerPassword", "from-cmake"}, {"UploadPassword", "too"}});
  EXPECT_EQ(values.MailServerUser, "clinic");
  EXPECT_EQ(values.MailServerPassword, "from-cmake");
  EXPECT_EQ(values.UploadPassword, "too");
  for (const char* text :
       {"MailServerPassword=secret\n", "# ok\n  UploadPassword = \"secret\"\n"}) {
    // A secret is refused in the text both bare and quoted, including when indented after a
    // comment line.
    EXPECT_THROW(ParseBuildOptions(text, {}), EOptionsFile) << text;
  }
  // The settings map accepts only secret names, so a plain option there is refused too.
  EXPECT_THROW(ParseBuildOptions("", {{"MailSubject", "not a password"}}), EOptionsFile);
}

TEST(OptionsFile, UnknownNamesAreRefused) {
  EXPECT_THROW(ParseOptionsFile("MailMood=1\n"), EOptionsFile);
  EXPECT_TRUE(IsSecretOption("UploadPassword"));
  EXPECT_FALSE(IsSecretOption("UploadUser"));
}

TEST(OptionsFile, ValuesAFieldCannotHoldAreRefused) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      {"no mail mode has the number 4", "MailMode=4\n"},
      {"no web mode has the number 4", "WebMode=4\n"},
      {"more bits than the flag set holds", "LogFlags=0x100\n"},
      {"a flag set is a number", "DialogFlags=ShowDialog\n"},
  };
  for (const auto& c : cases) EXPECT_THROW(ParseOptionsFile(c.text), EOptionsFile) << c.why;
  EXPECT_EQ(ParseOptionsFile("WebMode=3\n").WebMode, WebMode::kFtp);
  // 0xFFFF comes back unchanged from ToBits even with bits no named flag uses, while LogFlags
  // refuses 0x100 as too wide.
  EXPECT_EQ(ParseOptionsFile("SendFlags=0xFFFF\n").SendFlags.ToBits(), 0xFFFF)
      << "unknown bits are kept as they are";
}

}  // namespace
}  // namespace hv
