#include "platform/posix/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace qx {
namespace {

// terminfo's own names: its functions take writable strings.
char ColorsName[] = "colors";
char LineDrawingName[] = "acsc";

}  // namespace

TerminfoEntry ReadTerminfo(std::string_view type) {
  TerminfoEntry entry;
  if (type.empty()) return entry;
  const std::string name(type);
  int error = 0;
  if (setupterm(name.c_str(), STDOUT_FILENO, &error) != OK) return entry;
  entry.found = true;
  entry.colors = tigetnum(ColorsName);
  const char* acsc = tigetstr(LineDrawingName);
  // Absent capabilities come back as null or as (char*)-1.
  if (acsc != nullptr && acsc != reinterpret_cast<const char*>(-1)) entry.lineDrawing = acsc;
  del_curterm(cur_term);
  return entry;
}

}  // namespace qx
