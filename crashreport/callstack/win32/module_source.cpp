/*
 * Gathers what a crash report shows about one loaded module of this process: file name, size and
 * write time, version text, kind, exported functions, options, and build-time data with its symbol
 * table. ReadModule first proves the image headers readable through ProcessMemory and then reads
 * the file facts. Kind and exports are read only when not enumerating. Build-time data comes from
 * an RT_RCDATA resource or, failing that, from a block appended to the module's file; options come
 * from the published source when one is set, else from that data. A part that throws is reported
 * to the debugger output and skipped, so the module still yields an entry.
 */
#include "crashreport/callstack/win32/module_source.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

#include "base/memory_stream.h"
#include "base/stream_errors.h"
#include "crashreport/callstack/name_cipher.h"
#include "crashreport/callstack/win32/process_memory.h"
#include "crashreport/callstack/win32/version_resource.h"
#include "crashreport/options/win32/password_request.h"
#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

// No module of a process comes near these.
constexpr DWORD kMaxExports = 1u << 20;
// Export names are cut at this many characters.
constexpr std::size_t kMaxExportName = 1024;

// A module's warnings go to the debugger output; the entry goes on without
// the part that failed.
void Warn(const std::string& file_name, const char* part, const std::exception& error) {
  const std::string text =
      "[WARNING] - Module: " + file_name + " - " + part + ": \"" + error.what() + "\"";
  // OutputDebugStringA reaches only an attached debugger or a debug-output viewer; nothing goes
  // into the report.
  OutputDebugStringA(text.c_str());
}

std::string ModuleFileName(HMODULE module) {
  // The buffer starts at MAX_PATH and doubles, because GetModuleFileNameA returns the buffer size
  // when it truncates, so only a shorter length proves the whole name fit; e.g. a 300-character
  // path returns 260 first, the buffer grows to 520, and the second call returns 300.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
    // Zero means the call failed; ReadModule then gives no entry for the module.
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // "\\?\C:\..." and "\??\C:\...": the name starts at the drive letter.
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0) path.erase(0, 4);
  // Every short name the file systems make up carries a "~"; a name without
  // one is long already. Expanding costs a directory walk per folder of the
  // path (about a millisecond under Wine), paid by each module a report
  // names for the first time.
  if (path.find('~') == std::string::npos) return path;
  std::string long_path(MAX_PATH, '\0');
  const DWORD length =
      GetLongPathNameA(path.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
  // GetLongPathNameA returns 0 on failure and the needed size when the buffer is too small; in
  // both cases the short path is kept.
  if (length > 0 && length < long_path.size()) {
    long_path.resize(length);
    return long_path;
  }
  return path;
}

struct FileFacts {
  std::uint64_t Size = 0;
  DateTime LastWriteTime;
};

std::optional<FileFacts> ReadFileFacts(const std::string& file_name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(file_name.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  FileFacts facts;
  // The size arrives in two 32-bit halves, joined high half first.
  facts.Size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  FILETIME local{};
  SYSTEMTIME time{};
  // The write time is given in local time; if either conversion fails it stays default-constructed
  // while the size is still returned.
  if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
      FileTimeToSystemTime(&local, &time)) {
    facts.LastWriteTime = {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
                           time.wMinute, time.wSecond, time.wMilliseconds};
  }
  return facts;
}

