// Writes help files in the exact binary layout, for test fixtures and for the bundled guide.
//
//   GuideBuilder guide;
//   guide.Title("Demo").Credit("Written by us")
//       .Menu("Topics").Item("Keys", "keys").Item("Nothing here")
//       .Short("keys").Line("Moving around", "moving").Line("A heading")
//       .Long("moving").Text("^BUp^B  one line up").SeeAlso("Keys", "keys");
//   BuildResult file = guide.Build();
//
// Records are named by labels; a target names a label, or is Raw() for malformed fixtures.
// Build() fills in what readers rely on: parent short entry and line, parent menu and item,
// and previous/next links between long entries reached from consecutive lines of one short
// entry (unless given explicitly or switched off).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qx::build {

inline constexpr std::uint32_t NoTarget = 0xFFFFFFFF;

struct Target {
  Target() = default;
  Target(const char* name) : label(name) {}             // NOLINT: labels read as targets
  Target(std::string name) : label(std::move(name)) {}  // NOLINT
  static Target Raw(std::uint32_t offset) {
    Target t;
    t.raw = offset;
    return t;
  }
  bool None() const { return label.empty() && !raw; }

  std::string label;
  std::optional<std::uint32_t> raw;
};

struct BuildResult {
  std::vector<std::uint8_t> bytes;
  std::string error;                             // empty on success
  std::map<std::string, std::uint32_t> offsets;  // file offset of every labelled record
  bool ok() const { return error.empty(); }
};

class GuideBuilder {
 public:
  GuideBuilder& Magic(std::string magic);  // "NG" (default) or "QX"
  GuideBuilder& Title(std::string title);  // at most 40 bytes
  GuideBuilder& Credit(std::string line);  // up to five, at most 66 bytes each
  // Runs of this many blanks or more are stored as blank runs; 0 stores every blank.
  GuideBuilder& CompressBlanks(int minimumRun);
  GuideBuilder& AutoNeighbours(bool on);

  GuideBuilder& Menu(std::string title);
  GuideBuilder& Item(std::string text, Target target = {});

  GuideBuilder& Short(std::string label);
  GuideBuilder& Line(std::string text, Target target = {});

  GuideBuilder& Long(std::string label);
  GuideBuilder& Text(std::string line);
  // A line stored exactly as given: no blank runs made, no bytes escaped (malformed fixtures).
  GuideBuilder& RawText(std::string line);
  GuideBuilder& SeeAlso(std::string text, Target target);
  GuideBuilder& Previous(Target target);
  GuideBuilder& Next(Target target);

  // Overrides for the record being defined (short or long entry).
  GuideBuilder& Parent(Target shortEntry, std::uint16_t line);
  GuideBuilder& ParentMenu(std::uint16_t menu, std::uint16_t item);

  BuildResult Build() const;

  // Where each record will lie, without building the file.
  std::map<std::string, std::uint32_t> Layout() const;

 private:
  struct Link {
    std::string text;
    Target target;
    bool raw = false;
  };
  struct MenuRecord {
    std::string title;
    std::vector<Link> items;
  };
  struct EntryRecord {
    std::string label;
    bool isLong = false;
    std::vector<Link> lines;  // short entries: text and target; long: text only
    std::vector<Link> seeAlso;
    std::optional<Target> previous;
    std::optional<Target> next;
    std::optional<std::pair<Target, std::uint16_t>> parent;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> parentMenu;
  };

  EntryRecord* Current(bool wantLong);
  std::string EncodeLine(const std::string& text) const;
  std::size_t EntrySize(const EntryRecord& entry) const;
  static std::size_t MenuSize(const MenuRecord& menu);

  std::string magic_ = "NG";
  std::string title_;
  std::vector<std::string> credits_;
  int minimumRun_ = 3;
  bool autoNeighbours_ = true;
  std::vector<MenuRecord> menus_;
  std::vector<EntryRecord> entries_;
  mutable std::string misuse_;  // the first wrong call, reported by Build
};

}  // namespace qx::build
