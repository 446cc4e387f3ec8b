// os2ctl: the emulated system's control tool. The verbs live in their
// groups; this file parses the command line and turns its errors into
// messages and exit codes.
#include <cstdio>
#include <map>
#include <string>

#include "dos/codepage.h"
#include "dos/error_names.h"
#include "dos/prefix.h"
#include "verbs.h"

namespace os2ctl {

namespace {
// The words after each verb, for its usage line.
std::map<const CLI::App*, std::string>& Usages() {
  static std::map<const CLI::App*, std::string> usages;
  return usages;
}
int exitCode = 0;
}  // namespace

// "ini get" for the verb get under ini.
static std::string VerbPath(const CLI::App* verb) {
  std::string path;
  for (const CLI::App* at = verb; at && at->get_parent(); at = at->get_parent())
    path = at->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

static void PrintUsage(std::FILE* out, const CLI::App* verb) {
  const std::string& usage = Usages()[verb];
  std::fprintf(out, "usage: os2ctl %s%s%s\n", VerbPath(verb).c_str(), usage.empty() ? "" : " ", usage.c_str());
}

CLI::App* AddVerb(CLI::App& parent, const std::string& name, const std::string& usage,
                  const std::string& description) {
  CLI::App* verb = parent.add_subcommand(name, description);
  Usages()[verb] = usage;
  verb->footer("usage: os2ctl " + VerbPath(verb) + (usage.empty() ? "" : " " + usage));
  return verb;
}

// Every verb but init works on an existing system. A default prefix is made
// on first use; one named by OS2_PREFIX must have been made by init.
static bool SystemIsThere() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (os2::dos::PrefixIsExplicit() && os2::dos::PrefixProblem().empty() &&
      !fs::exists(os2::dos::SystemConfigPath(os2::dos::PrefixDirectory()), ec)) {
    std::fprintf(stderr, "os2ctl: OS2_PREFIX=%s holds no emulated system (make one with: os2ctl init)\n",
                 os2::dos::PrefixDirectory().c_str());
    return false;
  }
  return os2::dos::CurrentSystem() != nullptr;
}

void OnRun(CLI::App* verb, std::function<int()> action) {
  const bool needsSystem = verb->get_name() != "init";
  verb->callback([verb, needsSystem, action = std::move(action)] {
    exitCode = needsSystem && !SystemIsThere() ? 1 : action();
  });
}

int BadWord(const CLI::App* verb, const std::string& word, const std::string& why) {
  std::fprintf(stderr, "os2ctl: %s: %s\n", word.c_str(), why.c_str());
  PrintUsage(stderr, verb);
  return 2;
}

int Missing(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "os2ctl: %s: %s\n", what.c_str(), reason.c_str());
  return 1;
}

int MissingOs2(const std::string& os2What, const std::string& reason) { return Missing(ForTerminal(os2What), reason); }

std::string ErrorText(ULONG rc) { return os2::dos::DescribeError(rc); }

static bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string Os2Word(const std::string& word) {
  if (IsAscii(word)) return word;
  os2::dos::CurrentSystem();  // its code page
  return os2::dos::HostNameToOs2(word, os2::dos::CurrentCodePage()).value_or(word);
}

CLI::Option* InCodePage(CLI::Option* option) { return option->transform(Os2Word); }

std::string ForTerminal(const std::string& os2Text) {
  if (IsAscii(os2Text)) return os2Text;
  return os2::dos::Os2NameToHost(os2Text, os2::dos::CurrentCodePage()).value_or(os2Text);
}

static std::vector<const CLI::App*> AllVerbsOf(const CLI::App* parent) {
  return parent->get_subcommands([](const CLI::App*) { return true; });
}

static void PrintVerbs(std::FILE* out, const CLI::App& app) {
  std::fprintf(out, "usage: os2ctl VERB ...   (the emulated OS/2 system in OS2_PREFIX)\n");
  std::function<void(const CLI::App*)> walk = [&](const CLI::App* parent) {
    for (const CLI::App* verb : AllVerbsOf(parent)) {
      if (AllVerbsOf(verb).empty()) {
        std::fprintf(out, "  ");
        PrintUsage(out, verb);
      }
      walk(verb);
    }
  };
  walk(&app);
  std::fprintf(out, "os2ctl VERB --help tells more of a verb. Exit codes: 0 done, 1 a missing file,\n"
                    "entry or system, 2 bad arguments.\n");
}

// The deepest verb the words reached, for the usage line of an error.
static const CLI::App* ReachedVerb(const CLI::App& app) {
  const CLI::App* at = &app;
  for (;;) {
    const CLI::App* next = nullptr;
    for (const CLI::App* verb : at->get_subcommands()) next = verb;
    if (!next) return at;
    at = next;
  }
}

// "help ea set": that verb's help; "help" alone, the verb list.
static int Help(const CLI::App& app, const CLI::App* help, const std::vector<std::string>& topic) {
  const CLI::App* about = &app;
  for (const std::string& word : topic) {
    const CLI::App* next = nullptr;
    for (const CLI::App* verb : AllVerbsOf(about))
      if (verb->get_name() == word) next = verb;
    if (!next) return BadWord(help, word, "no such verb");
    about = next;
  }
  if (about == &app)
    PrintVerbs(stdout, app);
  else
    std::fputs(about->help().c_str(), stdout);
  return 0;
}

static int Main(int argc, char** argv) {
  CLI::App app("os2ctl: the emulated OS/2 system's control tool", "os2ctl");
  app.require_subcommand(1);
  AddSystemVerbs(app);
  AddFileVerbs(app);
  AddProfileVerbs(app);
  AddShellVerbs(app);
  AddObjectVerbs(app);
  AddProgramVerbs(app);
  CLI::App* help = AddVerb(app, "help", "[VERB]", "the verb list, or one verb's help");
  std::vector<std::string> topic;
  help->add_option("VERB", topic, "a verb");
  help->callback([&] { exitCode = Help(app, help, topic); });
  if (argc < 2) {
    PrintVerbs(stderr, app);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(ReachedVerb(app)->help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    PrintVerbs(stdout, app);
    return 0;
  } catch (const CLI::ParseError& error) {
    const CLI::App* verb = ReachedVerb(app);
    std::vector<std::string> left = verb->remaining();
    // The parser asks for a verb before it names the word that is none.
    if (!left.empty() && verb->get_subcommands().empty() && !AllVerbsOf(verb).empty())
      std::fprintf(stderr, "os2ctl: %s: no such verb\n", left.front().c_str());
    else
      std::fprintf(stderr, "os2ctl: %s\n", error.what());
    if (verb == &app)
      PrintVerbs(stderr, app);
    else
      PrintUsage(stderr, verb);
    return 2;
  }
  std::fflush(stdout);
  return exitCode;
}

}  // namespace os2ctl

int main(int argc, char** argv) { return os2ctl::Main(argc, argv); }
