// A simulated PC running the viewer on a help file built in code, one key at a time.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/document_fixture.h"
#include "viewer/swap_file.h"
#include "viewer/viewer.h"

namespace qx::test {

// Brings the engine up with the viewer started on a document, then lets a test press keys and read
// rows. Both constructors load the document through the base and finish in Start. Keys hands each
// key straight to DispatchKey, with no event loop running, so its effect can be read from Row,
// TextRow or viewer() on return.
struct Viewer : test::DocumentMachine {
  explicit Viewer(const build::GuideBuilder& guide, int rows = 25, int columns = 80)
      : DocumentMachine(guide) {
    Start(rows, columns);
  }
  explicit Viewer(const std::vector<std::uint8_t>& bytes, int rows = 25, int columns = 80)
      : DocumentMachine(bytes) {
    Start(rows, columns);
  }
  void Start(int rows, int columns) {
    // The size must be set before ReadGeometry, which takes it over into the engine.
    machine.video.Resize(rows, columns);
    ReadGeometry(engine);
    LoadMenus(engine);
    LayoutMenuBar(engine);
    engine.directories.settingsDirectory = "C:\\QX\\";
    CreateSwapFile(engine);
    SaveScreen(engine, 1);
    InstallViewerHooks(engine);
    StartViewer(engine);
  }
  void Keys(std::initializer_list<KeyCode> keys, std::uint8_t shifts = 0) {
    for (const KeyCode k : keys) {
      machine.keyboard.shiftFlags = shifts;
      KeyAvailable(engine);  // refreshes the shift state as the loop's read does
      DispatchKey(engine, k);
    }
    // Releases the shift keys and lets the engine notice, so they do not carry over into the next
    // call.
    machine.keyboard.shiftFlags = 0;
    KeyAvailable(engine);
  }
  std::string Row(int row) const {
    std::string text = test::RowText(machine, engine.window.windowTop + row, 0, 80);
    // For a blank row the search gives npos, and npos + 1 is 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Row 0 is the fourth row of the window; columns 1 to 78 leave out the first and last of 80.
  std::string TextRow(int row) const {
    std::string text = test::RowText(machine, engine.window.windowTop + 3 + row, 1, 78);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  const ViewerState& viewer() const { return engine.viewer; }
};

}  // namespace qx::test
