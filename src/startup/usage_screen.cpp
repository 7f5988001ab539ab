#include "startup/usage_screen.h"

#include <string>

#include "engine.h"
#include "screen/sound.h"

namespace qx {

// Lines 2 and 24 are rules drawn in code; their slots here stay empty.
const std::array<std::string_view, 24> UsageText = {
    "  Command Line Usage: QX <parameters>",
    "",
    "   -? or /?    Displays the help screen that you are viewing.",
    "   -Fpath\\file Specifies a default Help File to Load.",
    "   -I          Enables Intense Background Colors.",
    "   -BW         Forces Engine to display Monochrome Color Set.",
    "   -Mnum       Mouse Sensitivity: Range 1-99, Default: 12  (1=Min / 99=Max)",
    "   -B3         Activates Brief/Sage indentx macro during Pasting.",
    "   -C          Forces Engine to use Conventional Memory.",
    "   -MC         Moves only the CODE Segment to EMS. (Use with STEALTH MODE)",
    "   -L          Locks Engine from Re-Entrant Calls while in EMS.",
    "   -S          Disables Memory Scan. Useful for older SCSI cards.",
    "               Use ONLY if system lockup occurs before Sign-On Msg appears.",
    "   -V          Enables Vector Swapping. Use with DOS Edit, MS Quick Env etc.",
    "   -Pnum       Text Pasting Speed. Range 1-9   Default:1 (fastest)",
    "   -O          Disables Outdenting while Text Pasting.",
    "   -U          Unloads Engine from Memory.",
    "   -N          Loads Engine as a Non-Memory-Resident Program.",
    "   -N \"123\"    Loads QX in Non-Resident mode and launches a search.",
    "   -LPT<port>  Defines which printer port to use as a default.",
    "   -BS         Disables the alphabetical name sorting on Help Files.",
    "   -FS         Forces the QX screen to display in FULL SCREEN MODE.",
    "   -E          Shuts off the [Exit Quexa] prompt.",
    "",
};

void ShowUsage(Engine& engine) {
  Console& console = engine.platform.console;
  console.Clear();
  std::string screen = "\n";
  for (std::size_t i = 0; i < UsageText.size(); ++i) {
    std::string line;
    if (i == 1) {
      line = "  " + std::string(74, '\xC4');
    } else if (i + 1 == UsageText.size()) {
      line = "  " + std::string(75, '\xCD');
    } else {
      line = std::string(UsageText[i]);
    }
    screen += " " + line + "\n";
  }
  console.Write(screen);
  StandardBeep(engine);
}

}  // namespace qx
