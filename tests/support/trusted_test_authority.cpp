#include "tests/support/trusted_test_authority.h"

#include <fstream>
#include <iterator>

namespace hv::testing {

TrustedTestAuthority::TrustedTestAuthority(const std::string& pem_file) {
  std::ifstream file(pem_file, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  DWORD size = 0;
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    error_ = ::GetLastError();
    return;
  }
  std::string der(size, '\0');
  store_ = ::CertOpenSystemStoreA(0, "Root");
  if (store_ == nullptr ||
      !::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                              nullptr, nullptr) ||
      !::CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING,
                                          reinterpret_cast<const BYTE*>(der.data()), size,
                                          CERT_STORE_ADD_REPLACE_EXISTING, &certificate_)) {
    error_ = ::GetLastError();
    certificate_ = nullptr;
    return;
  }
  // The store writes what it was given to the registry only when it is
  // closed, unless told to now: the programs the test starts read the
  // registry.
  if (!::CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr)) {
    error_ = ::GetLastError();
    ::CertDeleteCertificateFromStore(certificate_);
    certificate_ = nullptr;
  }
}

TrustedTestAuthority::~TrustedTestAuthority() {
  if (certificate_ != nullptr) {
    // Deleting frees the context it is given: the object's own is freed
    // after it.
    if (!keep_) ::CertDeleteCertificateFromStore(::CertDuplicateCertificateContext(certificate_));
    ::CertFreeCertificateContext(certificate_);
  }
  if (store_ != nullptr) ::CertCloseStore(store_, 0);
}

}  // namespace hv::testing
