// Process environment: variables, where the program lives, and the user's directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

class Environment {
 public:
  Environment() = default;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  virtual ~Environment() = default;

  // The value of a variable, compared case-sensitively; nullopt when it is not set.
  virtual std::optional<std::string> Variable(std::string_view name) const = 0;
  // The directory of the running executable, ending in the path separator; empty when unknown.
  virtual std::string ProgramDirectory() const = 0;
  // The per-user settings directory (without the program's own sub-directory), ending in the
  // separator; empty when there is none.
  virtual std::string ConfigHome() const = 0;
  // The per-user data directory, ending in the separator; empty when there is none.
  virtual std::string DataHome() const = 0;
  // The per-user runtime directory (sockets), ending in the separator; empty when unknown.
  virtual std::string RuntimeDirectory() const = 0;
  // The installation's shared data directory, found from the executable's own place (so an
  // installed tree works under any prefix), ending in the separator; empty when none.
  virtual std::string SystemDataDirectory() const = 0;
  // Creates a directory private to the user (mode 0700 where modes exist). True when it
  // exists afterwards.
  virtual bool MakePrivateDirectory(std::string_view path) = 0;
  // Whether what lies in a directory is safe from other users: the directory is the user's
  // own and nobody else may write to it (and so remove or replace what is there).
  virtual bool IsPrivateDirectory(std::string_view path) const = 0;
  // A path as the shell expands a leading "~" or "~user" (the user's own or that user's home
  // directory); any other path, or a user unknown, as it is.
  virtual std::string ExpandHome(std::string_view path) const { return std::string(path); }
  // Whether the path names a directory (following links).
  virtual bool IsDirectory(std::string_view path) const = 0;
};

}  // namespace qx
