#include "resident/resident_copy.h"

#include "screen/screen_engine.h"

namespace qx {

std::uint16_t FindResidentCopy(ScreenEngine& /*engine*/) {
  return 0;
}

}  // namespace qx
