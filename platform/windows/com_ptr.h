/*
 * ComPtr holds one reference, and moves are its only way to change hands, so each reference has a
 * single owner that releases it. ComApartment pairs CoInitializeEx with CoUninitialize for the
 * lifetime of one object on one thread.
 */
#pragma once
// Owners for COM: an interface pointer, and the apartment of the calling
// thread.
#include <objbase.h>

#include <utility>

namespace hv::win32 {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  // The self-check keeps s = std::move(s) from releasing the interface it is about to keep.
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() noexcept {
    // The member is cleared before Release runs, so the object never holds a pointer that has been
    // released.
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

  Interface* operator->() const noexcept { return pointer_; }
  Interface* get() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  // Releases any interface already held, then lends the member's address to an out-parameter such
  // as QueryInterface's, so the old reference is not leaked.
  void** receive() noexcept {
    reset();
    return reinterpret_cast<void**>(&pointer_);
  }

 private:
  Interface* pointer_ = nullptr;
};

// Initialises COM for the calling thread as a single-threaded apartment.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    // S_FALSE (already initialised) counts as success and also needs the matching call. A failure
    // such as RPC_E_CHANGED_MODE must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

}  // namespace hv::win32
