#include "options/settings_file.h"

#include <array>
#include <cstring>
#include <string_view>

#include "dialog_engine.h"

namespace qx {

namespace {

constexpr std::string_view Magic = "QX110";
constexpr std::size_t NameOffset = 23;

using Record = std::array<std::uint8_t, SettingsFileSize>;

// The record is built field by field, each behind the one before with its blank.
struct RecordWriter {
  Record bytes{};
  std::size_t at = 0;
  void Put(std::uint8_t b) {
    if (at < bytes.size()) bytes[at++] = b;
  }
  void Field(std::uint8_t b) {
    Put(b);
    Put(' ');
  }
  void Text(std::string_view text) {
    for (const char c : text)
      Put(static_cast<std::uint8_t>(c));
    Put(' ');
  }
};

Record BuildRecord(const DialogEngine& engine, bool withPath) {
  const Settings& settings = engine.settings;
  const ColorSet& colors = engine.screen.activeColors;
  RecordWriter w;
  for (const char c : Magic)
    w.Put(static_cast<std::uint8_t>(c));
  w.Put(' ');
  w.Field(static_cast<std::uint8_t>((settings.fullScreen ? 1 : 0) ^ SettingsKey));
  w.Field(static_cast<std::uint8_t>((settings.autoLookup ? 1 : 0) ^ SettingsKey));
  w.Field(colors.bold);
  w.Field(colors.highlight);
  w.Field(colors.normal);
  w.Field(colors.menu);
  w.Field(colors.underline);
  const std::uint16_t hotKey = settings.hotKeyList[0];
  w.Put(static_cast<std::uint8_t>((hotKey & 0xFF) ^ SettingsKey));
  w.Field(static_cast<std::uint8_t>((hotKey >> 8) ^ SettingsKey));
  w.Text(settings.hotKeyName.data());
  if (withPath) w.Text(settings.helpFileName);
  return w.bytes;
}

// Replaces QX.INI in one step: the record goes to a temporary file that is then renamed, so
// an interrupted write never leaves half a settings file. The error of the step that failed.
DosError WriteRecord(DialogEngine& engine, const Record& record) {
  Dos& dos = engine.platform.dos;
  const std::string temporary = SettingsPath(engine, "QXINI.TMP");
  // One left by a run that was cut short goes first: the file is made new, never reused.
  dos.Delete(temporary);
  const FileHandle handle = dos.Create(temporary, CreateKind::Private);
  if (handle == NoHandle) return dos.lastError();
  const std::size_t written = dos.Write(handle, record);
  DosError error = dos.lastError();
  // A short write without an error is a full disk, as DOS reports one.
  if (error == DosError::None && written != record.size()) error = DosError::DiskFull;
  // A disk may report the failure only when the file is closed.
  if (!dos.Close(handle) && error == DosError::None) error = dos.lastError();
  if (error == DosError::None && !dos.Rename(temporary, SettingsPath(engine, "QX.INI"))) {
    error = dos.lastError();
  }
  if (error != DosError::None) dos.Delete(temporary);
  return error;
}

// A record is taken only whole: magic and version, flags of 0 or 1, and a name that ends
// with its blank within 19 characters.
bool ReadRecord(DialogEngine& engine, const Record& bytes, std::size_t length) {
  if (length < NameOffset + 1) return false;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), Magic.size()) != Magic)
    return false;
  const int fullScreen = bytes[6] ^ SettingsKey;
  const int autoLookup = bytes[8] ^ SettingsKey;
  if (fullScreen > 1 || autoLookup > 1) return false;
  std::size_t nameEnd = NameOffset;
  while (nameEnd < length && nameEnd < NameOffset + HotKeyNameSize - 1 && bytes[nameEnd] != ' ')
    ++nameEnd;
  if (nameEnd >= length || bytes[nameEnd] != ' ') return false;
  Settings& settings = engine.settings;
  settings.fullScreen = fullScreen == 1;
  settings.autoLookup = autoLookup == 1;
  TextScreen& screen = engine.screen;
  for (ColorSet* set : {&screen.colorColors, &screen.monoColors, &screen.activeColors}) {
    set->bold = bytes[10];
    set->highlight = bytes[12];
    set->normal = bytes[14];
    set->menu = bytes[16];
    set->underline = bytes[18];
  }
  settings.hotKeyList[0] =
      static_cast<std::uint16_t>(((bytes[21] ^ SettingsKey) << 8) | (bytes[20] ^ SettingsKey));
  settings.hotKeyName.fill('\0');
  std::memcpy(settings.hotKeyName.data(), bytes.data() + NameOffset, nameEnd - NameOffset);
  return true;
}

}  // namespace

void LoadSettings(DialogEngine& engine) {
  Dos& dos = engine.platform.dos;
  Record bytes{};
  std::size_t length = 0;
  const FileHandle handle = dos.Open(SettingsPath(engine, "QX.INI"), open_mode::ReadOnlyDenyWrite);
  if (handle != NoHandle) {
    length = dos.Read(handle, bytes);
    dos.Close(handle);
  }
  if (handle != NoHandle && ReadRecord(engine, bytes, length)) return;
  WriteRecord(engine, BuildRecord(engine, false));
}

DosError SaveSettings(DialogEngine& engine) {
  // A zero attribute would end the record's text: it is stored, and used, as 0x80.
  ColorSet& colors = engine.screen.activeColors;
  for (std::uint8_t* group :
       {&colors.normal, &colors.highlight, &colors.bold, &colors.underline, &colors.menu}) {
    if (*group == 0) *group = 0x80;
  }
  return WriteRecord(engine, BuildRecord(engine, true));
}

}  // namespace qx
