// The model in a process of its own: what it answers, how it is replaced when it dies, stops
// or falls far behind, the rights it keeps, and the snapshot that carries its screen to the
// host, which reads it as outside data.
#include "platform/posix/host/model_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/posix_platform.h"

namespace qx {
namespace {

// The text of a row up to its first erased cell, so a blank row is "" and needs no trimming. Text
// after a gap would not be seen.
std::string Row(const ScreenSnapshot& screen, int row) {
  std::string text;
  for (int column = 0; column < screen.columns && !screen.At(row, column).erased; ++column)
    text += screen.At(row, column).text;
  return text;
}

// The form in which a snapshot travels. Comparing these bytes compares every field that is sent
// without listing them.
std::string Bytes(const ScreenSnapshot& snapshot) {
  std::string bytes;
  AppendSnapshot(bytes, snapshot);
  return bytes;
}

// A cell with every field away from its default.
ModelCell EveryField() {
  // A field left at its default could be lost on the way without a difference showing. The text is
  // one character of three bytes that takes two columns.
  ModelCell cell;
  cell.text = "\xe4\xb8\xad";
  cell.width = 2;
  cell.erased = false;
  cell.lineDrawing = true;
  ModelPen& pen = cell.pen;
  pen.bold = pen.italic = pen.blink = pen.reverse = pen.strike = true;
  pen.underline = 3;
  // An indexed colour uses the second member and an RGB one the third, so each kind is tried with
  // its own value.
  pen.foreground = {ModelColor::Kind::Indexed, 200, 0};
  pen.background = {ModelColor::Kind::Rgb, 0, 0x102030};
  return cell;
}

TEST(ModelSnapshot, CarriesEveryFieldOfEveryCell) {
  ScreenModel model(3, 10);
  // Covers colour, reset, a line-drawing 'q', which is U+2500, a wide character and a coloured
  // erase. The final 2;5 counts from 1, so the cursor is at row 1, column 4.
  model.Feed("\x1b[1;31mred\x1b[0m \x1b(0q\x1b(B\r\n\xe4\xb8\xad\x1b[44m\x1b[K\x1b[2;5H");
  ScreenSnapshot snapshot = SnapshotOf(model);
  // The last cell of row 0. The text there fills columns 0 to 4 and column 5 is erased, so the
  // later check of the row does not reach this cell.
  snapshot.cells[9] = EveryField();
  snapshot.pen = EveryField().pen;
  const std::optional<ScreenSnapshot> read = ReadSnapshot(Bytes(snapshot), 3, 10);
  ASSERT_TRUE(read);
  EXPECT_EQ(Bytes(*read), Bytes(snapshot));
  EXPECT_EQ(Row(*read, 0), "red \u2500");
  EXPECT_EQ(read->cursor.row, 1);
  EXPECT_EQ(read->cursor.column, 4);
}

TEST(ModelSnapshot, TakesNothingBeyondItsBounds) {
  ScreenSnapshot good = BlankSnapshot(2, 3);
  good.exact = true;
  const std::string bytes = Bytes(good);
  // Gives the bytes of the good snapshot with only cell 4 changed, row 1 and column 1 of the 2 by
  // 3 screen, so that a refusal can have no other cause.
  const auto with = [&](void (*change)(ModelCell&)) {
    ScreenSnapshot changed = good;
    change(changed.cells[4]);
    return Bytes(changed);
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut short", bytes.substr(0, bytes.size() - 1)},
      {"more after it", bytes + "x"},
      {"a control in a text", with([](ModelCell& c) { c.text = "a\x1b[2J"; })},
      {"a C1 control in a text", with([](ModelCell& c) { c.text = "\xc2\x9b"; })},
      {"broken UTF-8", with([](ModelCell& c) { c.text = "\xe4\xb8"; })},
      {"too long a text", with([](ModelCell& c) { c.text.assign(MaxCellText + 1, 'a'); })},
      {"a width of 3", with([](ModelCell& c) { c.width = 3; })},
      {"a control of its own", with([](ModelCell& c) { c.erased = false, c.text = "\x02"; })},
      {"a truth of 2", bytes.substr(0, 16) + '\2' + bytes.substr(17)},  // the pen's first
      {"nothing", ""},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(ReadSnapshot(c.bytes, 2, 3)) << c.name;
  // 3 by 2 has the same six cells as 2 by 3, so the number of cells alone is not enough to accept
  // it.
  EXPECT_FALSE(ReadSnapshot(bytes, 3, 2)) << "another size";
  // The unchanged bytes are accepted, which shows that the refusals above come from the changes.
  EXPECT_TRUE(ReadSnapshot(bytes, 2, 3));
}

// A running model of 5 rows and 20 columns for each test. The order of the members matters: the
// waiter needs the clock, and the model needs both.
struct Model : testing::Test {
  PosixClock clock;
  EventWaiter waiter{clock};
  ModelProcess model{waiter, clock};
  SignalSet signals;

  void SetUp() override { model.Start(5, 20); }
  ScreenSnapshot Screen() { return model.Screen(signals); }
  // Waits for the end of a model, leaving it to be reaped by the host.
  static void Gone(pid_t pid) {
    // WNOWAIT leaves the dead process in place, so that the host's own Reap still finds it.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  }
};

TEST_F(Model, AnswersWithTheScreen) {
  model.Output("hello\r\n\x1b[1mworld");
  const ScreenSnapshot screen = Screen();
  EXPECT_TRUE(screen.exact);
  EXPECT_EQ(Row(screen, 0), "hello");
  EXPECT_EQ(Row(screen, 1), "world");
  EXPECT_TRUE(screen.At(1, 0).pen.bold);
  model.Resize(3, 30);
  // Column 25 exists only after the resize to 30. Counted from 0, "end" takes columns 24 to 26,
  // which puts the 'd' at 26.
  model.Output("\x1b[3;25Hend");
  EXPECT_EQ(Screen().At(2, 26).text, "d");
}

// Output is sent in large writes: a little is held a few milliseconds, with a deadline for the
// host's wait and no watch for room that would wake it at once, and then sent.
TEST_F(Model, HoldsALittleOutputUntilItsDeadline) {
  model.Output("held");
  const std::optional<std::uint64_t> deadline = model.Deadline();
  ASSERT_TRUE(deadline) << "held, not sent at once";
  EXPECT_LE(*deadline, clock.Milliseconds() + ModelProcess::HoldMilliseconds);
  EXPECT_EQ(model.WriteWatch(), -1);
  // A wait may end early for another reason, such as a signal, so the clock decides when the time
  // has come.
  while (clock.Milliseconds() < *deadline)
    waiter.Wait(*deadline);
  model.Pump();
  EXPECT_FALSE(model.Deadline()) << "sent";
  // A bell prints nothing, so this fills the buffer up to the sending size and leaves the row as
  // it was.
  model.Output(std::string(ModelProcess::SendBytes, '\a'));
  EXPECT_FALSE(model.Deadline()) << "enough to send at once";
  EXPECT_EQ(Row(Screen(), 0), "held");
}

TEST_F(Model, OneKilledIsReplacedAndTheNextRequestAnswers) {
  model.Output("before");
  ASSERT_TRUE(Screen().exact);
  const pid_t first = model.Pid();
  ::kill(first, SIGKILL);
  // Waits until the process has really ended; a Reap before that could find nothing to replace.
  Gone(first);
  model.Reap();
  EXPECT_NE(model.Pid(), first);
  EXPECT_GT(model.Pid(), 0);
  const ScreenSnapshot lost = Screen();
  EXPECT_FALSE(lost.exact) << "the screen is known again from the next full redraw";
  EXPECT_EQ(Row(lost, 0), "");
  // The clear makes every cell known whatever was lost, which is what lets the new model call its
  // screen exact.
  model.Output("\x1b[H\x1b[2Jafter");
  const ScreenSnapshot again = Screen();
  EXPECT_TRUE(again.exact);
  EXPECT_EQ(Row(again, 0), "after");
}

TEST_F(Model, OneThatDoesNotAnswerIsReplaced) {
  const pid_t first = model.Pid();
  ::kill(first, SIGSTOP);
  // A stopped process is alive but silent, so no exit is there to reap; the request itself has to
  // give up and start another model.
  EXPECT_FALSE(Screen().exact);
  EXPECT_NE(model.Pid(), first);
  model.Output("\x1b[2Jback");
  EXPECT_EQ(Row(Screen(), 0), "back");
}

TEST_F(Model, FarBehindItDropsWhatItHasUntilTheNextFullRedraw) {
  // Set before anything is dropped, so the end of the test can check that these modes outlive the
  // lost output.
  model.Output("\x1b[?1049h\x1b[3;4r");
  const pid_t pid = model.Pid();
  ::kill(pid, SIGSTOP);
  const std::string line(1000, 'x');
  // Four times the limit, because the socket takes some of the output before the queue starts to
  // fill.
  for (std::size_t sent = 0; sent < 4 * ModelProcess::QueueLimit; sent += line.size())
    model.Output(line);
  ::kill(pid, SIGCONT);
  EXPECT_FALSE(Screen().exact);
  EXPECT_EQ(model.Pid(), pid) << "behind, not gone";
  model.Output("\x1b[H\x1b[2Jredrawn");
  const ScreenSnapshot screen = Screen();
  EXPECT_TRUE(screen.exact);
  EXPECT_EQ(Row(screen, 0), "redrawn");
  EXPECT_TRUE(model.Modes().alternateScreen);
  EXPECT_EQ(model.Modes().scrollTop, 3) << "the modes stay in the host";
}

TEST_F(Model, OneThatTakesNothingWhileOutputWaitsIsReplaced) {
  const pid_t first = model.Pid();
  ::kill(first, SIGSTOP);
  const std::string line(1000, 'x');
  // A write watch is set only once output is left that could not be sent; until then WriteWatch is
  // negative.
  while (model.WriteWatch() < 0)
    model.Output(line);  // more than the socket holds
  // With output waiting, the deadline is the time by which the model must have taken some of it.
  const std::uint64_t deadline = *model.Deadline();
  while (clock.Milliseconds() < deadline)
    waiter.Wait(deadline);  // a stop is told by SIGCHLD too
  model.CheckStalled();
  EXPECT_NE(model.Pid(), first);
  model.Output("\x1b[2Jback");
  EXPECT_EQ(Row(Screen(), 0), "back");
}

// Behind and dropped: what comes next tells when the screen is known again.
TEST_F(Model, ALostScreenIsKnownAgainFromAFullRedrawOrAScreenOfScrolledText) {
  const auto lines = [](int count, const std::string& each) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += each + std::to_string(i) + "\r\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string output;
    bool known;
    const char* top;  // the top row then
  };
  const Case cases[] = {
      {"a clear", "\x1b[H\x1b[2Jcleared", true, "cleared"},
      {"a full reset",
       "\x1b"
       "creset",
       true, "reset"},
      {"twice the rows of text", lines(11, "\x1b[1mline "), true, "line 7"},
      {"too few lines", lines(10, "line "), false, ""},
      {"a cursor move among them", lines(6, "line ") + "\x1b[2A" + lines(6, "line "), false, ""},
      {"a clear of a line", "\x1b[K", false, ""},
  };
  // All cases share one model, so each must begin with a known screen and lose it again.
  for (const Case& c : cases) {
    const pid_t pid = model.Pid();
    ::kill(pid, SIGSTOP);
    const std::string line(1000, 'x');
    for (std::size_t sent = 0; sent < 2 * ModelProcess::QueueLimit; sent += line.size())
      model.Output(line);
    ::kill(pid, SIGCONT);
    model.Output(c.output);
    const ScreenSnapshot screen = Screen();
    EXPECT_EQ(screen.exact, c.known) << c.name;
    EXPECT_EQ(Row(screen, 0), c.top) << c.name;
    // A full clear, so the next case does not start with the loss of this one.
    model.Output("\x1b[H\x1b[2J");
  }
}

TEST_F(Model, KeepsNoRightsItDoesNotNeed) {
  model.Output("x");
  // An answer shows that the model is up and has finished its setup before its limits are read.
  ASSERT_TRUE(Screen().exact);
  std::ifstream status("/proc/" + std::to_string(model.Pid()) + "/status");
  std::string all((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  // Seccomp 2 is the kernel's filter mode. Both this and NoNewPrivs are read from /proc, so it is
  // the kernel's view that is tested.
  EXPECT_NE(all.find("NoNewPrivs:\t1"), std::string::npos) << all;
  EXPECT_NE(all.find("Seccomp:\t2"), std::string::npos) << all;
  std::ifstream limits("/proc/" + std::to_string(model.Pid()) + "/limits");
  std::string table((std::istreambuf_iterator<char>(limits)), std::istreambuf_iterator<char>());
  // Soft and hard limit are both 0: the process can open no new descriptor and cannot raise the
  // limit without privilege.
  EXPECT_NE(table.find("Max open files            0                    0"), std::string::npos)
      << table;
  EXPECT_EQ(table.find("Max address space         unlimited"), std::string::npos) << table;
  EXPECT_NE(::getsid(model.Pid()), ::getsid(0)) << "no signals from the user's terminal";
  // Of the test's own descriptors (its terminal, what gtest opened) the model kept none but its
  // socket; only a privileged reader sees the list of a process that cannot be dumped.
  std::error_code error;
  int descriptors = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(model.Pid()) + "/fd", error)) {
    (void)entry;
    ++descriptors;
  }
  // If the directory may not be read the loop runs zero times, and the count of 0 must not be
  // taken for a result.
  if (!error) {
    EXPECT_EQ(descriptors, 1);
  }
}

}  // namespace
}  // namespace qx
