// The video page of a terminal: a cell buffer that the presenter shows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/terminal/presenter.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/video.h"

namespace qx {

class PosixConsole;

// The colours the terminal can show: NO_COLOR or a terminal without colours is monochrome,
// COLORTERM=truecolor or 24bit gets the exact palette.
ColorMode ChooseColorMode();
// The escape sequence that gives text (UTF-8) to a terminal's clipboard: OSC 52 with the text in
// base64. Inside tmux the plain form is right too: tmux keeps it as a buffer (set-clipboard on)
// and passes it on to the terminal outside.
std::string ClipboardSequence(std::string_view utf8);
// UTF-8 when the user's locale (LC_ALL, LC_CTYPE, LANG) takes it, else ASCII.
TextEncoding ChooseTextEncoding();

class PosixVideo final : public Video {
 public:
  // The console's kept output reaches the terminal before the screen is taken or given back.
  PosixVideo(Terminal& terminal, ColorMode mode, PosixConsole* console = nullptr);

  VideoProbe Probe() override;
  VideoGeometry Geometry() override;
  std::span<Cell> Page() override { return page_; }
  std::span<TextMark> TextMarks() override { return marks_; }
  void SetTextCodePage(CodePage page) override;
  void SetCursorPosition(int column, int row) override;
  std::uint16_t CursorShape() override { return cursor_.shape; }
  void SetCursorShape(std::uint16_t shape) override { cursor_.shape = shape; }
  bool Blink() override { return blink_; }
  void SetBlink(bool on) override { blink_ = on; }
  std::uint8_t ReadStatusPort() override { return 0; }
  void WaitForRetrace() override {}
  void Acquire() override;
  void Present() override;
  // Paints the whole screen again, whatever the terminal shows now.
  void Repaint();
  bool Available() override { return terminal_.IsTerminal() && CursorAddressing(); }
  bool CursorAddressing() override;
  bool TakeResized() override;
  void Release(bool keepImage) override;
  bool SendToClipboard(std::string_view utf8) override;
  // What the clipboard was given during a pop-up, as the bytes for the user's terminal, once:
  // the host writes it there after giving the screen back.
  std::string TakeClipboard() { return std::exchange(clipboard_, {}); }

  // A pop-up over a resident copy's application: the page becomes the application's screen,
  // which the terminal shows already, with the application's cursor. Screens taller than
  // tallestRows are laid out in their first tallestRows rows.
  void BeginOverlay(Underlay underlay, TerminalPosition cursor, int tallestRows);
  void EndOverlay();
  // The application's screen under a pop-up shown again as it is, for a pop-up that ends with
  // the process.
  void ShowUnderlay();
  // The cells of the page that differ from the underlay, as the bytes that draw them.
  std::string OverlayCells() const;

 private:
  // The page holds at least 60 columns and 25 rows, and all of the terminal.
  void FitPage(TerminalSize size);
  std::size_t PageIndex(int column, int row) const;
  Cell ImageCell(int column, int row) const;  // of the underlay
  std::string KeptAttributeSequence(std::uint8_t attribute) const;
  // The UTF-8 of a cell of the page, in the code page it shows in.
  void AppendCellText(std::string& out, std::size_t index) const;

  Terminal& terminal_;
  PosixConsole* console_;
  Presenter presenter_;
  std::vector<Cell> page_;
  std::vector<TextMark> marks_;  // one for each cell of the page
  CodePage textCodePage_ = CodePage::Cp437;
  int pageColumns_ = 0;
  int pageRows_ = 0;
  TerminalSize shownSize_;    // the size the presenter drew for
  TerminalSize laidOutSize_;  // the size the engine last read
  CursorState cursor_;
  bool blink_ = true;
  std::string frame_;
  Underlay underlay_;
  bool overlaid_ = false;
  std::string clipboard_;  // for the terminal once the pop-up has given the screen back
  int tallestRows_;
};

}  // namespace qx
