// The kernel's side of the hot-key dialog: the port byte it reads, the hot key it changes in
// the kernel's table, and the keys it reads, the hot key among them.
#pragma once

namespace qx {

struct ResidentEngine;

void InstallHotKeyDialogHooks(ResidentEngine& engine);

}  // namespace qx
