#pragma once
// Enumerations shared by the extraction component and the member decoder.
#include <cstdint>

// What a member event is about; this component only extracts.
enum TArcProcessType { ptExtract };

enum TArcErrorClass {
  ecArchive,
  ecInOutError,
  ecFilerError,
  ecFileOpenError,
  ecFileCreateError,
  ecOther
};

enum TArcArchiveStatus { asInvalid, asIdle, asBusy };

// ExtractOptions is a set of these bits.
enum TArcExtractOption : std::uint8_t { eoCreateDirs = 1, eoRestorePath = 2 };
using TArcExtractOptions = std::uint8_t;

const char* ErrorClassName(TArcErrorClass error_class) noexcept;
