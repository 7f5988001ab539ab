// The application a resident copy stays over, as the kernel sees it: the keys typed to it, the
// timer's ticks, whether it is busy, and its screen, which a pop-up takes and gives back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace qx {

// What the kernel is told, as its interrupts would tell it.
struct HostHooks {
  // Whether the kernel takes this key (the hot key); nothing more is done.
  std::function<bool(std::uint8_t makeCode, std::uint8_t shifts)> takesKey;
  // A key at the keyboard: its set-1 make code and the shift flags held with it. True takes
  // it: the key never reaches the application (or the buffer).
  std::function<bool(std::uint8_t makeCode, std::uint8_t shifts)> keyPressed;
  // A timer tick, delivered only while ticks are wanted.
  std::function<void()> tick;
  // A later start asks the copy to unload: true when it may, and the host then stops being
  // resident.
  std::function<bool()> unloadAsked;
};

// What the copy a start runs under said to its request to unload.
enum class UnloadAnswer : std::uint8_t {
  Unloaded,
  Refused,
  NoCopy,  // none is there, or none answers
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // The environment variable through which a later start finds the resident copy.
  static constexpr std::string_view CopyVariable = "QUEXA_RESIDENT";

  // Starts the application (the user's shell) under the host, with a place in the first of
  // the directories that takes one where a later start in it finds this copy and is answered
  // with signature. False, with a message, when it cannot be started.
  virtual bool Start(const std::vector<std::string>& directories,
                     std::array<std::uint8_t, 6> signature, std::string& error) = 0;
  // Runs the application until it ends, telling the hooks what happens; its exit status.
  virtual int Run(const HostHooks& hooks) = 0;
  // The signature of the resident copy this process runs under, if it answers; zeros else.
  virtual std::array<std::uint8_t, 6> AskResidentCopy() = 0;
  // Asks the resident copy this process runs under to unload.
  virtual UnloadAnswer AskUnload() = 0;
  // A copy started inside this one lives: it sees the keys first, as a later resident program
  // that hooked the same interrupts would.
  virtual bool HooksTakenOver() = 0;
  // Stops being resident: the hot key is no longer watched, nothing is modelled and no tick
  // comes; the application's bytes only pass until it ends, and no later start finds this
  // copy. afterPopUp: the pop-up's screen stays, the cursor goes to the start of the last row
  // and Space and Enter are typed to the application (at a prompt: a new prompt there).
  virtual void Unload(bool afterPopUp) = 0;
  // The application is in the middle of work that a pop-up must not cut into (DOS busy).
  virtual bool ApplicationBusy() = 0;
  // Lets the application go on for one tick, while an event waits for it.
  virtual void RunApplicationOneTick() = 0;
  // The command shell itself is in the foreground.
  virtual bool ShellIsActive() = 0;
  // Ticks are delivered only while wanted, so an idle host never wakes.
  virtual void WantTicks(bool wanted) = 0;
  // A pop-up takes the application's screen: the video page holds it, the cursor is the
  // application's, and drawing no longer runs through the application's modes.
  virtual void TakeScreen() = 0;
  // And gives it back with the application's modes and cursor; with keepImage what the page
  // shows stays on the screen as the application's.
  virtual void GiveScreenBack(bool keepImage) = 0;

  // Mark & Paste's way to the application, while no pop-up runs.
  // Input the application has not read yet: keys typed or stored for it that still wait.
  virtual bool InputWaiting() = 0;
  // The application takes pasted text as such (bracketed paste): a batch then goes as a paste.
  virtual bool TakesPastedText() = 0;
  // BIOS key words typed to the application in its current modes; with asPaste as one paste.
  // Their characters are of the code page. A key that does not fit where the application reads
  // its keys is lost.
  virtual void TypeKeys(std::span<const std::uint16_t> keys, bool asPaste, CodePage page) = 0;
  // A message at the application's cursor, over its screen ("\n" starts a line).
  virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace qx
