// os2ctl's verbs, one group of them per source file. Each group adds its
// verbs to the command line (CLI11) with a callback that sets the exit
// code: 0 done, 1 a missing file, entry or prefix (with a message naming
// it), 2 bad arguments (with a message naming the bad word and a usage line).
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>

#include "dos/os2def.h"

namespace os2ctl {

using Args = std::span<const std::string>;

// A verb: its name under its parent, the words after it for the usage line,
// a one-line description; its callback is set by the group.
CLI::App* AddVerb(CLI::App& parent, const std::string& name, const std::string& usage,
                  const std::string& description);
// Runs `action` as the verb's work; its result is the exit code. Verbs other
// than init first check that the system is there.
void OnRun(CLI::App* verb, std::function<int()> action);

// The words of a terminal are UTF-8; OS/2 paths and texts are in the
// machine's code page. OS2Word converts one word (unchanged when it has no
// form there); InCodePage makes an option convert what it takes, and
// ForTerminal turns OS/2 text back for printing.
std::string Os2Word(const std::string& word);
CLI::Option* InCodePage(CLI::Option* option);
std::string ForTerminal(const std::string& os2Text);

void AddSystemVerbs(CLI::App& app);   // init, path, drive
void AddFileVerbs(CLI::App& app);     // attrib, ea
void AddProfileVerbs(CLI::App& app);  // ini, running
void AddShellVerbs(CLI::App& app);    // boot, objects, shell
void AddObjectVerbs(CLI::App& app);   // class, create, setup, destroy
void AddProgramVerbs(CLI::App& app);  // run

// "os2ctl: WORD: why" and the verb's usage line; returns 2.
int BadWord(const CLI::App* verb, const std::string& word, const std::string& why);
// "os2ctl: WHAT: reason"; returns 1. MissingOs2 names an OS/2 path or text
// (code page) the way the terminal shows it.
int Missing(const std::string& what, const std::string& reason);
int MissingOs2(const std::string& os2What, const std::string& reason);
// The error's name, number and text from the platform's table
// ("ERROR_PATH_NOT_FOUND (3): path not found").
std::string ErrorText(ULONG rc);

}  // namespace os2ctl