// The image headers of a loaded module, copied once they proved readable:
// the system lists modules whose memory cannot be read (Wine's Unix-side
// libraries among them).
std::optional<IMAGE_NT_HEADERS> ImageHeaders(const MemoryReader& memory, std::uintptr_t base) {
  IMAGE_DOS_HEADER dos{};
  // e_lfanew must lie within the first 4096 bytes, so a damaged DOS header cannot send the next
  // read far from the base.
  if (!memory.Read(base, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      dos.e_lfanew <= 0 || dos.e_lfanew > 4096) {
    return std::nullopt;
  }
  IMAGE_NT_HEADERS nt{};
  if (!memory.Read(base + static_cast<std::uintptr_t>(dos.e_lfanew), &nt, sizeof nt) ||
      nt.Signature != IMAGE_NT_SIGNATURE) {
    return std::nullopt;
  }
  return nt;
}

template <typename Item>
std::vector<Item> ReadArray(const MemoryReader& memory, std::uintptr_t address, DWORD count) {
  // On a failed read the vector is emptied rather than left zero-filled, so callers see no items
  // and skip that table.
  std::vector<Item> items(count);
  if (count != 0 && !memory.Read(address, items.data(), count * sizeof(Item))) items.clear();
  return items;
}

// Exported functions by address; each reaches to the next (the last to the
// image's end). Forwarded exports have no code here and are left out. Every
// part of the table is copied through the memory reader: a damaged table
// gives fewer names, never a fault.
TCrashFunctionsList ReadExports(const MemoryReader& memory, std::uintptr_t base,
                                const IMAGE_NT_HEADERS& nt) {
  TCrashFunctionsList functions;
  const DWORD image_size = nt.OptionalHeader.SizeOfImage;
  const IMAGE_DATA_DIRECTORY& directory =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  IMAGE_EXPORT_DIRECTORY exports{};
  // The directory must start inside the image, and both counts stay under kMaxExports, which also
  // keeps the byte counts ReadArray asks for bounded.
  if (directory.VirtualAddress == 0 || directory.VirtualAddress >= image_size ||
      !memory.Read(base + directory.VirtualAddress, &exports, sizeof exports) ||
      exports.NumberOfFunctions > kMaxExports || exports.NumberOfNames > kMaxExports) {
    return functions;
  }
  const auto addresses =
      ReadArray<DWORD>(memory, base + exports.AddressOfFunctions, exports.NumberOfFunctions);
  const auto names = ReadArray<DWORD>(memory, base + exports.AddressOfNames, exports.NumberOfNames);
  const auto ordinals =
      ReadArray<WORD>(memory, base + exports.AddressOfNameOrdinals, exports.NumberOfNames);
  // Names and ordinals are parallel arrays; if only one of them could be read, pairing them would
  // be wrong, so no exports are given.
  if (names.size() != ordinals.size()) return functions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // ordinals[i] indexes the address table, so an address table that failed to read drops every
    // name.
    if (ordinals[i] >= addresses.size() || names[i] >= image_size) continue;
    const DWORD rva = addresses[ordinals[i]];
    if (rva == 0 || rva >= image_size) continue;
    // An RVA inside the export directory itself points at a forwarder string, not at code in this
    // module.
    if (rva >= directory.VirtualAddress && rva - directory.VirtualAddress < directory.Size)
      continue;
    // Reads one byte at a time, so a name that runs into unreadable memory ends where the readable
    // memory does instead of failing whole.
    char name[kMaxExportName + 1] = {};
    std::size_t length = 0;
    while (length < kMaxExportName && memory.Read(base + names[i] + length, name + length, 1) &&
           name[length] != 0) {
      ++length;
    }
    functions.push_back({std::string(name, length), base + rva, 0});
  }
  std::sort(functions.begin(), functions.end(),
            [](const TCrashFunctionInfo& a, const TCrashFunctionInfo& b) {
              return a.Address < b.Address;
            });
  // Each size is the gap to the next export: exports at base+0x1000 and base+0x1400 give the first
  // a size of 0x400, the last reaches base+SizeOfImage, and two exports at one address give the
  // first a size of 0.
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const std::uintptr_t end =
        i + 1 < functions.size() ? functions[i + 1].Address : base + image_size;
    functions[i].Size = static_cast<std::uint32_t>(
        std::min<std::uintptr_t>(end - functions[i].Address, 0xFFFFFFFFu));
  }
  return functions;
}

bool HasRawDataResource(HMODULE module, const char* name) {
  return FindResourceA(module, name, MAKEINTRESOURCEA(10)) != nullptr;
}

