// qx staying over the user's shell in a real terminal: Shift+F1 over bash, less, vim and
// programs with modes of their own shows the viewer, and leaving it gives the program its
// screen back exactly, cell for cell with colours, and its modes with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/application_screens.h"
#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// qx started resident in a terminal, with bash as the user's shell.
struct Resident : test::TerminalRun {
  explicit Resident(int columns = 80, int rows = 25)
      : TerminalRun(Options{columns, rows, {"SHELL=/bin/bash"}}) {
    WriteFile("long.txt", LongText());
    WriteFile("draw.sh",
              "printf '\\033[2J\\033[H\\033[1;31mTitle row\\033[0m\\n'\n"
              "printf '\\033[3;20r\\033[3;1H\\033(0lqqqqqqqqk\\033(B\\n'\n"
              "for i in $(seq 1 22); do printf '\\033(0x\\033(B line %d \\033[42mgreen\\033[0m\\n' "
              "$i; done\n"
              "printf '\\033(0'\n"
              "read -r line; printf 'got:%s\\n' \"$line\"; read -r line\n");
    WriteFile("paste.sh",
              "printf '\\033[?2004hpaste here: '\n"
              "read -r line; printf '\\033[?2004l\\ngot:%s\\n' \"$line\" | cat -v\n");
    WriteFile("words.txt", "Searching\nsecond line\n");
    StartResident(QX_BINARY);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(Directory() / name) << text;
  }
  static std::string LongText() {
    std::string text;
    for (int line = 1; line <= 300; ++line)
      text += "line of \033[1mtext\033[0m number " + std::to_string(line) + "\n";
    return text;
  }

