#include "installer/proxy_port.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "base/ansi_string.h"
#include "installer/lenient_number.h"

namespace hv {

int ProxyPortFromText(std::string_view text) {
  const double value = StrToFloatLenient(Trim(text));
  // nearbyint follows the rounding mode: ask for to-nearest-even rather than
  // rely on nobody having changed it.
  const int former_mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(former_mode);
  // Beyond int the conversion would be undefined; such text names no port.
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
    return 0;
  return static_cast<int>(rounded);
}

}  // namespace hv