std::uint8_t ReadModuleKind(const IMAGE_NT_HEADERS& nt, const std::string& file_name) {
  // Only a DLL can be a package, and a package must carry both the PACKAGEINFO and PACKAGEOPTIONS
  // resources.
  if ((nt.FileHeader.Characteristics & IMAGE_FILE_DLL) == 0) return module_kind::kExecutable;
  // The file is mapped as data so its resources can be searched without running its code;
  // ScopedModule frees it on return.
  win32::ScopedModule data_file(
      LoadLibraryExA(file_name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (data_file && HasRawDataResource(data_file.get(), "PACKAGEINFO") &&
      HasRawDataResource(data_file.get(), "PACKAGEOPTIONS")) {
    return module_kind::kPackage;
  }
  return module_kind::kLibrary;
}

std::optional<std::string> ReadFileRange(HANDLE file, std::uint64_t offset, std::uint32_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string data(size, '\0');
  DWORD read = 0;
  // A short read counts as failure, so callers never get a partly filled range.
  if (!ReadFile(file, data.data(), size, &read, nullptr) || read != size) return std::nullopt;
  return data;
}

std::optional<std::string> ReadAppendedBlock(const std::string& file_name) {
  win32::ScopedFileHandle file(CreateFileA(file_name.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size)) return std::nullopt;
  const auto file_size = static_cast<std::uint64_t>(size.QuadPart);
  // The headers are read from at most the first kImageHeadersBytes, fewer for a smaller file.
  const auto headers_size =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(file_size, kImageHeadersBytes));
  const std::optional<std::string> headers = ReadFileRange(file.get(), 0, headers_size);
  if (!headers) return std::nullopt;
  const std::uint64_t data_end = EndOfModuleData(*headers, file_size);
  // The block is searched for in a window of at most kAppendedTailBytes that ends at data_end,
  // then read at the file offset and length that FindAppendedBuildTimeData gives.
  const auto tail_size =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(data_end, kAppendedTailBytes));
  const std::optional<std::string> tail =
      ReadFileRange(file.get(), data_end - tail_size, tail_size);
  if (!tail) return std::nullopt;
  const std::optional<AppendedBlock> block = FindAppendedBuildTimeData(*tail, data_end);
  if (!block) return std::nullopt;
  return ReadFileRange(file.get(), block->Offset, block->Length);
}

void LoadOptions(TCrashModuleOptionsEx& options, const std::string& stored) {
  MemoryStream stream;
  // The stored text is copied into a memory stream and rewound, so the load starts at its first
  // byte.
  stream.WriteBuffer(stored.data(), stored.size());
  stream.SetPosition(0);
  options.LoadFromStream(stream);
}

}  // namespace

std::optional<BuildTimeData> ReadModuleBuildTimeData(HMODULE module, const std::string& file_name) {
  // The resource wins when present; one under 4 bytes, or one that cannot be locked, falls through
  // to the appended block, and a parse failure throws to the caller.
  if (HRSRC resource = FindResourceA(module, "CLDATA", MAKEINTRESOURCEA(10))) {
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr && size >= 4)
      return ReadBuildTimeData(std::string_view(static_cast<const char*>(data), size));
  }
  const std::optional<std::string> appended = ReadAppendedBlock(file_name);
  if (!appended) return std::nullopt;
  return ReadBuildTimeData(*appended);
}

std::uintptr_t Win32ModuleSource::ModuleAt(std::uint64_t address) {
  HMODULE module = nullptr;
  // Zero and addresses wider than a pointer are refused before the cast; UNCHANGED_REFCOUNT means
  // the returned handle does not keep the module loaded.
  if (address == 0 || address > UINTPTR_MAX ||
      !GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(address)), &module)) {
    return 0;
  }
  return reinterpret_cast<std::uintptr_t>(module);
}

