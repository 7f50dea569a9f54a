#pragma once
// The option set of one module of the process that carries the crash
// reporter: what a report contains, whether and how the dialog shows, where
// the log goes, how reports are delivered and which texts the user sees.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/stream.h"
#include "crashreport/options/option_values.h"
#include "crashreport/options/options_storage.h"

HV_DECLARE_EXCEPTION(EConvertError, hv::Exception);

// Read access to every field, and one setter per field that stores the value
// and then calls Changed.
#define HV_CRASH_OPTION(Type, Name)   \
  const Type& Name() const noexcept { \
    return values_.Name;              \
  }                                   \
  void Set##Name(Type value) {        \
    values_.Name = std::move(value);  \
    Changed();                        \
  }

class TCrashModuleOptions {
 public:
  TCrashModuleOptions(std::string module_file_name, bool publish);
  TCrashModuleOptions(const TCrashModuleOptions&) = delete;
  TCrashModuleOptions& operator=(const TCrashModuleOptions&) = delete;
  virtual ~TCrashModuleOptions() = default;

  HV_CRASH_OPTION(std::string, MailSender)
  HV_CRASH_OPTION(std::string, MailServerHost)
  HV_CRASH_OPTION(std::string, MailServerUser)
  HV_CRASH_OPTION(std::string, MailServerPassword)
  HV_CRASH_OPTION(std::uint16_t, MailServerPort)
  HV_CRASH_OPTION(std::uint8_t, AfterErrorAction)
  HV_CRASH_OPTION(std::int32_t, HangTimeoutSecs)
  HV_CRASH_OPTION(std::string, HangMessage)
  HV_CRASH_OPTION(hv::GeneralFieldSet, GeneralFields)
  HV_CRASH_OPTION(bool, FilterEnabled)
  HV_CRASH_OPTION(bool, LogInMailBody)
  HV_CRASH_OPTION(bool, TerminateButton)
  HV_CRASH_OPTION(bool, SaveLog)
  HV_CRASH_OPTION(hv::LogFlagSet, LogFlags)
  HV_CRASH_OPTION(hv::SendFlagSet, SendFlags)
  HV_CRASH_OPTION(std::uint8_t, FirstTab)
  HV_CRASH_OPTION(std::int32_t, TerminateButtonThreshold)
  HV_CRASH_OPTION(std::string, LogLocation)
  HV_CRASH_OPTION(std::string, MailRecipients)
  HV_CRASH_OPTION(std::string, MailSubject)
  HV_CRASH_OPTION(std::string, MailBody)
  HV_CRASH_OPTION(hv::MailMode, MailMode)
  HV_CRASH_OPTION(hv::WebMode, WebMode)
  HV_CRASH_OPTION(std::string, ExtraFiles)
  HV_CRASH_OPTION(hv::DialogFlagSet, DialogFlags)
  HV_CRASH_OPTION(std::int32_t, AutoCloseSecs)
  HV_CRASH_OPTION(std::string, SupportLink)
  HV_CRASH_OPTION(std::string, WebPageTemplate)
  HV_CRASH_OPTION(std::uint8_t, CrashLoopAction)
  HV_CRASH_OPTION(std::int32_t, CrashLoopCount)
  HV_CRASH_OPTION(std::int32_t, CrashLoopMinutes)
  HV_CRASH_OPTION(hv::CallStackFlagSet, CallStackFlags)
  HV_CRASH_OPTION(hv::BehaviourFlagSet, BehaviourFlags)
  HV_CRASH_OPTION(std::string, UploadUrl)
  HV_CRASH_OPTION(std::uint32_t, UploadPort)
  HV_CRASH_OPTION(std::string, UploadPassword)
  HV_CRASH_OPTION(std::string, UploadUser)

  const std::string& ModuleFileName() const noexcept { return module_file_name_; }
  void SetModuleFileName(std::string value);

  bool Enabled() const noexcept { return values_.Enabled; }
  virtual void SetEnabled(bool value);
  bool HangWatch() const noexcept { return values_.HangWatch; }
  virtual void SetHangWatch(bool value);

  // Zero would keep no report at all: it stores 1.
  std::int32_t LogCapacity() const noexcept { return values_.LogCapacity; }
  void SetLogCapacity(std::int32_t value);

  const hv::CrashTexts& Texts() const noexcept { return values_.Texts; }
  // std::out_of_range for a number no text has.
  const std::string& Text(hv::CrashText text) const {
    return values_.Texts.at(static_cast<std::size_t>(hv::IndexOf(text)));
  }
  void SetText(hv::CrashText text, std::string value);

  // The filter list: class names and the message for each of them.
  const std::vector<std::string>& FilterClasses() const noexcept { return values_.FilterClasses; }
  const std::vector<std::string>& FilterMessages() const noexcept { return values_.FilterMessages; }
  void SetFilterClasses(std::vector<std::string> value);
  void SetFilterMessages(std::vector<std::string> value);

  const hv::CrashOptionValues& Values() const noexcept { return values_; }
  bool Publishes() const noexcept { return publish_; }
  std::int32_t UpdateCount() const noexcept { return update_count_; }

  void BeginUpdate() noexcept { ++update_count_; }
  void EndUpdate();

  // EConvertError for a null argument; the target is then left unchanged.
  virtual void Assign(const TCrashModuleOptions* other);
  virtual void SetDefaults();
  // A versioned, tagged form: fields unknown to the reader are skipped, and
  // fields missing from an older form keep their defaults.
  virtual void SaveToStream(hv::Stream& stream) const;
  // ECrashOptionsFormat or EReadError on a damaged form; the options are then
  // left unchanged.
  virtual void LoadFromStream(hv::Stream& stream);

 protected:
  virtual void Publish() {}
  void Changed();

 private:
  void Replace(hv::CrashOptionValues values);

  bool publish_;
  std::int32_t update_count_ = 0;
  std::string module_file_name_;
  hv::CrashOptionValues values_;
};

#undef HV_CRASH_OPTION

// The option set the modules of the process actually hold: it publishes its
// changes to the module's shared block, and the main module's set starts and
// stops the hang watch.
class TCrashModuleOptionsEx : public TCrashModuleOptions {
 public:
  // Receives the module file name and the block (a byte 1 followed by the
  // stored options) that replaces the module's shared block.
  using PublishHandler =
      std::function<void(const std::string& module_file_name, const std::string& block)>;
  // Starts (true) or stops (false) the hang watch.
  using HangWatchHandler = std::function<void(bool start)>;

  using TCrashModuleOptions::TCrashModuleOptions;

  // Set by the module's start-up, which owns the shared block and the watch.
  static void SetPublishHandler(PublishHandler handler);
  static void SetHangWatchHandler(HangWatchHandler handler);

  // True for the option set of the process's main executable.
  bool MainModule() const noexcept { return main_module_; }
  void SetMainModule(bool value) noexcept { main_module_ = value; }

  void SetEnabled(bool value) override;
  void SetHangWatch(bool value) override;

 protected:
  void Publish() override;

 private:
  void UpdateHangWatch();

  bool main_module_ = false;
};
