#pragma once
// Indices of the texts the dialog and its companion windows show.
namespace hv::dialog_text {
inline constexpr int kErrorCaption = 2;     // "Error."
inline constexpr int kIntroduction = 3;     // the detailed form's static text
inline constexpr int kGeneral = 4;          // tab; its header is the next text
inline constexpr int kCallStack = 6;
inline constexpr int kModules = 8;
inline constexpr int kCpu = 10;
inline constexpr int kOther = 12;
inline constexpr int kOk = 14;
inline constexpr int kTerminate = 15;
inline constexpr int kRestart = 16;
inline constexpr int kDetails = 17;
inline constexpr int kSendReport = 18;
inline constexpr int kAttachScreenshot = 19;
inline constexpr int kCopyToClipboard = 20;
inline constexpr int kSupportLink = 21;
inline constexpr int kCallStackColumn = 62;  // first of six
inline constexpr int kSendCaption = 75;      // "Send."
inline constexpr int kRequestCaption = 81;
inline constexpr int kRequestPrompt = 82;
inline constexpr int kRequestOk = 83;
inline constexpr int kModuleColumn = 84;  // first of seven
}  // namespace hv::dialog_text
