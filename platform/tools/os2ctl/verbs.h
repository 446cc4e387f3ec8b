// os2ctl's verbs, one group of them per source file. Each takes the words
// after the verb and returns the exit code: 0 done, 1 a missing file or
// entry (with a message naming it), 2 bad arguments (with a usage line).
#pragma once

#include <span>
#include <string>

namespace os2ctl {

using Args = std::span<const std::string>;

struct Verb {
  const char* name;
  const char* usage;  // the words after the verb
  int (*run)(Args args);
};

// Every verb group lists its verbs here (main.cpp walks them).
std::span<const Verb> SystemVerbs();   // init, drive, path
std::span<const Verb> FileVerbs();     // attrib, ea
std::span<const Verb> ProfileVerbs();  // ini
std::span<const Verb> ShellVerbs();    // boot, objects, shell

int Usage(const Verb& verb);  // prints "usage: os2ctl NAME USAGE", returns 2
int Missing(const std::string& what, const std::string& reason);  // prints, returns 1
std::string ErrorText(unsigned long rc);  // "error 3 (path not found)", for a reason

}  // namespace os2ctl
