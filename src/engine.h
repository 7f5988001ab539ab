// The engine: one instance of every record of its state, and the platform it runs on.
// Operations are free functions that take the engine first.
#pragma once

#include "document/document_model.h"
#include "document/entry_window.h"
#include "document/hooks.h"
#include "document/search_state.h"
#include "export/mark.h"
#include "export/save_dialog.h"
#include "library/file_selection.h"
#include "library/help_library.h"
#include "options/color_dialog.h"
#include "options/options_screen.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "startup/settings.h"
#include "viewer/search.h"
#include "viewer/swap_file.h"
#include "viewer/viewer.h"
#include "viewer/viewer_hooks.h"

namespace qx {

struct Engine {
  explicit Engine(Platform& machine) : platform(machine) {}

  Platform& platform;
  Settings settings;
  StartupState startup;
  TextScreen screen;
  KeyboardState keyboard;
  HelpFile helpFile;
  ReadBuffer readBuffer;
  MenuTable menus;
  MenuItems menuItems;
  Entry entry;
  RelatedTopics related;
  Navigation navigation;
  MenuBarState menuBar;
  WindowLayout window;
  EntryWindow entryWindow;
  SearchState search;
  DocumentHooks hooks;
  ViewerState viewer;
  SwapFile swapFile;
  SearchCursor searchCursor;
  ViewerHooks viewerHooks;
  FileList fileList;
  FileSelection fileSelection;
  OptionsScreen optionsScreen;
  ColorDialog colorDialog;
  MarkState mark;
  SaveDialog saveDialog;
};

}  // namespace qx
