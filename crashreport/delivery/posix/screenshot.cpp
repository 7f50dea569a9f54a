#include "crashreport/delivery/screenshot.h"

namespace hv {

// Reports of the portable build have no screen to show.
std::optional<ScreenPicture> TakeScreenshot(bool) {
  return std::nullopt;
}

}  // namespace hv
