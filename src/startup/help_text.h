// What `qx --help` prints: plain text for a Linux command line, no screen needed.
#pragma once

#include <string_view>

namespace qx {

// RunStartup writes this as it stands and adds no newline, so the text starts right behind the
// opening parenthesis and brings its own final line break. In a raw string, quotes, backslashes
// and indentation are printed literally, and the first closing parenthesis directly followed by a
// double quote ends it; wording that needs that pair calls for a delimiter. The list is plain
// text, not built from the option table, so a changed option, range or exit status must be edited
// here too. CheckArguments' refusals send the user here through TryHelpMessage.
inline constexpr std::string_view HelpText =
    R"(Quexa: a pop-up hypertext help engine for help files in the Norton Guides format.

Usage:
  qx -N [-F guide.ng] ["text"]   read a help file in this terminal; "text" is looked up at once
  qx -N [-F guide.ng] --goto PLACE
                                 open the viewer at a place: 'Menu > Item > line:N'
  qx [options]                   stay resident over your shell; Shift+F1 pops Quexa up
  qx -U                          unload the resident copy
  qx --export html|md GUIDE DIR  write the guide as web pages or Markdown into DIR
  qx -H                          show the usage screen
  qx --help                      show this text
  qx --version                   print the name and version
  qx --history                   print the places where guides were left, newest first

From the shell (status 0: found, 1: nothing, 2: trouble):
  qx --list [--json]             the library's help files: path, title, size
  qx --find TEXT [-F guide]... [--regex] [--json] [--count]
                                 every line of every entry holding TEXT, as Text Search
                                 finds it (letters of either case): FILE:PLACE:N: TEXT;
                                 --regex: TEXT is an extended regular expression
  qx --dump guide [--goto PLACE] the text of a guide (or of the entry at PLACE and what it
                                 leads to), entry by entry under its place, UTF-8

Options (anywhere on the line, in either case):
  -N         run once in this terminal instead of staying resident
  -F path    the help file to open (".ng" is added when the name has none)
  --goto PLACE
             open the viewer at PLACE: a menu's title, its item and the lines followed,
             joined by " > ", and ":N" for the line ("Title:N": the menu pulled down at
             item N); a line qx --find printed is taken as it is; not there: status 2
  -FS        full screen
  -E         no exit prompt
  -I         intense backgrounds instead of blinking
  -BW        monochrome colours
  -Mnn       mouse sensitivity, 1 to 99
  -Pn        paste speed, 1 to 9
  -O         no outdenting of pasted lines
  -B3        indenting for self-indenting editors
  -LPTn      the printer for Mark & Save, 1 to 3
  -BS        the file list unsorted
  -CPnnn     the code page of the guide's text: 437 (the default), 850, 852, 865 or 866;
             remembered for the guide, so later opens keep it; --find, --dump and
             --export take it too
  -S         no search for a resident copy
  -U         unload the resident copy
  --resume   open each guide where it was left last, and keep its place on leaving

Environment:
  QXFILES    directories with help files, separated by ";"
  QXINI      the directory for Quexa's own files (default $XDG_CONFIG_HOME/quexa,
             that is ~/.config/quexa)

Files:
  Help files (*.ng) are found in the directory of qx, in the QXFILES directories, in
  ~/.local/share/quexa/guides/ ($XDG_DATA_HOME/quexa/guides/) and in the installation's
  share/quexa/guides/. Quexa keeps QX.INI (settings), QX.HF (the list of help files) and
  QX.SCR (the screen under the window) in its settings directory, and with --resume QX.PLC
  (where each of the last 100 guides was left).

Keys:
  Up, Down, PgUp, PgDn, Home, End   move in the entry
  Left, Right                       the menu bar
  Enter                             follow the selected line; open Related Topics
  Esc                               back one level; at the top, leave
  + and -                           the next and previous entry of a group
  F1 Options / Help   F2 select a help file   F3 search   F4 find next
  F5 leave the window on the screen   F6 Auto-Lookup   F8 mark and save lines
  F9 full screen   F10 exit   Shift+Up, Shift+Down move the window   Ctrl-L repaint
)";

}  // namespace qx
