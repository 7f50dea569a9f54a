/*
 * Tests TCrashModuleOptions and its extended form: default values and texts, the capacity floor of
 * one, Assign, publication of changes, the hang watch handler and the stored binary form.
 * CountingOptions overrides Publish to count publications of an option set named after this
 * program, since only this module's options publish. Publication is held back between BeginUpdate
 * and EndUpdate and then happens once. SetPublishHandler and SetHangWatchHandler are process-wide,
 * so each test that sets one resets it to nullptr before it ends. LoadFromStream either takes a
 * whole form or throws and leaves the options unchanged.
 */
#include "crashreport/options/module_options.h"

#include <gtest/gtest.h>

#include "base/memory_stream.h"
#include "crashreport/options/options_storage.h"
#include "crashreport/options/this_module.h"
#include "crashreport/report/system_facts.h"

namespace hv {
namespace {

// The running test program's own file, so options named after it count as this module's.
std::string SelfPath() {
  return ReadApplicationFacts().FileName;
}

// Counts the publications of an option set that belongs to this program.
class CountingOptions : public TCrashModuleOptions {
 public:
  CountingOptions() : TCrashModuleOptions(SelfPath(), true) {}
  int published = 0;

 protected:
  void Publish() override { ++published; }
};

TEST(ModuleOptionsTest, EveryOptionStartsAtItsDefault) {
  TCrashModuleOptionsEx options("C:\\setup.exe", false);
  EXPECT_EQ(options.MailServerPort(), 25);
  EXPECT_EQ(options.AfterErrorAction(), 1);
  EXPECT_FALSE(options.HangWatch());
  EXPECT_EQ(options.HangTimeoutSecs(), 60);
  EXPECT_EQ(options.HangMessage(), "The application seems to be frozen.");
  EXPECT_EQ(options.ModuleFileName(), "C:\\setup.exe");
  // All 33 general fields start selected.
  EXPECT_TRUE(options.GeneralFields().all());
  EXPECT_EQ(options.GeneralFields().size(), 33u);
  EXPECT_TRUE(options.FilterEnabled());
  EXPECT_FALSE(options.LogInMailBody());
  EXPECT_TRUE(options.TerminateButton());
  EXPECT_TRUE(options.SaveLog());
  EXPECT_EQ(options.LogFlags(), (LogFlagSet{LogFlag::kModulesSection, LogFlag::kCpuSection}));
  EXPECT_EQ(options.SendFlags(),
            (SendFlagSet{SendFlag::kShowSendProgress, SendFlag::kAttachScreenshot,
                         SendFlag::kAttachLastWebPage}));
  EXPECT_EQ(options.LogCapacity(), 32);
  EXPECT_EQ(options.TerminateButtonThreshold(), 3);
  EXPECT_EQ(options.DialogFlags(), DialogFlagSet(0x1F));
  EXPECT_EQ(options.CrashLoopAction(), 1);
  EXPECT_EQ(options.CrashLoopCount(), 10);
  EXPECT_EQ(options.CrashLoopMinutes(), 1);
  EXPECT_EQ(
      options.CallStackFlags(),
      (CallStackFlagSet{CallStackFlag::kShowExportNames, CallStackFlag::kShowPackageNames,
                        CallStackFlag::kRuntimeThreadStacks, CallStackFlag::kOtherThreadStacks}));
  EXPECT_EQ(options.BehaviourFlags(), (BehaviourFlagSet{BehaviourFlag::kUseMainModuleOptions,
                                                        BehaviourFlag::kClipboardOnSendFailure}));
  EXPECT_EQ(options.UploadPort(), 0u);
  EXPECT_TRUE(options.Enabled());
  EXPECT_TRUE(options.WebPageTemplate().starts_with("<html>\r\n  <head>\r\n"));
  EXPECT_TRUE(options.WebPageTemplate().ends_with("  </body>\r\n</html>"));
}

TEST(ModuleOptionsTest, TextsAreTheNinetySixDefaults) {
  TCrashModuleOptions options("C:\\setup.exe", false);
  struct Row {
    int index;
    const char* text;
  };
  const Row rows[] = {
      {0, "Information."},
      {2, "Error."},
      {14, "&OK"},
      {22, "Application"},
      {46, "System Up Time"},
      {51, "Build #"},
      {60, "DHCP"},
      {66, "Procedure/Method"},
      {74, "Class"},
      {81, "Request"},
      {90, "Path"},
      {93, "Memory Dump"},
      {95, "Sorry, sending the message didn't work."},
  };
  for (const auto& row : rows)
    EXPECT_EQ(options.Text(static_cast<CrashText>(row.index)), row.text) << row.index;
  // Index kCrashTextCount is one past the last text and is refused.
  EXPECT_THROW(options.Text(static_cast<CrashText>(kCrashTextCount)), std::out_of_range);
}

TEST(ModuleOptionsTest, LogCapacityZeroStoresOne) {
  TCrashModuleOptions options("C:\\setup.exe", false);
  // A capacity of zero is raised to one.
  options.SetLogCapacity(0);
  EXPECT_EQ(options.LogCapacity(), 1);
  options.SetLogCapacity(5);
  EXPECT_EQ(options.LogCapacity(), 5);
}

TEST(ModuleOptionsTest, AssignNilIsRefusedAndChangesNothing) {
  TCrashModuleOptions options("C:\\setup.exe", false);
  options.SetMailSubject("Erreur");
  try {
    options.Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Impossible to assign nil as TCrashModuleOptions.");
    EXPECT_STREQ(ExceptionClassName(error), "EConvertError");
  }
  EXPECT_EQ(options.MailSubject(), "Erreur");
  // The refused assignment leaves no update open.
  EXPECT_EQ(options.UpdateCount(), 0);
}

TEST(ModuleOptionsTest, AssignCopiesEverythingAndPublishesOnce) {
  TCrashModuleOptions source(SelfPath(), false);
  source.SetText(CrashText::kErrorCaption, "Erreur.");
  source.SetFilterClasses({"EAbort"});
  source.SetFilterMessages({"Abandon"});
  source.SetLogLocation("D:\\Logs");
  source.SetSendFlags(SendFlagSet(0x0200));
  CountingOptions target;
  target.Assign(&source);
  // Copying every field publishes once, not once per changed field.
  EXPECT_EQ(target.published, 1);
  EXPECT_EQ(target.Values(), source.Values());
  // Self-assignment is skipped, so the count stays at one.
  target.Assign(&target);
  EXPECT_EQ(target.published, 1) << "assigning an object to itself does nothing";
}

TEST(ModuleOptionsTest, ChangesPublishOnlyOutsideUpdatesAndForThisModule) {
  CountingOptions options;
  ASSERT_TRUE(IsThisModule(options.ModuleFileName()));
  options.SetMailMode(MailMode::kSmtpServer);
  // Outside an update each change publishes at once.
  EXPECT_EQ(options.published, 1);
  options.BeginUpdate();
  options.SetMailMode(MailMode::kDirectSmtp);
  options.SetWebMode(WebMode::kHttp);
  EXPECT_EQ(options.published, 1);
  options.EndUpdate();
  // Both changes inside the update publish together once, at EndUpdate.
  EXPECT_EQ(options.published, 2);
  // Resetting to defaults publishes too and sets the mail mode back to kNone.
  options.SetDefaults();
  EXPECT_EQ(options.published, 3);
  EXPECT_EQ(options.MailMode(), MailMode::kNone);
  // Another module's options never publish from here.
  options.SetModuleFileName("C:\\not-loaded-here.dll");
  // Counted after the rename, since only later changes are checked.
  const int before = options.published;
  options.SetMailMode(MailMode::kMailClient);
  EXPECT_EQ(options.published, before);
}

TEST(ModuleOptionsTest, PublishedBlockIsMarkedAndLoadsBack) {
  std::string published;
  // The handler captures a local, so it is removed again right after the one change it is meant to
  // catch.
  TCrashModuleOptionsEx::SetPublishHandler(
      [&](const std::string&, const std::string& block) { published = block; });
  TCrashModuleOptionsEx options(SelfPath(), true);
  options.SetSupportLink("http://support.example/helvin");
  TCrashModuleOptionsEx::SetPublishHandler(nullptr);
  ASSERT_FALSE(published.empty());
  // The block starts with a 0x01 byte; the bytes after it are the stored form, which
  // LoadFromStream reads back.
  EXPECT_EQ(published[0], '\x01');
  MemoryStream stream;
  stream.WriteBuffer(published.data() + 1, published.size() - 1);
  stream.SetPosition(0);
  TCrashModuleOptions copy("C:\\x.exe", false);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.SupportLink(), "http://support.example/helvin");
}

TEST(ModuleOptionsTest, MainModuleStartsAndStopsTheHangWatch) {
  std::vector<bool> calls;
  TCrashModuleOptionsEx::SetHangWatchHandler([&](bool start) { calls.push_back(start); });
  TCrashModuleOptionsEx main_options("C:\\setup.exe", false);
  // Calls traced: hang watch on for the enabled main module starts it (true), the same value again
  // calls nothing, disabling stops it (false); the library module never calls.
  main_options.SetMainModule(true);
  main_options.SetHangWatch(true);  // enabled and watching: start
  main_options.SetHangWatch(true);  // no change: nothing
  main_options.SetEnabled(false);   // stop
  TCrashModuleOptionsEx library_options("C:\\lib.dll", false);
  library_options.SetHangWatch(true);  // not the main module: nothing
  TCrashModuleOptionsEx::SetHangWatchHandler(nullptr);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(ModuleOptionsTest, StoredFormRoundTripsEveryField) {
  TCrashModuleOptions options("C:\\setup.exe", false);
  auto fields = options.GeneralFields();
  // Clears the first and last of the 33 fields, so the round trip also covers a field set that is
  // not all on.
  fields.reset(32).reset(0);
  options.SetGeneralFields(fields);
  options.SetText(CrashText::kSentFailed, "Désolé, l'envoi a échoué.");
  options.SetFilterClasses({"EAbort", "EOleSysError"});
  options.SetFilterMessages({"", "COM"});
  options.SetMailServerPassword("secret");
  options.SetUploadPort(2121);
  options.SetLogCapacity(7);
  options.SetEnabled(false);
  MemoryStream stream;
  options.SaveToStream(stream);
  stream.SetPosition(0);
  TCrashModuleOptions loaded("C:\\other.exe", false);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Values(), options.Values());
  // The stored form leaves out the module file name, so a loaded object keeps its own.
  EXPECT_EQ(loaded.ModuleFileName(), "C:\\other.exe") << "the module's own name is kept";
}

TEST(ModuleOptionsTest, StoredLogCapacityZeroLoadsAsOne) {
  CrashOptionValues values;
  // Set through the value struct, which bypasses the setter that would raise it to one.
  values.LogCapacity = 0;  // written by another tool, not through the setter
  const std::string form = StoreCrashOptions(values);
  MemoryStream stream;
  stream.WriteBuffer(form.data(), form.size());
  stream.SetPosition(0);
  TCrashModuleOptions options("C:\\setup.exe", false);
  options.LoadFromStream(stream);
  // Loading applies the same floor of one as the setter.
  EXPECT_EQ(options.LogCapacity(), 1);
}

// A form written by an earlier version: fewer fields and fewer texts.
std::string OlderForm() {
  std::string form = "CLMO";
  form += std::string("\x01\x00", 2);
  // Each record is a tag byte, a zero byte, the payload size as four bytes with the lowest first,
  // then the payload; a size of 9 is written 09 00 00 00.
  auto record = [&form](int tag, const std::string& payload) {
    form += static_cast<char>(tag);
    form += '\0';
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) form += static_cast<char>(size >> (8 * i));
    form += payload;
  };
  record(5, std::string("\x1A\x00", 2));           // MailServerPort 26
  // The text record holds a count of texts, then each text as a four-byte length and its bytes; 9
  // is the length of "Info-bis.".
  record(13, std::string("\x01\x00\x00\x00", 4) +  // one text only
                 std::string("\x09\x00\x00\x00", 4) + "Info-bis.");
  // The record's size lets the reader skip a tag it does not know.
  record(99, "a field of a later version");  // unknown: skipped
  // Two zero bytes close the form.
  form += std::string("\x00\x00", 2);
  return form;
}

