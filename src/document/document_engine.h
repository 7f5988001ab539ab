// The part of the engine that the document layer owns: the open help file, its menus and the
// entry read from it, the way back, the window the entry is drawn in and the search's text.
#pragma once

#include "document/document_model.h"
#include "document/entry_window.h"
#include "document/hooks.h"
#include "document/overlays.h"
#include "document/search_state.h"
#include "screen/screen_engine.h"

namespace qx {

struct DocumentEngine : ScreenEngine {
  using ScreenEngine::ScreenEngine;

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
  Overlays overlays;
};

}  // namespace qx