std::unique_ptr<TCrashModuleInfo> Win32ModuleSource::ReadModule(std::uintptr_t handle,
                                                                bool enumerating) {
  const auto module = reinterpret_cast<HMODULE>(handle);
  const ProcessMemory memory;
  // A module whose headers cannot be read gives no entry at all.
  const std::optional<IMAGE_NT_HEADERS> nt = ImageHeaders(memory, handle);
  if (!nt) return nullptr;
  auto info = std::make_unique<TCrashModuleInfo>();
  info->Handle = handle;
  info->FileName = ModuleFileName(module);
  // An entry needs a file name, because file facts, version, kind and appended data are all read
  // from the file by that name.
  if (info->FileName.empty()) return nullptr;
  info->ImageSize = nt->OptionalHeader.SizeOfImage;
  if (const std::optional<FileFacts> facts = ReadFileFacts(info->FileName)) {
    info->FileSize = facts->Size;
    info->LastWriteTime = facts->LastWriteTime;
  }
  VersionFacts version = ReadVersionResource(info->FileName);
  info->Description = std::move(version.Description);
  info->Version = std::move(version.Version);
  if (!enumerating) {
    info->ModuleKind = ReadModuleKind(*nt, info->FileName);
    // Exports are read for every module except the process's executable.
    if (module != GetModuleHandleA(nullptr)) info->Functions = ReadExports(memory, handle, *nt);
  }

  info->Options = std::make_unique<TCrashModuleOptionsEx>(info->FileName, true);
  info->Options->SetMainModule(module == GetModuleHandleA(nullptr));
  std::optional<BuildTimeData> data;
  try {
    data = ReadModuleBuildTimeData(module, info->FileName);
  } catch (const hv::Exception& error) {
    Warn(info->FileName, "build-time data", error);
  }
  try {
    // Published options take precedence over those stored in the build-time data; a load that
    // throws is caught and only warned about.
    if (const std::optional<std::string> published =
            read_published_ ? read_published_(module) : std::nullopt) {
      LoadOptions(*info->Options, *published);
    } else if (data) {
      LoadOptions(*info->Options, data->StoredOptions);
    }
  } catch (const hv::Exception& error) {
    Warn(info->FileName, "options", error);
  }
  // Without build-time data the entry ends here, with published or default options.
  if (!data) return info;
  info->DataVersion = data->DataVersion;
  info->BuildDate = data->BuildDate;
  info->Hooks = data->Hooks;
  // Enumerating stops before the password request and the symbol table.
  if (enumerating) return info;
  // Names only under the password the module itself gives.
  const NameCipher cipher(RequestSymbolPassword(module));
  // If the password does not accept the check value, the entry gets no symbol table, so names are
  // never deciphered under a wrong password.
  if (!cipher.Accepts(data->CheckValue, kBuildTimeDataMarker)) return info;
  try {
    // The constructor checks the stored form whole and throws ECrashBuildTimeData on damage; the
    // stored form is moved in, so data's copy is not used afterwards.
    info->Symbols = std::make_shared<const StoredSymbolTable>(std::move(data->SymbolTable), cipher);
  } catch (const hv::Exception& error) {
    Warn(info->FileName, "symbol table", error);
  }
  return info;
}

std::vector<std::uintptr_t> Win32ModuleSource::LoadedModules() {
  std::vector<std::uintptr_t> handles;
  using EnumFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
  // PSAPI is loaded at run time and EnumProcessModules is looked up by name; if either fails, the
  // Toolhelp snapshot below is used instead.
  win32::ScopedModule psapi(LoadLibraryA("PSAPI.DLL"));
  const auto enumerate = win32::GetFunction<EnumFn>(psapi.get(), "EnumProcessModules");
  if (enumerate != nullptr) {
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    // The list may grow between the calls: ask again until it fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const auto bytes = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
      if (!enumerate(GetCurrentProcess(), modules.data(), bytes, &needed)) break;
      // needed is the byte size of the full list, and every handle is present only when it fits;
      // otherwise the buffer grows to the reported count plus 16 slots (300 handles give 316) for
      // at most four attempts.
      if (needed <= bytes) {
        for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i)
          handles.push_back(reinterpret_cast<std::uintptr_t>(modules[i]));
        return handles;
      }
      modules.resize(needed / sizeof(HMODULE) + 16);
    }
  }
  // Reached when PSAPI is missing, a call fails, or no attempt fits; handles is still empty here,
  // because handles are added only on the path that returns.
  win32::ScopedFileHandle snapshot(
      CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
  if (!snapshot) return handles;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot.get(), &entry); more;
       more = Module32Next(snapshot.get(), &entry)) {
    handles.push_back(reinterpret_cast<std::uintptr_t>(entry.hModule));
  }
  return handles;
}

std::optional<DateTime> Win32ModuleSource::LastWriteTime(const TCrashModuleInfo& module) {
  // Read fresh from the file on each call, so a file replaced on disk after its entry was made
  // shows its new write time.
  const std::optional<FileFacts> facts = ReadFileFacts(module.FileName);
  if (!facts) return std::nullopt;
  return facts->LastWriteTime;
}

}  // namespace hv