TEST(ModuleOptionsTest, OlderStoredFormKeepsLaterFieldsAtTheirDefaults) {
  MemoryStream stream;
  const std::string form = OlderForm();
  stream.WriteBuffer(form.data(), form.size());
  stream.SetPosition(0);
  TCrashModuleOptions options("C:\\setup.exe", false);
  // Set before loading to show that fields absent from the form are reset to their defaults
  // instead of being kept.
  options.SetLogCapacity(3);
  options.LoadFromStream(stream);
  EXPECT_EQ(options.MailServerPort(), 26);
  EXPECT_EQ(options.Text(CrashText::kInformationCaption), "Info-bis.");
  // Texts the form does not hold take their default values.
  EXPECT_EQ(options.Text(CrashText::kQuestionCaption), "Question.");
  EXPECT_EQ(options.LogCapacity(), 32)
      << "fields missing from the form are defaults, not the old values";
  // The reader stops right after the closing tag.
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(form.size()));
}

TEST(ModuleOptionsTest, DamagedStoredFormIsRefusedAndChangesNothing) {
  const std::string good = OlderForm();
  struct Case {
    const char* reason;
    std::string form;
  };
  // "CLMO", two bytes and one six-byte record header make 12 bytes, so the second case ends just
  // before the port record's payload.
  const Case cases[] = {
      {"wrong marker", "XLMO" + good.substr(4)},
      {"cut inside a record", good.substr(0, 12)},
      {"no closing tag", good.substr(0, good.size() - 2)},
      {"record longer than the limit", std::string("CLMO\x01\x00\x05\x00\xFF\xFF\xFF\x7F", 12)},
      {"string longer than its record",
       std::string("CLMO\x01\x00\x01\x00\x04\x00\x00\x00\x10\x00\x00\x00\x00\x00", 18)},
  };
  for (const auto& c : cases) {
    MemoryStream stream;
    stream.WriteBuffer(c.form.data(), c.form.size());
    stream.SetPosition(0);
    TCrashModuleOptions options("C:\\setup.exe", false);
    options.SetMailSubject("kept");
    // Every damaged form throws, while the subject set before loading and the update count show
    // nothing was applied.
    EXPECT_THROW(options.LoadFromStream(stream), ECrashOptionsFormat) << c.reason;
    EXPECT_EQ(options.MailSubject(), "kept") << c.reason;
    EXPECT_EQ(options.UpdateCount(), 0) << c.reason;
  }
}

}  // namespace
}  // namespace hv
