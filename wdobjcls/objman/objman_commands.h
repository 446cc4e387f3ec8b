// objman's commands: the object manager's work without windows. Each
// returns the exit code: 0 done, 1 not done (the reason on stderr).
#pragma once

#include <optional>
#include <string>

namespace objman {

struct Target {
  std::string object;
  std::string manager;  // empty: none
};

int SetupCommand(const Target& target, bool full);
enum class ExistingFile { Ask, Append, Overwrite };
int SaveCommand(const Target& target, const std::string& file, ExistingFile existing);
int ShowCommand(const std::string& object);

struct UpdateOptions {
  std::optional<std::string> title;
  std::optional<std::string> objectId;
  std::optional<std::string> styles;  // comma-separated style keywords
  std::optional<std::string> settings;
};
int UpdateCommand(const std::string& object, const UpdateOptions& options);
int DeleteCommand(const std::string& object, bool yes);
int TreeCommand(const std::string& manager);

}  // namespace objman
