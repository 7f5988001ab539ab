// Everything the engine may ask of the machine. The engine reaches the operating system only
// through these services.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/patterns.h"
#include "platform/speaker.h"
#include "platform/traits.h"
#include "platform/video.h"

namespace qx {

// A view of one platform's services. Video, keyboard, mouse and the host of a resident copy
// may be absent (null) where a platform does not provide them for this kind of run.
struct Platform {
  Dos& dos;
  Environment& environment;
  Clock& clock;
  Speaker& speaker;
  Console& console;
  PlatformTraits traits;
  Video* video = nullptr;
  Keyboard* keyboard = nullptr;
  Mouse* mouse = nullptr;
  Host* host = nullptr;
  // Regular expressions, where the platform has a matcher.
  Patterns* patterns = nullptr;
};

}  // namespace qx
