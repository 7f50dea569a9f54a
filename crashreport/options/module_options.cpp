/*
 * Each setter stores its value and calls Changed. Changed publishes only outside a
 * BeginUpdate/EndUpdate pair, only when publishing was asked for at construction, and only for
 * this module's file. Replace, Assign, SetDefaults and LoadFromStream wrap their whole change in
 * one such pair, so they publish once, at the end. TCrashModuleOptionsEx publishes through a
 * handler shared by the process, with a leading byte 1. For the main module it also starts or
 * stops the hang watch when Enabled or HangWatch really changes.
 */
#include "crashreport/options/module_options.h"

#include "crashreport/options/options_storage.h"
#include "crashreport/options/this_module.h"

TCrashModuleOptions::TCrashModuleOptions(std::string module_file_name, bool publish)
    : publish_(publish), module_file_name_(std::move(module_file_name)) {}

void TCrashModuleOptions::SetModuleFileName(std::string value) {
  module_file_name_ = std::move(value);
  Changed();
}

void TCrashModuleOptions::SetEnabled(bool value) {
  values_.Enabled = value;
  Changed();
}

void TCrashModuleOptions::SetHangWatch(bool value) {
  values_.HangWatch = value;
  Changed();
}

void TCrashModuleOptions::SetLogCapacity(std::int32_t value) {
  values_.LogCapacity = hv::UsableLogCapacity(value);
  Changed();
}

void TCrashModuleOptions::SetText(hv::CrashText text, std::string value) {
  // at() throws before Changed, so a bad number changes and publishes nothing.
  values_.Texts.at(static_cast<std::size_t>(hv::IndexOf(text))) = std::move(value);
  Changed();
}

void TCrashModuleOptions::SetFilterClasses(std::vector<std::string> value) {
  values_.FilterClasses = std::move(value);
  Changed();
}

void TCrashModuleOptions::SetFilterMessages(std::vector<std::string> value) {
  values_.FilterMessages = std::move(value);
  Changed();
}

void TCrashModuleOptions::EndUpdate() {
  // With two nested BeginUpdate calls, the first EndUpdate leaves the count at 1 and publishes
  // nothing. The second brings it to 0 and publishes.
  --update_count_;
  Changed();
}

void TCrashModuleOptions::Changed() {
  if (update_count_ <= 0 && publish_ && hv::IsThisModule(module_file_name_)) Publish();
}

// Moving the values in cannot fail, so the update pair always closes.
void TCrashModuleOptions::Replace(hv::CrashOptionValues values) {
  BeginUpdate();
  values_ = std::move(values);
  EndUpdate();
}

void TCrashModuleOptions::Assign(const TCrashModuleOptions* other) {
  // Thrown before anything changes.
  if (other == nullptr) throw EConvertError("Impossible to assign nil as TCrashModuleOptions.");
  // Copying onto itself neither changes nor publishes anything.
  if (other == this) return;
  // Copied first: a failing copy leaves these options and their update
  // count as they were.
  std::string module_file_name = other->module_file_name_;
  hv::CrashOptionValues values = other->values_;
  BeginUpdate();
  module_file_name_ = std::move(module_file_name);
  values_ = std::move(values);
  EndUpdate();
}

void TCrashModuleOptions::SetDefaults() {
  Replace(hv::CrashOptionValues{});
}

void TCrashModuleOptions::SaveToStream(hv::Stream& stream) const {
  const std::string form = hv::StoreCrashOptions(values_);
  stream.WriteBuffer(form.data(), form.size());
}

// The stored form is read completely before Replace, so a read error leaves the values untouched.
void TCrashModuleOptions::LoadFromStream(hv::Stream& stream) {
  Replace(hv::ReadStoredCrashOptions(stream));
}

namespace {

// Function-local statics: every option set shares the same handler, made on first use.
TCrashModuleOptionsEx::PublishHandler& PublishHandlerSlot() {
  static TCrashModuleOptionsEx::PublishHandler handler;
  return handler;
}

TCrashModuleOptionsEx::HangWatchHandler& HangWatchHandlerSlot() {
  static TCrashModuleOptionsEx::HangWatchHandler handler;
  return handler;
}

}  // namespace

void TCrashModuleOptionsEx::SetPublishHandler(PublishHandler handler) {
  PublishHandlerSlot() = std::move(handler);
}

void TCrashModuleOptionsEx::SetHangWatchHandler(HangWatchHandler handler) {
  HangWatchHandlerSlot() = std::move(handler);
}

void TCrashModuleOptionsEx::Publish() {
  if (!PublishHandlerSlot()) return;
  // The byte 1 is the mark ReadPublishedOptions checks before reading the rest.
  std::string block(1, '\x01');
  block += hv::StoreCrashOptions(Values());
  PublishHandlerSlot()(ModuleFileName(), block);
}

void TCrashModuleOptionsEx::SetEnabled(bool value) {
  // Compared before the base setter publishes, so the hang watch is touched only on a real change.
  const bool changes = value != Enabled();
  TCrashModuleOptions::SetEnabled(value);
  if (changes) UpdateHangWatch();
}

void TCrashModuleOptionsEx::SetHangWatch(bool value) {
  const bool changes = value != HangWatch();
  TCrashModuleOptions::SetHangWatch(value);
  if (changes) UpdateHangWatch();
}

void TCrashModuleOptionsEx::UpdateHangWatch() {
  if (!main_module_ || !HangWatchHandlerSlot()) return;
  // The watch runs only while both the module and the hang watch are enabled.
  HangWatchHandlerSlot()(Enabled() && HangWatch());
}
