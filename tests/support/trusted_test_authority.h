#pragma once
// A test certificate authority that the current user trusts while the object
// lives. The tests run in a Wine prefix of their own: that prefix is the only
// machine that ever trusts it.
#include <windows.h>

#include <wincrypt.h>

#include <string>

namespace hv::testing {

class TrustedTestAuthority {
 public:
  // Adds the certificate of a PEM file to the current user's trusted roots.
  explicit TrustedTestAuthority(const std::string& pem_file);
  // Removes it again, unless kept.
  ~TrustedTestAuthority();
  TrustedTestAuthority(const TrustedTestAuthority&) = delete;
  TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

  // False when the file held no certificate or the store refused it; the
  // system's error code then tells why.
  bool Trusted() const { return certificate_ != nullptr; }
  unsigned long Error() const { return error_; }
  // Leaves the authority trusted after the object (for a program that only
  // prepares the prefix).
  void Keep() { keep_ = true; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT certificate_ = nullptr;
  unsigned long error_ = 0;
  bool keep_ = false;
};

}  // namespace hv::testing
