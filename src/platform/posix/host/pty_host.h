// A resident copy on Linux: the user's shell runs in a pseudo-terminal, and everything it
// writes goes to the user's terminal unchanged and then into the model of its screen; what the
// user types goes to it unchanged, watched for the hot key. A pop-up takes the terminal over
// the application's screen and gives it back with the application's modes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/posix/event_waiter.h"
#include "platform/posix/host/model_process.h"
#include "platform/posix/host/screen_model.h"
#include "platform/posix/host/typed_key_watch.h"
#include "platform/posix/terminal/posix_keyboard.h"
#include "platform/posix/terminal/posix_video.h"
#include "platform/posix/terminal/terminal.h"

namespace qx {

// The application's screen as a pop-up draws over it: the engine's cells beside the full ones.
Underlay UnderlayOf(const ScreenSnapshot& screen);
Underlay UnderlayOf(const ScreenModel& model);

class PtyHost final : public Host {
 public:
  // The transcript is what the program wrote before the application started.
  PtyHost(Terminal& terminal, PosixVideo& video, PosixKeyboard& keyboard, Clock& clock,
          EventWaiter& waiter, Transcript& transcript);
  ~PtyHost() override;

  bool Start(const std::vector<std::string>& directories, std::array<std::uint8_t, 6> signature,
             std::string& error) override;
  int Run(const HostHooks& hooks) override;
  std::array<std::uint8_t, 6> AskResidentCopy() override;
  UnloadAnswer AskUnload() override;
  bool HooksTakenOver() override;
  void Unload(bool afterPopUp) override;
  bool ApplicationBusy() override;
  void RunApplicationOneTick() override;
  bool ShellIsActive() override;
  void WantTicks(bool wanted) override;
  void TakeScreen() override;
  void GiveScreenBack(bool keepImage) override;
  bool InputWaiting() override;
  bool TakesPastedText() override;
  void TypeKeys(std::span<const std::uint16_t> keys, bool asPaste, CodePage page) override;
  void ShowMessage(std::string_view text) override;

  static constexpr std::uint32_t TickMilliseconds = 55;
  static constexpr int TallestPopUp = 60;
  // Copies started inside this one that it keeps track of; a further one is refused.
  static constexpr std::size_t InnerCopyLimit = 16;

 private:
  bool OpenRendezvous(std::string_view directory);
  void AnswerRendezvous(const HostHooks& hooks);
  // True when the connection is kept: a registration.
  bool AnswerPeer(int peer, const HostHooks& hooks);
  void CloseRendezvous();
  // One read of the application's output passed on; false when the application has gone.
  bool PassOutput();
  void ReadTyped(const HostHooks& hooks);
  void Type(std::string_view bytes, const HostHooks& hooks);
  void FlushTyped();
  void OnSignals(SignalSet signals);
  void FitApplication();
  void ReapShell(bool wait);
  std::optional<std::uint64_t> NextDeadline() const;

  Terminal& terminal_;
  PosixVideo& video_;
  PosixKeyboard& keyboard_;
  Clock& clock_;
  EventWaiter& waiter_;
  Transcript& transcript_;
  TypedKeyWatch watch_;
  ModelProcess model_;
  TerminalSize applicationSize_;  // what the application's terminal was last told
  int master_ = -1;
  pid_t shell_ = -1;
  bool shellEnded_ = false;
  int status_ = 0;
  std::string typed_;  // typed bytes the application has not taken yet
  bool ticksWanted_ = false;
  std::uint64_t nextTick_ = 0;
  SignalSet deferredSignals_;  // came while an event waited; acted on by the loop
  int rendezvous_ = -1;
  std::string rendezvousPath_;
  std::array<std::uint8_t, 6> signature_{};
  std::string popUpRestore_;
  std::vector<int> inner_;   // the connections of copies started inside this one, one each
  int outer_ = -1;           // this copy's registration with the copy it was started inside
  bool unloaded_ = false;    // the bytes only pass
  bool screenLost_ = false;  // the pop-up drew over a blank image: the application redraws
  std::string slavePath_;    // the application's side of the pty, for what waits there
};

// A key word as the bytes that type it into an application in these modes, under this TERM:
// Enter as CR, Home and F10 as that terminal sends them, a character as the UTF-8 of its glyph
// in the code page. No control byte but CR: the bytes of a paste never end it early.
std::string KeyBytes(std::uint16_t key, const ModelModes& modes, std::string_view term,
                     CodePage page = CodePage::Cp437);

}  // namespace qx
