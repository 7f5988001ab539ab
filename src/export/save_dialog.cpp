#include "export/save_dialog.h"

#include <algorithm>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "export/mark.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/text_screen.h"
#include "viewer/mouse.h"

namespace qx {
namespace {

constexpr std::size_t OutputChunk = 512;
constexpr std::array<std::string_view, 4> PrinterPorts = {"PRN", "LPT1", "LPT2", "LPT3"};
constexpr std::array<std::string_view, 7> Devices = {"PRN",  "LPT1", "LPT2", "LPT3",
                                                     "COM1", "COM2", "COM3"};

int DialogTop(const DialogEngine& engine) {
  return engine.window.windowTop + 3;
}

Rect DialogBox(const DialogEngine& engine) {
  return FitFrame(engine.screen, {2, DialogTop(engine), 76, 7});
}

// How far a narrow screen moved the box left.
int Shift(const DialogEngine& engine) {
  return DialogBox(engine).left - 2;
}

// Text at a column of the box as it stands on an 80-column screen, cut at its right border.
void Text(DialogEngine& engine, int column, int row, std::string_view text) {
  engine.screen.currentAttribute = engine.screen.activeColors.menu;
  SetPen(engine, column + Shift(engine), row);
  PutStringUpTo(engine, text, InnerRight(DialogBox(engine)));
}

// The name's field, as many cells of it shown as the box holds.
int FieldColumn(const DialogEngine& engine) {
  return 11 + Shift(engine);
}
int FieldCells(const DialogEngine& engine) {
  return std::min(DestinationWidth, InnerRight(DialogBox(engine)) - FieldColumn(engine) + 1);
}

KeyCode NextKey(DialogEngine& engine) {
  return engine.hooks.readEvent(engine);
}

char Letter(KeyCode key) {
  return UpperAscii(static_cast<char>(key & 0xFF));
}

void ClearHints(DialogEngine& engine) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = screen.activeColors.menu;
  const Rect box = DialogBox(engine);
  ClearRect(engine, {box.left + 1, DialogTop(engine) + 5, box.width - 2, 1});
}

void ShowStatus(DialogEngine& engine, SaveStatus status) {
  engine.saveDialog.shown = status;
  const int top = DialogTop(engine);
  ClearHints(engine);
  const int hints = top + 5;
  if (status == SaveStatus::Prompt) {
    Text(engine, 24, hints, "[ENTER = OK]");
    Text(engine, 42, hints, "[ESC = Cancel]");
    return;
  }
  constexpr std::array<std::string_view, 4> Messages = {"Saving Text!", "Warning File Exists!",
                                                        "Finished!", "Error While Saving Text!"};
  Text(engine, 4, top + 3, "Status:");
  Text(engine, 12, top + 3,
       std::string(Messages[static_cast<std::size_t>(status)]) + std::string(20, ' '));
  switch (status) {
    case SaveStatus::Saving:
      Text(engine, 32, hints, "[ESC = Cancel]");
      break;
    case SaveStatus::FileExists: {
      // Four columns of space between the hints, fewer on a narrow screen.
      constexpr std::array<std::string_view, 4> Choices = {"[A = Append]", "[O = Overwrite]",
                                                           "[N = New File]", "[ESC = Cancel]"};
      const Rect box = DialogBox(engine);
      engine.screen.currentAttribute = engine.screen.activeColors.menu;
      PutHints(engine, hints, 7 + Shift(engine), box.left + 1, InnerRight(box), Choices, 4);
      break;
    }
    case SaveStatus::Finished:
      Text(engine, 33, hints, "[ENTER = OK]");
      break;
    default:
      Text(engine, 25, hints, "[R = Retry]");
      Text(engine, 42, hints, "[ESC = Cancel]");
      break;
  }
}

// The name as typed, trailing blanks removed, a leading "~" or "~user" expanded as the shell
// does.
std::string DestinationName(const DialogEngine& engine) {
  std::string name(engine.saveDialog.destination.data());
  name.erase(name.find_last_not_of(' ') + 1);
  return engine.platform.environment.ExpandHome(name);
}

// The name asked for; false when the user left with Esc (or an empty name).
bool Prompt(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  TextScreen& screen = engine.screen;
  const int top = DialogTop(engine);
  Text(engine, 4, top + 2, "Save to");
  ShowStatus(engine, SaveStatus::Prompt);
  SetPen(engine, FieldColumn(engine), top + 2);
  screen.currentAttribute = screen.activeColors.highlight;
  std::int16_t position = -1;
  const KeyReader reader{
      [](void*, ScreenEngine& e, std::int16_t&) { return NextKey(DialogPart(e)); }, nullptr};
  KeyCode key = 0;
  do {
    key = EditLine(engine, dialog.destination, DestinationWidth, position, reader,
                   FieldCells(engine));
  } while (key != key::Esc && !IsEnterKey(key));
  HideCursor(engine);
  return key != key::Esc && !DestinationName(engine).empty();
}

// Waits for one of the keys the error status offers: true for Retry.
bool RetryWanted(DialogEngine& engine) {
  for (;;) {
    const KeyCode key = NextKey(engine);
    if (key == key::Esc) return false;
    if (Letter(key) == 'R') return true;
  }
}

void CloseDestination(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  if (!dialog.open) return;
  engine.platform.dos.Close(dialog.handle);
  dialog.open = false;
}

enum class Opened : std::uint8_t { Done, Cancelled, NewName };

// The destination opened, created, appended to or replaced, as the user says.
Opened OpenDestination(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  Dos& dos = engine.platform.dos;
  const std::string name = DestinationName(engine);
  if (IsClipboardName(name)) return Opened::Done;  // nothing to open
  for (;;) {
    CloseDestination(engine);
    dialog.created = false;
    FileHandle handle = dos.Open(name, open_mode::ReadWriteExclusive);
    DosError error = dos.lastError();
    if (error == DosError::FileNotFound) {
      const FileHandle created = dos.Create(name, CreateKind::Ordinary);
      error = dos.lastError();
      if (error == DosError::None) {
        dos.Close(created);
        handle = dos.Open(name, open_mode::ReadWriteExclusive);
        error = dos.lastError();
      }
      if (error == DosError::None) {
        dialog.handle = handle;
        dialog.open = true;
        dialog.created = true;
        return Opened::Done;
      }
    }
    if (error == DosError::None) {
      dialog.handle = handle;
      dialog.open = true;
      if (IsDeviceName(name)) return Opened::Done;
      ShowStatus(engine, SaveStatus::FileExists);
      const KeyCode key = NextKey(engine);
      switch (key == key::Esc ? '\x1B' : Letter(key)) {
        case 'A':
          dos.Seek(handle, 0, SeekOrigin::End);
          return Opened::Done;
        case 'O':
          // Written from its start, in place: a plain file keeps its links and rights and is
          // cut where the text ends; a device or a FIFO just takes the text.
          dos.Seek(handle, 0, SeekOrigin::Start);
          return Opened::Done;
        case 'N':
          CloseDestination(engine);
          return Opened::NewName;
        case '\x1B':
          CloseDestination(engine);
          return Opened::Cancelled;
        default:
          continue;  // the warning again
      }
    }
    ShowStatus(engine, SaveStatus::Error);
    if (!RetryWanted(engine)) return Opened::Cancelled;
    ShowStatus(engine, SaveStatus::Saving);
  }
}

// Writes the text; on a failure whatever was added is taken back, so a file keeps what it
// held before, and the user may try again.
bool Save(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  Dos& dos = engine.platform.dos;
  const std::string name = DestinationName(engine);
  if (IsClipboardName(name)) return SendMarkedLinesToClipboard(engine);
  const bool device = IsDeviceName(name);
  const std::uint32_t start = device ? 0 : dos.Seek(dialog.handle, 0, SeekOrigin::Current);
  bool written = WriteMarkedLines(engine, dialog.handle);
  if (written && !device) {
    // What an overwritten file held beyond the new text goes; elsewhere this changes nothing.
    dos.Write(dialog.handle, {});
    written = dos.lastError() == DosError::None;
  }
  if (written) {
    dialog.open = false;
    written = dos.Close(dialog.handle);  // a device or a disk may fail only now
    if (written) return true;
    if (device) return false;
    dialog.handle = dos.Open(name, open_mode::ReadWriteExclusive);
    dialog.open = dos.lastError() == DosError::None;
  }
  if (dialog.open && !device) {
    dos.Seek(dialog.handle, static_cast<std::int32_t>(start), SeekOrigin::Start);
    dos.Write(dialog.handle, {});
    CloseDestination(engine);
    if (dialog.created) dos.Delete(name);  // a file made for the text goes again
  }
  CloseDestination(engine);
  return false;
}

void DrawFrame(DialogEngine& engine) {
  const int top = DialogTop(engine);
  qx::DrawFrame(engine, DialogBox(engine), DoubleLine, engine.screen.activeColors.menu, true);
  Text(engine, 32, top, " Save Text To ");
}

// Rows T + 3 to T + 5 blank again, for a new name.
void ClearStatusRows(DialogEngine& engine) {
  const int top = DialogTop(engine);
  engine.screen.currentAttribute = engine.screen.activeColors.menu;
  const Rect box = DialogBox(engine);
  ClearRect(engine, {box.left + 1, top + 3, box.width - 2, 3});
}

// The hot key stops the output as Esc does.
bool EscPressed(DialogEngine& engine) {
  if (KeyAvailable(engine) == key::Esc) {
    ReadKey(engine);
    return true;
  }
  // The mouse's Esc, the right button, stops it too.
  return PollMouse(engine) == key::Esc || engine.viewer.hotKeyPending;
}

// How long a destination may take nothing before the save is a write error, and how often it
// is offered the rest meanwhile.
constexpr std::uint64_t DestinationPatience = 5000;  // milliseconds
constexpr std::uint32_t DestinationRetry = 100;

// Writes all of the bytes. A destination that takes nothing now (a FIFO, a port, the spooler)
// is waited for in the engine's own wait, the keyboard read meanwhile: Esc there, or nothing
// taken for DestinationPatience, is a failed save, never a finished one. False on a failure.
bool WriteOut(DialogEngine& engine, FileHandle destination, std::span<const std::uint8_t> bytes) {
  Dos& dos = engine.platform.dos;
  Clock& clock = engine.platform.clock;
  std::uint64_t progress = clock.Milliseconds();
  while (!bytes.empty()) {
    const std::size_t put = std::min(dos.Write(destination, bytes), bytes.size());
    const DosError error = dos.lastError();
    // A short write without an error is a full disk, as DOS reports one.
    if (error == DosError::None) return put == bytes.size();
    if (error != DosError::NotReady) return false;
    bytes = bytes.subspan(put);
    if (put > 0) progress = clock.Milliseconds();
    if (EscPressed(engine) || clock.Milliseconds() - progress >= DestinationPatience) return false;
    // A key other than Esc would end the keyboard's wait at once: then a plain pause.
    Keyboard* keyboard = engine.platform.keyboard;
    if (keyboard != nullptr && KeyAvailable(engine) == 0) {
      keyboard->WaitForKey(DestinationRetry);
    } else {
      clock.Sleep(DestinationRetry);
    }
  }
  return true;
}

// The whole name, without regard to case.
bool SameName(std::string_view name, std::string_view device) {
  return name.size() == device.size() &&
         std::equal(name.begin(), name.end(), device.begin(),
                    [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

// Calls each with every marked line's bytes as the help file holds them, in order, until it
// returns false.
template <typename Each>
void ForEachMarkedLine(DialogEngine& engine, Each each) {
  const Entry& entry = engine.entry;
  const MarkState& mark = engine.mark;
  const int first = std::max(mark.markFirst, 0);
  const int last = std::min(mark.markLast, entry.lineCount - 1);
  for (int next = first; next <= last;) {
    const int chunkFirst = next;
    next = ReadLineChunk(engine, chunkFirst, last);
    const auto chunk =
        std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid);
    std::size_t start = 0;
    for (int i = chunkFirst; i < next; ++i) {
      const auto rest =
          start < chunk.size() ? chunk.subspan(start) : std::span<const std::uint8_t>{};
      if (!each(rest)) return;
      start += StringAt(rest, 0).size() + 1;
    }
  }
}

void OutputByte(DialogEngine& engine, FileHandle destination, std::string& out, bool& failed,
                std::uint8_t byte) {
  out.push_back(static_cast<char>(byte));
  if (out.size() < OutputChunk) return;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
  failed = failed || !WriteOut(engine, destination, bytes);
  out.clear();
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  return std::find_if(Devices.begin(), Devices.end(), [&](std::string_view device) {
           return SameName(name, device);
         }) != Devices.end();
}

bool IsClipboardName(std::string_view name) {
  return SameName(name, "CLIP");
}

std::string_view DefaultDestination(const DialogEngine& engine) {
  return PrinterPorts[std::min<std::size_t>(engine.settings.printerPort, 3)];
}

void AppendPlainLine(std::span<const std::uint8_t> line, bool utf8, std::string& out,
                     CodePage page) {
  std::size_t position = 0;
  for (;;) {
    const TextItem item = NextTextItem(line, position);
    if (item.token == TextToken::End) break;
    if (item.token == TextToken::Character) {
      const auto character = static_cast<std::uint8_t>(item.value);
      if (utf8) {
        AppendUtf8(out, ToUnicode(page, character));
      } else {
        out.push_back(static_cast<char>(character));
      }
    }
    if (item.token == TextToken::BlankRun) out.append(item.value, ' ');
  }
  out += utf8 ? "\n" : "\r\n";
}

bool WriteMarkedLines(DialogEngine& engine, FileHandle destination) {
  std::string out;
  out.reserve(2 * OutputChunk);
  std::string line;
  bool failed = false;
  bool stopped = false;
  ForEachMarkedLine(engine, [&](std::span<const std::uint8_t> bytes) {
    line.clear();
    AppendPlainLine(bytes, engine.platform.traits.utf8, line, engine.settings.codePage);
    for (const char c : line) {
      if (EscPressed(engine)) {
        stopped = true;
        break;
      }
      OutputByte(engine, destination, out, failed, static_cast<std::uint8_t>(c));
    }
    return !failed && !stopped;
  });
  if (!out.empty() && !failed) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    failed = !WriteOut(engine, destination, bytes);
  }
  return !failed;
}

bool SendMarkedLinesToClipboard(DialogEngine& engine) {
  std::string text;
  bool fits = true;
  ForEachMarkedLine(engine, [&](std::span<const std::uint8_t> bytes) {
    AppendPlainLine(bytes, true, text, engine.settings.codePage);
    // A line more than the clipboard takes: the rest need not be read.
    fits = text.size() <= ClipboardLimit + 1;
    return fits;
  });
  // No line end after the last line: pasted at a prompt, the text is not run at once.
  if (!text.empty()) text.pop_back();
  Video* video = engine.platform.video;
  return fits && text.size() <= ClipboardLimit && video != nullptr && video->SendToClipboard(text);
}

// The dialog with the name and the status as they stand; while a name is asked for, the pen is
// left at its field.
void RedrawSaveDialog(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  TextScreen& screen = engine.screen;
  const int top = DialogTop(engine);
  DrawFrame(engine);
  Text(engine, 4, top + 2, "Save to");
  screen.currentAttribute = screen.activeColors.highlight;
  SetPen(engine, FieldColumn(engine), top + 2);
  DrawFieldText(engine, dialog.destination, DestinationWidth, FieldCells(engine));
  ShowStatus(engine, dialog.shown);
  screen.currentAttribute = screen.activeColors.highlight;
  SetPen(engine, FieldColumn(engine), top + 2);  // ShowStatus moved the pen
}

void SaveMarkedText(DialogEngine& engine) {
  SaveDialog& dialog = engine.saveDialog;
  dialog.destination.fill('\0');
  const std::string_view device = DefaultDestination(engine);
  std::copy(device.begin(), device.end(), dialog.destination.begin());
  DrawFrame(engine);
  dialog.shown = SaveStatus::Prompt;
  const OverlayScope shown(engine, [](DocumentEngine& e) { RedrawSaveDialog(DialogPart(e)); });
  bool saved = false;
  for (bool asking = true; asking;) {
    Opened opened = Prompt(engine) ? OpenDestination(engine) : Opened::Cancelled;
    while (opened == Opened::Done) {
      ShowStatus(engine, SaveStatus::Saving);
      saved = Save(engine);
      if (saved) break;
      // A write that failed: the same name again, or nothing saved.
      ShowStatus(engine, SaveStatus::Error);
      if (!RetryWanted(engine)) {
        opened = Opened::Cancelled;
        break;
      }
      ShowStatus(engine, SaveStatus::Saving);
      opened = OpenDestination(engine);
    }
    asking = opened == Opened::NewName;
    if (asking) ClearStatusRows(engine);
  }
  CloseDestination(engine);
  if (saved) {
    ShowStatus(engine, SaveStatus::Finished);
    NextKey(engine);
  }
  StuffKey(engine, MarkSaveKey);
}

}  // namespace qx
