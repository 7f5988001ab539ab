#include "resident/hot_key.h"

#include "resident/resident_engine.h"

namespace qx {
namespace {

// The dialogs are set on the resident engine's own part, so the cast back is to what it is.
Kernel& KernelOf(DialogEngine& engine) {
  return static_cast<ResidentEngine&>(engine).kernel;
}

}  // namespace

void InstallHotKeyDialogHooks(ResidentEngine& engine) {
  HotKeyHooks& hooks = engine.hotKeyDialog.hooks;
  hooks.takeLastPortByte = [](DialogEngine& e) { return TakeLastPortByte(KernelOf(e).port); };
  hooks.changeHotKey = [](DialogEngine& e, std::uint16_t from, std::uint16_t to) {
    HotKeyTable& table = KernelOf(e).hotKeys;
    RemoveHotKey(table, ScanOf(from), PatternOf(from));
    AddHotKey(table, ScanOf(to), PatternOf(to));
  };
  hooks.readEveryKey = [](DialogEngine& e, bool on) { KernelOf(e).port.dialogReads = on; };
}

}  // namespace qx
