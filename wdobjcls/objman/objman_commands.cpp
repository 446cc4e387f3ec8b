/*
 * Runs the object manager's actions for the command line and turns their results into exit codes,
 * 0 for done and 1 for not done. Each command wakes its object by name, then calls the same
 * functions as the dialog. Save and delete also need someone to answer questions, so they install
 * a ConsoleInteraction for the length of the call and take it out again.
 */
#include "objman_commands.h"

#include <cstdio>
#include <sstream>

#include "wdobjcls/interaction.h"
#include "wdobjcls/object_actions.h"
#include "wdobjcls/object_save.h"
#include "wdobjcls/selector_tree.h"
#include "wdobjcls/setup_builder.h"
#include "wps/object_names.h"
#include "wps/object_table.h"

namespace objman {
namespace {

using namespace wdobjcls;

// Prints its own message before it answers null, so callers just return 1. The shell is checked
// first, so a stopped shell is not reported as a missing object.
WPObject* FindObject(const std::string& name, const char* what) {
  if (!os2::wps::ShellAvailable()) {
    std::fprintf(stderr, "objman: the shell is not running\n");
    return nullptr;
  }
  HOBJECT handle = os2::wps::ResolveObjectName(name);
  WPObject* object = handle ? os2::wps::WakeObject(handle) : nullptr;
  if (!object) std::fprintf(stderr, "objman: no %s %s\n", what, name.c_str());
  return object;
}

// The manager when one is named: it must be an object manager.
bool FindManager(const std::string& name, WPObject** manager) {
  *manager = nullptr;
  // No name is a success with a null manager; false is kept for a name that was given and does not
  // lead to an object manager.
  if (name.empty()) return true;
  *manager = FindObject(name, "object manager");
  if (!*manager) return false;
  // Tests for a method and not for the class name, so subclasses pass too. The calls in
  // manager_calls.cpp make the same kind of test.
  if ((*manager)->somRespondsTo("QueryIconPath")) return true;
  std::fprintf(stderr, "objman: %s is a %s, not an object manager\n", name.c_str(), (*manager)->somGetClassName());
  return false;
}

// Turns keywords into style bits: "TEMPLATE,NODROP" gives the template bit and both drop bits. An
// empty list gives 0 and empty words are skipped, but case and blanks count, so "TEMPLATE, NODROP"
// fails on " NODROP". One unknown word rejects the whole list.
std::optional<ULONG> StyleBits(const std::string& list) {
  ULONG bits = 0;
  std::stringstream words(list);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (word.empty()) continue;
    bool found = false;
    for (const StyleCheck& check : StyleChecks()) {
      if (word != check.keyword) continue;
      bits |= check.bits;
      found = true;
    }
    if (!found) {
      std::fprintf(stderr, "objman: unknown style %s\n", word.c_str());
      return std::nullopt;
    }
  }
  return bits;
}

std::string StyleWords(ULONG style) {
  std::string words;
  for (const StyleCheck& check : StyleChecks()) {
    // One bit of an entry is enough, so an object with either drop bit shows NODROP, the same test
    // UpdateObject uses.
    if (!(style & check.bits)) continue;
    if (!words.empty()) words += ',';
    words += check.keyword;
  }
  return words;
}

}  // namespace

int SetupCommand(const Target& target, bool full) {
  WPObject* object = FindObject(target.object, "object");
  WPObject* manager = nullptr;
  if (!object || !FindManager(target.manager, &manager)) return 1;
  std::fputs(ObjectSetupText(object, manager, full ? TRUE : FALSE).c_str(), stdout);
  return 0;
}

int SaveCommand(const Target& target, const std::string& file, ExistingFile existing) {
  WPObject* object = FindObject(target.object, "object");
  WPObject* manager = nullptr;
  if (!object || !FindManager(target.manager, &manager)) return 1;
  ConsoleInteraction console;
  console.saveFiles = {file};
  // Yes and No are the answers SaveObjectAs reads as append and overwrite. Ask queues no answer.
  if (existing == ExistingFile::Append) console.answers = {kAnswerYes};
  if (existing == ExistingFile::Overwrite) console.answers = {kAnswerNo};
  SetInteraction(&console);
  ULONG result = SaveObjectAs(0, manager, object);
  // The console is a local variable, so the pointer must be withdrawn before the function returns.
  SetInteraction(nullptr);
  return result == kSaveWritten ? 0 : 1;
}

int ShowCommand(const std::string& name) {
  WPObject* object = FindObject(name, "object");
  if (!object) return 1;
  ManagerFields fields = FillManagerFields(object, nullptr);
  std::printf("Class: %s\nTitle: %s\nLocation: %s\nObject ID: %s%s\nStyle: %s\nSettings:\n%s", fields.className.c_str(),
              fields.title.c_str(), fields.location.c_str(), fields.objectId.c_str(),
              fields.objectIdReadOnly ? " (read-only)" : "", StyleWords(fields.style).c_str(), fields.settings.c_str());
  return 0;
}

int UpdateCommand(const std::string& name, const UpdateOptions& options) {
  WPObject* object = FindObject(name, "object");
  if (!object) return 1;
  // UpdateObject applies a whole set of styles and settings, so the present values are read first
  // and stand in for options not given. Without this, changing just a title would clear every
  // style that has a check box.
  ManagerFields fields = FillManagerFields(object, nullptr);
  ManagerEdits edits;
  edits.title = options.title;
  edits.objectId = options.objectId;
  edits.checkedStyles = fields.style;
  if (options.styles) {
    std::optional<ULONG> bits = StyleBits(*options.styles);
    // Leaves before UpdateObject, so a misspelt style changes nothing, not even the title.
    if (!bits) return 1;
    // Replaces the present set and does not add to it: --styles NODROP on a template also clears
    // the template style.
    edits.checkedStyles = *bits;
  }
  edits.settings = options.settings ? *options.settings : fields.settings;
  UpdateObject(object, edits);
  return 0;
}

int DeleteCommand(const std::string& name, bool yes) {
  WPObject* object = FindObject(name, "object");
  if (!object) return 1;
  // DeleteManagedObject asks at most two Yes/No questions, the delete question and the one for an
  // inactive desktop, which is why two answers are queued below.
  ConsoleInteraction console;
  console.askOnStdin = !yes;
  // --yes answers every question Yes; the active desktop's warning has
  // only Cancel, so it is never deleted.
  if (yes) console.answers = {kAnswerYes, kAnswerYes};
  SetInteraction(&console);
  ULONG result = DeleteManagedObject(object);
  SetInteraction(nullptr);
  return result == kResultDeleted ? 0 : 1;
}

int TreeCommand(const std::string& managerName) {
  WPObject* start = nullptr;
  if (!managerName.empty()) {
    if (!FindManager(managerName, &start)) return 1;
  } else if (!(start = FindObject("<WP_DESKTOP>", "desktop"))) {
    return 1;
  }
  // A manager only serves to find the desktop that holds it; the walk covers that desktop, not the
  // manager. A null result stays null through the cast and is reported below.
  auto* desktop = dynamic_cast<WPFolder*>(FindOwningDesktop(start));
  if (!desktop) {
    std::fprintf(stderr, "objman: no desktop holds %s\n", managerName.c_str());
    return 1;
  }
  WalkSelectorTree(desktop, [](WPObject* object, int depth) {
    PSZ title = object->wpQueryTitle();
    // Pads an empty string to twice the depth: depth 0 prints no blanks, depth 2 prints four.
    std::printf("%*s%s\n", depth * 2, "", title ? title : "");
    return true;
  });
  return 0;
}

}  // namespace objman