  // Shift+F1 until the viewer shows.
  bool PopUp() {
    Keys({"S-F1"});
    return terminal.WaitFor("F10 Exit");
  }
  // The screen with colours once it has stopped changing.
  std::string Settled() {
    std::string last = terminal.Capture(true);
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::string now = terminal.Capture(true);
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }
  // The screen is again as it was; when not, the failure shows both.
  testing::AssertionResult ComesBackTo(const std::string& screen) {
    if (terminal.WaitUntil([&](const std::string&) { return terminal.Capture(true) == screen; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "before:\n"
                                       << screen << "\nafter:\n"
                                       << terminal.Capture(true);
  }
  // Pops up and leaves with F10: the screen comes back as it was before.
  testing::AssertionResult PopUpGivesBack(const std::string& before) {
    if (!PopUp()) return testing::AssertionFailure() << "no pop-up:\n" << terminal.Capture();
    Keys({"F10"});
    return ComesBackTo(before);
  }
};

struct Program {
  const char* name;
  const char* command;
  const char* shown;               // what the program's screen shows once it is up
  std::vector<std::string> typed;  // keys that reach it afterwards
  const char* answer;              // what it shows for them
};

const Program Programs[] = {
    {"bash",
     "ls -la / | head -5",
     "total",
     {"e", "c", "h", "o", " ", "a", "f", "t", "e", "r", "Enter"},
     "\nafter\n"},
    {"less", "less -R long.txt", "long.txt", {"j", "j"}, "line of text number 3\n"},
    {"vim",
     "vim -u NONE -N -c 'set laststatus=2' words.txt",
     "words.txt",
     {"x"},
     "earching\nsecond line"},
    {"line drawing", "bash draw.sh", "green", {"a", "b", "c", "Enter"}, "got:abc"},
    {"bracketed paste", "bash paste.sh", "paste here:", {}, nullptr},
};

struct Leaving {
  const char* name;
  std::vector<std::string> keys;  // in the viewer, up to and with leaving it
};

const Leaving Leavings[] = {
    {"F10", {"F10"}},
    {"Esc at the top", {"Escape", "wait: Exit Quexa ", "Enter"}},
    {"moved and full screen", {"S-Down", "S-Down", "F9", "F9", "S-Up", "F10"}},
    {"painted again", {"C-l", "F10"}},
};

struct Case {
  const Program* program;
  const Leaving* leaving;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Program& program : Programs) {
    for (const Leaving& leaving : Leavings)
      cases.push_back({&program, &leaving});
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.program->name << ", " << c.leaving->name;
}

class PopUpOver : public testing::TestWithParam<Case> {};

TEST_P(PopUpOver, GivesTheProgramItsScreenAndKeysBack) {
  const Program& program = *GetParam().program;
  Resident qx;
  qx.Type(program.command);
  ASSERT_TRUE(qx.terminal.WaitFor(program.shown)) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  const int history = qx.terminal.HistorySize();
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  for (const std::string& key : GetParam().leaving->keys) {
    if (key.starts_with("wait: ")) {
      ASSERT_TRUE(qx.terminal.WaitFor(key.substr(6))) << qx.terminal.Capture();
    } else {
      qx.Keys({key});
    }
  }
  EXPECT_TRUE(qx.ComesBackTo(before));
  EXPECT_EQ(qx.terminal.HistorySize(), history) << "nothing of the pop-up in the scroll-back";
  qx.Keys(program.typed);
  if (program.answer != nullptr) {
    EXPECT_TRUE(qx.terminal.WaitFor(program.answer)) << qx.terminal.Capture();
  } else {
    // Its paste mode is still on: the pasted text comes in brackets.
    qx.terminal.Paste("pasted");
    qx.Keys({"Enter"});
    EXPECT_TRUE(qx.terminal.WaitFor("got:^[[200~pasted^[[201~")) << qx.terminal.Capture();
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.program->name) + "_" + info.param.leaving->name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, PopUpOver, testing::ValuesIn(AllCases()), CaseName);

// 200 columns and 70 rows: the window keeps to 80 columns and, full screen, to 60 rows; the
// screen comes back whole.
TEST(Resident, AWideTallTerminalComesBackWhole) {
  Resident qx(200, 70);
  qx.Type("for i in $(seq 1 80); do printf '%03d %0180d\\n' $i 7; done");
  ASSERT_TRUE(qx.terminal.WaitFor("080 0000")) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  ASSERT_TRUE(qx.PopUp());
  qx.Keys({"F9"});
  ASSERT_TRUE(qx.terminal.WaitUntil([](const std::string& screen) {
    const auto rows = test::ScreenLines(screen);
    return rows.size() > 60 && rows[59].starts_with("\u255A") && rows[60].starts_with("0");
  })) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
}

// A coloured flood of more than the model keeps before it takes output in: every byte reaches
// the terminal, to the last line, and the screen after it comes back exactly.
TEST(Resident, AScreenAfterAFloodComesBackExactly) {
  Resident qx;
  std::string flood;
  for (int line = 1; flood.size() < (std::size_t{3} << 20); ++line) {
    flood += "\033[3" + std::to_string(1 + line % 7) + "mflood\033[0m line " +
             std::to_string(line) + " r\xc3\xa9sum\xc3\xa9 \xe6\x95\xb0\xe6\x8d\xae ok\n";
  }
  flood += "\033[44mthe end\033[0m\n";
  qx.WriteFile("flood.txt", flood);
  qx.Type("cat flood.txt");
  ASSERT_TRUE(qx.terminal.WaitFor("the end", 20000)) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
}

TEST(Resident, LeaveImageKeepsTheWindowOverTheProgram) {
  Resident qx;
  qx.Type("ls /");
  qx.Settled();  // the prompt is back: nothing of the shell's comes after the window
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  const std::string window = qx.Settled();
  qx.Keys({"F5"});
  EXPECT_TRUE(qx.ComesBackTo(window)) << qx.terminal.Capture(true);
  qx.Type("echo typed after");
  EXPECT_TRUE(qx.terminal.WaitFor("\ntyped after")) << qx.terminal.Capture();
}

TEST(Resident, LooksUpTheWordAtTheProgramsCursor) {
  Resident qx;
  // Auto-Lookup on in a first pop-up; the second looks up what vim's cursor is on.
  ASSERT_TRUE(qx.PopUp());
  qx.Keys({"F6", "F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit"));
  qx.Type("vim -u NONE -N words.txt");
  ASSERT_TRUE(qx.terminal.WaitFor("second line"));
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  // The entry's line with the word carries the light bar (red in the colour set).
  EXPECT_TRUE(qx.terminal.WaitUntil([&](const std::string&) {
    return qx.terminal.Capture(true).find("\033[41mSearching") != std::string::npos;
  })) << qx.terminal.Capture(true);
  qx.Keys({"F10"});
}

// Every attribute a program writes comes back after the pop-up, under the window and beside it:
// hidden text stays hidden, the underline keeps its colour and does not blink, a joined emoji
// stays one character.
TEST(Resident, EveryAttributeUnderTheWindowComesBack) {
  Resident qx;
  qx.WriteFile("attributes.sh",
               "printf '\\033[2J\\033[H'\n"
               "printf 'dim \\033[2mdim\\033[0m and \\033[1;2mbold dim\\033[0m\\n'\n"
               "printf 'hidden \\033[8msecret\\033[0m shown\\n'\n"
               "printf 'over \\033[53mline\\033[0m\\n'\n"
               "printf 'under \\033[4;58;5;196mindexed\\033[0m \\033[4;58;2;10;200;30mrgb\\033[0m "
               "\\033[4:3;58:5:33mcurly\\033[59m plain colour\\033[0m\\n'\n"
               "printf 'family \\360\\237\\221\\250\\342\\200\\215\\360\\237\\221\\251\\342\\200"
               "\\215\\360\\237\\221\\247\\342\\200\\215\\360\\237\\221\\246 after\\n'\n"
               "printf '%s\\033[2;8;53;4;58;5;9mall at once\\033[0m\\n' "
               "\"$(printf '%050d' 0)\"\n"
               "read -r line\n");
  qx.Type("bash attributes.sh");
  ASSERT_TRUE(qx.terminal.WaitFor("all at once")) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  EXPECT_TRUE(qx.PopUpGivesBack(before));
}

// Coloured screens across 200 columns, rows cleared to their end in a colour among them (a
// header bar, a selected row): they come back whole, the window full screen or not.
TEST(Resident, AColouredWideScreenComesBackWhole) {
  for (const auto screen : {test::EditorScreen, test::ProcessScreen}) {
    Resident qx(200, 50);
    qx.WriteFile("screen.txt", screen(200, 50));
    qx.Type("cat screen.txt; read -r line");
    ASSERT_TRUE(qx.terminal.WaitUntil([](const std::string& shown) {
      return shown.find("-- INSERT --") != std::string::npos ||
             shown.find("SortBy") != std::string::npos;
    })) << qx.terminal.Capture();
    const std::string before = qx.Settled();
    EXPECT_TRUE(qx.PopUpGivesBack(before));
    ASSERT_TRUE(qx.PopUp());
    qx.Keys({"F9", "F10"});
    EXPECT_TRUE(qx.ComesBackTo(before));
  }
}

// The word at the program's cursor is marked for the lookup wherever it is, also past the 80
// columns the window keeps to: every cell of it comes back, pop-up after pop-up.
TEST(Resident, TheMarkedWordComesBackPastColumnEighty) {
  Resident qx(120, 40);
  qx.WriteFile("word.sh",
               "clear; for i in $(seq 1 39); do echo \"line $i\"; done\n"
               "printf '%070d lookupwordpastcolumneighty' 0; read -r line\n");
  qx.Type("bash word.sh");
  ASSERT_TRUE(qx.terminal.WaitFor("pastcolumneighty")) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  EXPECT_TRUE(qx.PopUpGivesBack(before));
  qx.Keys({"Enter"});
  // top redraws only after 100 s: its screen stays as it is while nothing else changes it.
  qx.Type("clear; top -d 100");
  ASSERT_TRUE(qx.terminal.WaitFor("load average")) << qx.terminal.Capture();
  for (int time = 1; time <= 10; ++time) {
    const std::string shown = qx.Settled();
    ASSERT_TRUE(qx.PopUpGivesBack(shown)) << "pop-up " << time;
  }
  qx.Keys({"q"});
}

TEST(Resident, TheHotKeyInsideThePopUpEndsItAsF10Does) {
  Resident qx;
  qx.Type("ls /");
  const std::string before = qx.Settled();
  ASSERT_TRUE(qx.PopUp());
  qx.Keys({"S-F1"});
  EXPECT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
}

// A program that hid the cursor (a progress bar, top) has it hidden after the pop-up too.
TEST(Resident, AHiddenCursorStaysHidden) {
  Resident qx;
  qx.Type("printf '\\033[?25l'; echo hidden");
  ASSERT_TRUE(qx.terminal.WaitFor("\nhidden\n")) << qx.terminal.Capture();
  ASSERT_TRUE(qx.terminal.WaitUntil(
      [&](const std::string&) { return qx.terminal.Format("#{cursor_flag}") == "0"; }));
  const std::string before = qx.Settled();
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
  EXPECT_EQ(qx.terminal.Format("#{cursor_flag}"), "0");
}

// Strings a terminal shows nothing of (APC, PM, SOS) are not painted by the pop-up either.
TEST(Resident, StringsTheTerminalHidesStayHidden) {
  Resident qx;
  qx.WriteFile("strings.sh",
               "printf 'one\\033_APC text\\033\\\\two\\033^PM text\\033\\\\three"
               "\\033XSOS text\\033\\\\four\\n'\n");
  qx.Type("clear; bash strings.sh");
  ASSERT_TRUE(qx.terminal.WaitFor("onetwothreefour\n")) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  EXPECT_TRUE(qx.PopUpGivesBack(before));
  EXPECT_EQ(qx.terminal.Capture().find("text"), std::string::npos) << qx.terminal.Capture();
}

// The host, the shell and its jobs all live on after the application's output, and the next
// pop-up works.
void ExpectAllAlive(Resident& qx, int host) {
  EXPECT_EQ(qx.ProgramPid(), host) << "the host lives";
  qx.Type("printf '\\033c'; kill -0 %1 && echo job-$((2+2))");
  EXPECT_TRUE(qx.terminal.WaitFor("job-4\n")) << qx.terminal.Capture();
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  qx.Type("echo shell-$((3+3))");
  EXPECT_TRUE(qx.terminal.WaitFor("shell-6\n")) << qx.terminal.Capture();
}

std::string Repeated(std::string_view bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += bytes;
  return out;
}

// Output that made the emulator fault when it ran inside the host.
struct HostileOutput {
  const char* name;
  std::string bytes;
  int columns;
  int rows;
};

const HostileOutput HostileOutputs[] = {
    {"repeat_after_a_cut_sequence", "abc\xe4\xb8\xad\x1b[\x1b[9999b", 80, 25},
    {"insert_mode_after_a_C1", Repeated("\xc2\x9ay\x1b[4h", 4), 80, 25},
    {"insert_mode_after_a_broken_lead", Repeated("\xe4y\x1b[4h", 4), 80, 25},
    // Found by the fuzz target, which takes its input four times.
    {"fuzzed_charsets_and_regions",
     Repeated(
         std::string_view("line\x0d\x0a\x1b\x0a\x1b[1;31mred\x1b[0m\x0d\x0a\x1b(0lqk\x1b?6h"
                          "\x1b[5;5H\x1b[?\x18Pline1\x0d\x0a\x1b\x0a\x1b[1;31049h\xe4\xb8\xadm",
                          68),
         4),
     82, 26},
    {"fuzzed_broken_text",
     Repeated(std::string_view("line\x0d\x0a\x1b[1;3\xcd\x92\x8d\x9a"
                               "dm\x1b\x01\x18Pline\x0d\x0a\xe5\xa4\xce\xc4\xcc\x00\x00\xb0"
                               "0[\xce",
                               38),
              4),
     82, 26},
};

void PrintTo(const HostileOutput& output, std::ostream* os) {
  *os << output.name;
}

class Hostile : public testing::TestWithParam<HostileOutput> {};

TEST_P(Hostile, OutputKillsNeitherTheHostNorTheShell) {
  const HostileOutput& output = GetParam();
  Resident qx(output.columns, output.rows);
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  qx.WriteFile("hostile.out", output.bytes);
  qx.Type("sleep 1000 &");
  qx.Type("cat hostile.out; printf '\\033c'; echo cat-$((1+1))");
  ASSERT_TRUE(qx.terminal.WaitFor("cat-2\n")) << qx.terminal.Capture();
  // The model has had the output since; the pop-up reads it.
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  ExpectAllAlive(qx, host);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Hostile, testing::ValuesIn(HostileOutputs),
                         [](const testing::TestParamInfo<HostileOutput>& output) {
                           return std::string(output.param.name);
                         });

// Full-screen output with scroll regions, inserted and deleted lines while the window keeps
// changing its size.
TEST(Resident, RegionsWhileTheWindowIsResizedKillNothing) {
  Resident qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  qx.WriteFile(
      "regions.sh",
      "for i in $(seq 1 600); do printf '\\033[%d;%dr\\033[%d;1H\\033[2L\\033[4hin %d"
      "\\033[4l\\033[3M\\033[?1049h\\033[1;1H\\033[L\\033[?1049l\\n' $((i%5+1)) $((i%20+4)) "
      "$((i%10+1)) $i; done; printf '\\033[r'; echo regions-$((1+1))\n");
  qx.Type("sleep 1000 &");
  qx.Type("bash regions.sh");
  for (int i = 0; i < 100; ++i) {
    qx.terminal.Resize(60 + (i * 7) % 40, 10 + (i * 3) % 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  qx.terminal.Resize(80, 25);
  ASSERT_TRUE(qx.terminal.WaitFor("regions-2\n")) << qx.terminal.Capture();
  ExpectAllAlive(qx, host);
}

// The model's process: the one child of the host that is not the shell.
int ModelPid(int host) {
  return std::atoi(test::RunCommand({"pgrep", "-P", std::to_string(host), "-x", "qx"}).c_str());
}

// A model that was lost (here killed) is replaced; the pop-up draws over a blank screen, and
// the application, asked to draw its screen again, does.
TEST(Resident, APopUpOverALostModelHasTheApplicationRedraw) {
  Resident qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  qx.Type("vim -u NONE -N -c 'set laststatus=2' words.txt");
  ASSERT_TRUE(qx.terminal.WaitFor("words.txt")) << qx.terminal.Capture();
  const std::vector<std::string> before = test::ScreenLines(qx.Settled());
  const int model = ModelPid(host);
  ASSERT_GT(model, 0);
  ::kill(model, SIGKILL);
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  // All but vim's message line, which a redraw clears.
  EXPECT_TRUE(qx.terminal.WaitUntil([&](const std::string&) {
    std::vector<std::string> now = test::ScreenLines(qx.terminal.Capture(true));
    return now.size() == before.size() && std::equal(before.begin(), before.end() - 1, now.begin());
  })) << qx.terminal.Capture(true);
  qx.Keys({"x"});
  EXPECT_TRUE(qx.terminal.WaitFor("earching\nsecond line")) << qx.terminal.Capture();
  EXPECT_EQ(qx.ProgramPid(), host);
  EXPECT_GT(ModelPid(host), 0);
  EXPECT_NE(ModelPid(host), model);
}

TEST(Resident, PastedHotKeyBytesGoToTheShell) {
  Resident qx;
  // bash reads its line with bracketed paste on: the pasted bytes are text, not keys.
  qx.terminal.SendKeys({"printf '%q\\n' '"}, true);
  qx.terminal.Paste("a\033[1;2Pb");
  qx.terminal.SendKeys({"'"}, true);
  qx.Keys({"Enter"});
  EXPECT_TRUE(qx.terminal.WaitFor("$'a\\E[1;2Pb'")) << qx.terminal.Capture();
  EXPECT_EQ(qx.terminal.Capture().find("F10 Exit"), std::string::npos);
}

TEST(Resident, EndsWithTheShellsStatusAndASecondStartFindsIt) {
  Resident qx;
  qx.Type(std::string(QX_BINARY) + "; echo INNER=$?");
  EXPECT_TRUE(qx.terminal.WaitFor("Quexa already loaded...Activate by pressing Lt-Shift-F1"))
      << qx.terminal.Capture();
  EXPECT_TRUE(qx.terminal.WaitFor("INNER=0")) << qx.terminal.Capture();
  qx.Type("exit 3");
  EXPECT_TRUE(qx.Exited(3)) << qx.terminal.Capture();
  qx.ExpectUsable();
}

// A viewer run inside the host switches to the other screen and back; the host's end leaves
// the cursor where the shell left it, below the last line, not where that viewer found it.
TEST(Resident, EndingAfterAViewerInsideLeavesTheCursorBelowTheLastLine) {
  Resident qx;
  qx.Type("clear; echo marker");
  ASSERT_TRUE(qx.terminal.WaitUntil([](const std::string& screen) {
    return screen.starts_with("marker\n$");
  })) << qx.terminal.Capture();
  qx.Type(std::string(QX_BINARY) + " -N printf");
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  // The shell's prompt first: typed before it, the line is echoed once as typed ahead and once
  // more by the shell.
  ASSERT_TRUE(qx.terminal.WaitFor(" -N printf\n$")) << qx.terminal.Capture();
  for (const char* line : {"echo one", "echo two", "echo three"})
    qx.Type(line);
  ASSERT_TRUE(qx.terminal.WaitFor("\nthree\n")) << qx.terminal.Capture();
  qx.Type("exit 5");
  ASSERT_TRUE(qx.Exited(5)) << qx.terminal.Capture();
  const auto rows = test::ScreenLines(qx.terminal.Capture());
  const auto exitRow = std::find(rows.begin(), rows.end(), "exit");
  ASSERT_NE(exitRow, rows.end()) << qx.terminal.Capture();
  ASSERT_NE(exitRow + 1, rows.end()) << qx.terminal.Capture();
  EXPECT_EQ(exitRow[1], "EXIT=5") << qx.terminal.Capture();
  EXPECT_EQ(rows[2], "$ echo one") << qx.terminal.Capture();
}

TEST(Resident, TheShellHearsOfANewSize) {
  Resident qx;
  qx.terminal.Resize(100, 30);
  qx.Type("clear; stty size");
  EXPECT_TRUE(qx.terminal.WaitFor("30 100\n")) << qx.terminal.Capture();
  const std::string before = qx.Settled();
  ASSERT_TRUE(qx.PopUp()) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
}

TEST(Resident, AHangUpReachesTheShellAndEndsTheHost) {
  Resident qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  // bash ignores a terminate signal at its prompt, as it does without the host.
  ::kill(host, SIGTERM);
  qx.Type("echo still here");
  EXPECT_TRUE(qx.terminal.WaitFor("\nstill here\n")) << qx.terminal.Capture();
  ::kill(host, SIGHUP);
  EXPECT_TRUE(qx.Exited(129)) << qx.terminal.Capture();
  qx.ExpectUsable();
}

TEST(Resident, WithoutARuntimeDirectoryTheCopyIsFoundThroughTheSettingsDirectory) {
  test::TerminalRun run(
      test::TerminalRun::Options{80, 25, {"SHELL=/bin/sh", "XDG_RUNTIME_DIR=/nonexistent/run"}});
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used: ")) << run.terminal.Capture();
  run.Type(std::string(QX_BINARY) + "; echo INNER=$?");
  EXPECT_TRUE(run.terminal.WaitFor("Quexa already loaded...Activate by pressing Lt-Shift-F1"))
      << run.terminal.Capture();
  EXPECT_TRUE(run.terminal.WaitFor("INNER=0")) << run.terminal.Capture();
  run.Type("exit");
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

// A runtime directory that others may write to (as XDG_RUNTIME_DIR=/tmp gives) is not where
// the copy's socket goes, since they could replace it: the settings directory is.
TEST(Resident, ARuntimeDirectoryOthersMayWriteToIsPassedOver) {
  test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/bin/sh"}});
  const std::filesystem::path shared = run.Directory() / "run";
  std::filesystem::permissions(shared,
                               std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used: ")) << run.terminal.Capture();
  run.Type("clear; echo \"copy at [$QUEXA_RESIDENT]\"");
  const std::string socket = (run.Settings() / "quexa-").string();
  EXPECT_TRUE(run.terminal.WaitFor("copy at [" + socket)) << run.terminal.Capture();
  EXPECT_TRUE(std::filesystem::is_empty(shared)) << "nothing in the shared directory";
  run.Type(std::string(QX_BINARY) + "; echo INNER=$?");
  EXPECT_TRUE(run.terminal.WaitFor("Quexa already loaded...Activate by pressing Lt-Shift-F1"))
      << run.terminal.Capture();
  run.Type("exit");
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

// Every end of the host removes the copy's socket and gives the terminal back: a hang-up, a
// quit, a signal nobody should send it, a crash.
TEST(Resident, EveryEndRemovesTheSocketAndGivesTheTerminalBack) {
  struct Ending {
    const char* name;
    int signal;
  };
  const Ending cases[] = {
      {"hang-up", SIGHUP}, {"quit", SIGQUIT}, {"USR1", SIGUSR1}, {"crash", SIGSEGV}};
  for (const Ending& c : cases) {
    test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/bin/sh"}});
    run.Run(QX_BINARY);
    ASSERT_TRUE(run.terminal.WaitFor("Memory Used: ")) << c.name << run.terminal.Capture();
    const int host = run.ProgramPid();
    ASSERT_GT(host, 0) << c.name;
    const std::filesystem::path socket =
        run.Directory() / "run" / ("quexa-" + std::to_string(host) + ".socket");
    ASSERT_TRUE(std::filesystem::exists(socket)) << c.name;
    ::kill(host, c.signal);
    EXPECT_TRUE(run.Exited(128 + c.signal)) << c.name << run.terminal.Capture();
    EXPECT_FALSE(std::filesystem::exists(socket)) << c.name;
    run.ExpectUsable();
  }
}

// The terminal itself hangs up (its window closed): the host ends, and its socket with it.
TEST(Resident, AClosedTerminalRemovesTheSocket) {
  test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/bin/sh"}});
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used: ")) << run.terminal.Capture();
  const int host = run.ProgramPid();
  ASSERT_GT(host, 0);
  const std::filesystem::path socket =
      run.Directory() / "run" / ("quexa-" + std::to_string(host) + ".socket");
  ASSERT_TRUE(std::filesystem::exists(socket));
  run.terminal.Close();
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gone = !std::filesystem::exists(socket);
  }
  EXPECT_TRUE(gone);
}

TEST(Resident, AShellThatCannotRunIsReplacedByBinSh) {
  test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/nonexistent/shell"}});
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used: ")) << run.terminal.Capture();
  run.Type("echo shell=$0; exit 4");
  EXPECT_TRUE(run.terminal.WaitFor("shell=sh\n")) << run.terminal.Capture();
  EXPECT_TRUE(run.Exited(4)) << run.terminal.Capture();
}

// Whether a process ends (or is left a zombie) within a few seconds.
bool Ends(int pid) {
  for (int i = 0; i < 250; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    if (fields.empty() || fields.find(") Z") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The user closes the terminal while the viewer is up: the host ends with it, and never spins
// on a terminal that is no more.
TEST(Resident, ClosingTheTerminalDuringAPopUpEndsTheHost) {
  Resident qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  ASSERT_TRUE(qx.PopUp());
  qx.terminal.Close();
  EXPECT_TRUE(Ends(host));
}

// Waits of the pop-up that take only some keys.
struct OpenWait {
  const char* name;
  const char* key;    // what opens it in the viewer
  const char* shown;  // what it shows once it is open
};

const OpenWait OpenWaits[] = {
    {"exit_prompt", "Escape", " Exit Quexa "},
    {"search_dialog", "F3", " Text Search "},
};

// Shift+F1 with the pop-up up to the wait, as a user would be.
bool OpenTheWait(Resident& qx, const OpenWait& wait) {
  if (!qx.PopUp()) return false;
  qx.Keys({wait.key});
  return qx.terminal.WaitFor(wait.shown);
}

void PrintTo(const OpenWait& wait, std::ostream* os) {
  *os << wait.name;
}

class TheHotKeyIn : public testing::TestWithParam<OpenWait> {};

TEST_P(TheHotKeyIn, GivesTheShellBack) {
  Resident qx;
  qx.Type("ls /");
  const std::string before = qx.Settled();
  ASSERT_TRUE(OpenTheWait(qx, GetParam())) << qx.terminal.Capture();
  qx.Keys({"S-F1"});
  EXPECT_TRUE(qx.ComesBackTo(before)) << qx.terminal.Capture(true);
  qx.Type("echo typed after");
  EXPECT_TRUE(qx.terminal.WaitFor("\ntyped after\n")) << qx.terminal.Capture();
}

// The user closes the terminal with the wait open, or after the hot key in it: nothing of qx
// stays behind.
TEST_P(TheHotKeyIn, OrAClosedTerminalLeavesNoQxBehind) {
  for (const bool hotKeyFirst : {false, true}) {
    SCOPED_TRACE(hotKeyFirst ? "after the hot key" : "in the wait");
    Resident qx;
    const int host = qx.ProgramPid();
    ASSERT_GT(host, 0);
    ASSERT_TRUE(OpenTheWait(qx, GetParam())) << qx.terminal.Capture();
    if (hotKeyFirst) {
      qx.Keys({"S-F1"});
      EXPECT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
    }
    qx.terminal.Close();
    EXPECT_TRUE(Ends(host));
  }
}

std::string WaitName(const testing::TestParamInfo<OpenWait>& wait) {
  return wait.param.name;
}

INSTANTIATE_TEST_SUITE_P(Waits, TheHotKeyIn, testing::ValuesIn(OpenWaits), WaitName);

struct Ending {
  const char* name;
  int signal;
};

const Ending Endings[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

void PrintTo(const Ending& ending, std::ostream* os) {
  *os << ending.name;
}

class ASignalIn : public testing::TestWithParam<std::tuple<OpenWait, Ending>> {};

// A terminating signal ends qx from inside a pop-up's wait as it ends a viewer: the shell
// hears of it as before, the terminal is the user's again, and nothing of qx is left.
TEST_P(ASignalIn, EndsQxAndGivesTheTerminalBack) {
  const auto& [wait, ending] = GetParam();
  Resident qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  const std::string children = test::RunCommand({"pgrep", "-P", std::to_string(host)});
  ASSERT_TRUE(OpenTheWait(qx, wait)) << qx.terminal.Capture();
  ::kill(host, ending.signal);
  EXPECT_TRUE(qx.Exited(128 + ending.signal)) << qx.terminal.Capture();
  EXPECT_EQ(qx.terminal.Capture().find("F10 Exit"), std::string::npos)
      << "the shell's screen is back under the window\n"
      << qx.terminal.Capture();
  EXPECT_TRUE(Ends(host));
  std::istringstream pids(children);
  for (int child = 0; pids >> child;)
    EXPECT_TRUE(Ends(child)) << "the host's process " << child;
  qx.ExpectUsable();
}

std::string WaitAndSignalName(const testing::TestParamInfo<std::tuple<OpenWait, Ending>>& run) {
  return std::string(std::get<0>(run.param).name) + "_" + std::get<1>(run.param).name;
}

INSTANTIATE_TEST_SUITE_P(Waits, ASignalIn,
                         testing::Combine(testing::ValuesIn(OpenWaits), testing::ValuesIn(Endings)),
                         WaitAndSignalName);

}  // namespace
}  // namespace qx
