#include "resident/resident_copy.h"

#include "engine.h"

namespace qx {

std::uint16_t FindResidentCopy(Engine& /*engine*/) {
  return 0;
}

}  // namespace qx
