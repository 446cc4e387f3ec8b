// objman: the object manager's work from a command line, without windows.
// OBJECT is an object ID, a path or a handle (0x20001). Texts the object
// manager shows go to stderr; exit 0 done, 1 not done, 2 usage.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "objman_commands.h"

namespace {

// Returned for every command line that does not parse, in place of the parser library's own codes.
constexpr int kUsage = 2;

// One set of variables for all subcommands, which is enough because just one runs. The parser
// keeps references to these fields, so the struct must outlive the parse.
struct Words {
  objman::Target target;
  bool full = false;
  std::string file;
  bool append = false, overwrite = false, yes = false;
  objman::UpdateOptions update;
  std::string title, objectId, styles, settings;
};

// Binds the same target field for each subcommand that takes an OBJECT; tree does without it.
void AddObject(CLI::App* command, Words& words) {
  command->add_option("OBJECT", words.target.object, "object ID, path or handle")->required();
}

// Runs the parsed subcommand and answers the process exit code. The order of the tests does not
// matter, since exactly one subcommand was given; what is left at the end is tree.
int Run(CLI::App& app, Words& words) {
  if (app.got_subcommand("setup")) return objman::SetupCommand(words.target, words.full);
  if (app.got_subcommand("save")) {
    // The two flags exclude each other at parse time, so testing append first hides nothing. With
    // neither, the question about an existing file stays open.
    auto existing = words.append ? objman::ExistingFile::Append
                    : words.overwrite ? objman::ExistingFile::Overwrite : objman::ExistingFile::Ask;
    return objman::SaveCommand(words.target, words.file, existing);
  }
  if (app.got_subcommand("show")) return objman::ShowCommand(words.target.object);
  if (app.got_subcommand("update")) {
    CLI::App* update = app.get_subcommand("update");
    // The count tells an option given as empty from one left out. --styles "" stores an empty
    // list, which clears every listed style, while no --styles keeps the present ones.
    if (update->count("--title")) words.update.title = words.title;
    if (update->count("--id")) words.update.objectId = words.objectId;
    if (update->count("--styles")) words.update.styles = words.styles;
    if (update->count("--settings")) words.update.settings = words.settings;
    return objman::UpdateCommand(words.target.object, words.update);
  }
  if (app.got_subcommand("delete")) return objman::DeleteCommand(words.target.object, words.yes);
  return objman::TreeCommand(words.target.manager);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"objman: the object manager without windows"};
  // Makes a call without a subcommand a parse error, so it ends with the usage code and Run can
  // rely on having one.
  app.require_subcommand(1);
  Words words;

  CLI::App* setup = app.add_subcommand("setup", "print the setup string the object manager builds");
  AddObject(setup, words);
  setup->add_flag("--full", words.full, "with styles and object ID, exporting icon data");
  setup->add_option("--manager", words.target.manager, "the object manager whose icon directory is used");

  CLI::App* save = app.add_subcommand("save", "save the object (a folder with its tree) into an object make file");
  AddObject(save, words);
  save->add_option("FILE", words.file, "the object make file (OS/2 path)")->required();
  auto* append = save->add_flag("--append", words.append, "append to an existing file");
  // Passing both flags is a parse error, so exit code 2 comes before any file is touched.
  save->add_flag("--overwrite", words.overwrite, "overwrite an existing file")->excludes(append);
  save->add_option("--manager", words.target.manager, "the object manager whose directories are used");

  CLI::App* show = app.add_subcommand("show", "print the fields of the object manager dialog");
  AddObject(show, words);

  CLI::App* update = app.add_subcommand("update", "apply changes as the dialog's Update does");
  AddObject(update, words);
  update->add_option("--title", words.title, "new title");
  update->add_option("--id", words.objectId, "object ID for an object without one");
  update->add_option("--styles", words.styles, "the checked styles, as TEMPLATE,NODROP (empty: none)");
  update->add_option("--settings", words.settings, "the Settings text");

  CLI::App* remove = app.add_subcommand("delete", "delete the object and what it holds");
  AddObject(remove, words);
  remove->add_flag("--yes", words.yes, "answer the questions Yes (else they are asked on stdin)");

  CLI::App* tree = app.add_subcommand("tree", "print the selector's tree: titles, two blanks a level");
  // Not required: an empty name makes TreeCommand start at the desktop.
  tree->add_option("MANAGER", words.target.manager, "the object manager (default: the desktop)");

  // The help exceptions derive from ParseError, so they must be caught first; otherwise asking for
  // help would end with the usage code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    // Called for the message it prints; its return value is dropped in favour of kUsage.
    app.exit(error);
    return kUsage;
  }
  return Run(app, words);
}
