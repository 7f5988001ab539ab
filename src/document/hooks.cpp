/*
 * Supplies the default event reader, which passes each call to ReadKey.
 */
#include "document/hooks.h"

#include "document/document_engine.h"
#include "screen/keyboard.h"

namespace qx::no_hook {

KeyCode ReadKeyboard(DocumentEngine& engine) {
  return ReadKey(engine);
}

}  // namespace qx::no_hook
