#pragma once
// The steps of the report procedure, by the number it records while it is in
// each (StageCode): a failure of the module itself quotes it.
namespace hv::stage {

inline constexpr int kIdle = 0;
inline constexpr int kThreads = 1;            // snapshot of the thread list, the address
inline constexpr int kModuleOfAddress = 101;  // the module that holds the address
inline constexpr int kModuleOfCaller = 102;   // the module that handed the exception over
inline constexpr int kMainModule = 103;       // the program's own module
inline constexpr int kOptions = 104;          // its options become the current ones
inline constexpr int kFilter = 2;
inline constexpr int kFilterMessage = 201;
inline constexpr int kCallStack = 3;
inline constexpr int kOtherThreads = 4;
inline constexpr int kPauseThreads = 5;
inline constexpr int kModules = 6;
inline constexpr int kFacts = 7;
inline constexpr int kRecord = 701;
inline constexpr int kReportText = 702;
inline constexpr int kSystemFacts = 703;
inline constexpr int kCpu = 704;
inline constexpr int kDuplicateCheck = 705;
inline constexpr int kScreenshot = 706;
inline constexpr int kAllowed = 8;
inline constexpr int kErrorCount = 9;
inline constexpr int kDialogMessage = 10;
inline constexpr int kShowDialog = 11;
inline constexpr int kBeforeShow = 12;
inline constexpr int kShow = 13;
inline constexpr int kAfterShow = 14;
inline constexpr int kStore = 15;
inline constexpr int kDeliver = 16;
inline constexpr int kFreeCallStack = 17;
inline constexpr int kAfterErrorAction = 18;

}  // namespace hv::stage
