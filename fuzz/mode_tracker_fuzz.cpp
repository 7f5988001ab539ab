// The host's own tracker of the application's modes, which stays in the host while the model
// runs apart: any output, whole, cut anywhere or byte by byte, leaves the same modes, and what puts
// them back after a pop-up puts back exactly those. Also the strings the model skips, cut anywhere,
// and the passes over text a word at a time against reading one byte after another: each search
// from every place, the plain start of a run, and the count of plain scrolling whole, cut anywhere
// and byte by byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/host/plain_scroll.h"
#include "platform/posix/host/screen_model.h"
#include "tests/support/byte_by_byte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = output.empty() ? 0 : data[0] % (output.size() + 1);
  qx::ModeTracker whole;
  whole.Feed(output);
  qx::ModeTracker split;
  split.Feed(output.substr(0, cut));
  split.Feed(output.substr(cut));
  // Byte by byte, no sequence is ever whole in one piece: the tracker's pass over whole ones
  // must end where stepping through them does.
  qx::ModeTracker stepped;
  for (std::size_t at = 0; at < output.size(); ++at)
    stepped.Feed(output.substr(at, 1));
  for (const qx::ModeTracker* other : {&split, &stepped}) {
    if (!(whole.Modes() == other->Modes()) || whole.Between() != other->Between()) std::abort();
    for (const bool alternate : {false, true}) {
      if (whole.Clears(alternate) != other->Clears(alternate)) std::abort();
    }
  }
  // A pop-up's neutral sequence and then the restore give the modes back.
  const std::string restore =
      qx::RestoreSequenceOf(whole.Modes(), qx::ModelPen{}, qx::TerminalPosition{});
  for (const char byte : restore) {
    const auto u = static_cast<unsigned char>(byte);
    if (u >= 0x7F || (u < 0x20 && u != 0x1B && u != 0x0E)) std::abort();
  }
  qx::ModeTracker back = whole;
  if (back.Between()) {
    back.Feed(qx::ScreenModel::NeutralSequence());
    back.Feed(restore);
    qx::ModelModes modes = back.Modes();
    if (whole.Modes().cursorStyle < 0) modes.cursorStyle = -1;  // the user's default, as 0
    if (!(modes == whole.Modes())) std::abort();
  }
  // The strings a terminal hides come out the same however the output is cut.
  qx::HiddenStrings one;
  qx::HiddenStrings two;
  std::string out;
  const std::string once(one.Filter(output, out));
  std::string pieces(two.Filter(output.substr(0, cut), out));
  pieces += two.Filter(output.substr(cut), out);
  if (once != pieces) std::abort();
  // Each search from every place: where the next stop is, found backwards byte by byte.
  for (const qx::test::Scan& scan : qx::test::Scans) {
    std::vector<std::size_t> next(output.size() + 1, output.size());
    for (std::size_t at = output.size(); at-- > 0;)
      next[at] = scan.stops(static_cast<unsigned char>(output[at])) ? at : next[at + 1];
    for (std::size_t at = 0; at <= output.size(); ++at) {
      if (scan.fast(output, at) != next[at]) std::abort();
    }
  }
  const qx::PlainStart plain = qx::PlainStartOf(output);
  const qx::PlainStart reference = qx::test::ReferencePlainStart(output);
  if (plain.end != reference.end || plain.lineFeeds != reference.lineFeeds) std::abort();
  qx::PlainScroll scrollWhole;
  scrollWhole.Feed(output);
  qx::PlainScroll scrollSplit;
  scrollSplit.Feed(output.substr(0, cut));
  scrollSplit.Feed(output.substr(cut));
  qx::PlainScroll scrollStepped;
  for (std::size_t at = 0; at < output.size(); ++at)
    scrollStepped.Feed(output.substr(at, 1));
  if (scrollWhole.LineFeeds() != scrollStepped.LineFeeds() ||
      scrollSplit.LineFeeds() != scrollStepped.LineFeeds()) {
    std::abort();
  }
  return 0;
}
