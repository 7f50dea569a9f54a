#pragma once
// The program's window application: its title, its forms, the message loop
// and the one place where exceptions that escape an event handler end up.
#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/com_ptr.h"

class TForm;

class TApplication {
 public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // COM for the window thread (single-threaded apartment) and the common
  // controls.
  void Initialize();

  const std::string& Title() const noexcept { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Creates a form owned by the application; the first one is the main form.
  template <typename T, typename... Args>
  T* CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = form.get();
    owned_forms_.push_back(std::move(form));
    if (!main_form_) main_form_ = result;
    return result;
  }
  // Frees an application-owned form now.
  void DestroyForm(TForm* form);
  TForm* MainForm() const noexcept { return main_form_; }
  // Every form that exists, visible or not, oldest first.
  const std::vector<TForm*>& Forms() const noexcept { return forms_; }

  // Shows the main form and handles messages until Terminate.
  void Run();
  // Handles every message waiting in the queue, then returns.
  void ProcessMessages();
  // Handles one message, waiting for one when the queue is empty.
  void HandleMessage();
  void Terminate();
  bool Terminated() const noexcept { return terminated_; }
  // Ends the process at once, without closing anything.
  [[noreturn]] static void Halt(unsigned exit_code);

  // Where an exception that escaped an event handler goes. The handler may be
  // replaced; by default ShowException runs and the program goes on. The
  // crash reporter patches both routines, found by these names in the
  // program's symbols (cmake/HvBuildTimeData.cmake): keep their names and
  // signatures.
  void HandleException(std::exception_ptr error) noexcept;
  std::function<void(std::exception_ptr)> OnException;
  // The standard error box: the message, with the title as caption.
  void ShowException(std::exception_ptr error);

  // Registration done by every form.
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);

 private:
  bool ProcessMessage();

  std::string title_;
  std::vector<TForm*> forms_;
  std::vector<std::unique_ptr<TForm>> owned_forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  std::unique_ptr<hv::win32::ComApartment> com_;
};

extern TApplication Application;
