/*
 * Reads a live object's settings back into the text that could set them again. BuildSetup runs the
 * steps in a fixed order: icon, program or folder details, views, help and, in full mode, styles
 * and object ID. Each step appends lines to one SetupText, which enforces the size limits. The
 * public queries then hand the text out through CopyOut, called once for the size and once for the
 * copy. Full mode is not a pure read: it can write an icon file and give the object an ID.
 */
#include "setup_builder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "dos/dos.h"
#include "manager_calls.h"
#include "os2_file.h"
#include "wps/setup_string.h"
#include "wps/wpfolder.h"
#include "wps/winobject_api.h"

namespace wdobjcls {

// Looks the class up by name, with version 0, 0 asking for no version check. A name the class
// manager cannot find answers false, as does a call made before the class manager exists.
bool IsOfClass(WPObject* object, const char* className) {
  if (!object || !SOMClassMgrObject) return false;
  SOMClass* shellClass = SOMClassMgrObject->somFindClass(className, 0, 0);
  return shellClass && object->somIsA(shellClass);
}

std::string FullPath(WPFileSystem* object) {
  if (!object) return {};
  ULONG size = 0;
  // The first call has no buffer and only sets the size; TRUE asks for the full path rather than
  // the bare name.
  object->wpQueryRealName(nullptr, &size, TRUE);
  if (size == 0) return {};
  std::string path(size + 2, '\0');
  ULONG room = static_cast<ULONG>(path.size());
  if (!object->wpQueryRealName(path.data(), &room, TRUE)) return {};
  // The buffer has spare room, so the string is cut at the NUL; otherwise the padding would count
  // as part of the path.
  path.resize(std::strlen(path.c_str()));
  return path;
}

// A null folder gives an empty path, so the check also keeps wpPopulate from being called through
// a null pointer.
bool PopulateWithAll(WPFolder* folder) {
  std::string path = FullPath(folder);
  return !path.empty() && folder->wpPopulate(0, path.c_str(), FALSE);
}

namespace {

// The string being built: settings that fit are appended whole.
class SetupText {
 public:
  void Add(const std::string& line) {
    if (line.empty() || line.size() >= kLineSize) return;
    // With 8000 characters held, a line of 191 still fits (8191) and one of 192 is dropped. A
    // shorter line added later can still go in.
    if (text_.size() + line.size() >= kSetupSize) return;
    text_ += line;
  }
  void AddValue(const char* key, const std::string& value) { Add(std::string(key) + "=" + value + ";\n"); }
  void AddPair(const char* key, const char* first, const char* second) {
    Add(std::string(key) + "=" + first + "," + second + ";\n");
  }
  void AddNumber(const char* key, ULONG number) { AddValue(key, std::to_string(number)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The two-call convention of the builders: the size to allocate, or the
// copy with a NUL in the buffer's last byte.
ULONG CopyOut(const std::string& text, ULONG size, PSZ buffer, ULONG answerWithBuffer) {
  // The size answer leaves 4 bytes beyond the text, enough for its NUL.
  if (size == 0 || !buffer) return static_cast<ULONG>(text.size()) + 4;
  // For "ABCDE" and a size of 4, four characters are copied and the last is overwritten, leaving
  // "ABC". With a size of 10 the text's own NUL is copied too, and it ends the string.
  std::size_t copied = std::min<std::size_t>(text.size() + 1, size);
  std::memcpy(buffer, text.c_str(), copied);
  buffer[size - 1] = '\0';
  return answerWithBuffer;
}

// --- Icon --------------------------------------------------------------------------

std::string IconFileName(WPObject* object, WPObject* manager) {
  std::string directory = ManagerIconPath(manager, kLineSize);
  // A root directory already ends in a backslash: "C:\" becomes "C:", so that the join below does
  // not double it.
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  char name[16];
  // The handle in eight hexadecimal digits makes an 8.3 file name, so FAT drives can hold it. The
  // name depends on the object alone, so exporting again replaces the same file.
  std::snprintf(name, sizeof name, "%08X.ICO", static_cast<unsigned>(object->wpQueryHandle()));
  return directory + "\\" + name;
}

// Writes the icon data; the file name when all of it was written.
std::string ExportIconData(WPObject* object, WPObject* manager, const ICONINFO& info) {
  std::string fileName = IconFileName(object, manager);
  Os2File file;
  if (file.Open(fileName, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE) != NO_ERROR)
    return {};
  // A failed write answers an empty name, so no setting points to an incomplete icon file.
  if (file.Write(info.pIconData, info.cbIconData) != NO_ERROR) return {};
  return fileName;
}

std::string IconResourceLine(const ICONINFO& info) {
  if (info.hmod == 0) return {};  // the shell's own classes: no module to name
  char head[64];
  std::snprintf(head, sizeof head, "%s=%d,", "ICONRESOURCE", static_cast<int>(info.resid));
  // Leaves room for the head and the closing ";\n". "ICONRESOURCE=300," takes 17 characters, so
  // room is 493: a name of 492 and its NUL. The line is then at most 17 + 492 + 2 = 511, just what
  // SetupText accepts.
  std::size_t room = kLineSize - std::strlen(head) - 2;
  std::string module(room, '\0');
  if (DosQueryModuleName(info.hmod, static_cast<ULONG>(room), module.data()) != NO_ERROR) return {};
  module.resize(std::strlen(module.c_str()));
  if (module.empty()) return {};
  return head + module + ";\n";
}

std::string IconLine(WPObject* object, WPObject* manager, BOOL full) {
  // Called without a block, the query answers the bytes needed; anything smaller than ICONINFO
  // cannot hold the header read below.
  ULONG size = object->wpQueryIconData(nullptr);
  if (size < sizeof(ICONINFO)) return {};
  std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[size]());
  if (!block) return {};
  auto* info = reinterpret_cast<PICONINFO>(block.get());
  // cb tells the second call how large the block is, so it must be set first. The block has to
  // outlive every use of info.
  info->cb = size;
  if (object->wpQueryIconData(info) == 0) return {};
  switch (info->fFormat) {
    case ICON_FILE:
      if (!info->pszFileName) return {};
      return std::string("ICONFILE=") + info->pszFileName + ";\n";
    case ICON_RESOURCE:
      return IconResourceLine(*info);
    case ICON_DATA: {
      // Raw icon bits cannot stand in a setup string, so full mode writes them to a file and names
      // that. The manager is needed because the file goes to its icon directory.
      if (!full || !manager || !info->pIconData) return {};
      std::string fileName = ExportIconData(object, manager, *info);
      return fileName.empty() ? std::string() : "ICONFILE=" + fileName + ";\n";
    }
    default:
      return {};
  }
}

// --- Program ------------------------------------------------------------------------

using QueryProgDetails = BOOL (*)(WPObject*, PPROGDETAILS, ULONG*);
using QueryText = PSZ (*)(WPObject*);

// An empty value is left out, since "KEY=;" would itself be a setting.
void AddIfPresent(SetupText& setup, const char* key, PCSZ value) {
  if (value && *value) setup.AddValue(key, value);
}

void AddProgramSettings(SetupText& setup, WPObject* object) {
  // The method is looked up by name because WPObject does not declare it; an object without it
  // adds no program settings.
  auto queryDetails = somResolveTyped<QueryProgDetails>(object, "wpQueryProgDetails");
  if (!queryDetails) return;
  ULONG size = 0;
  // The same two calls as for the icon: size first, then a zeroed block of that size. The strings
  // added below are read while the block is alive.
  if (!queryDetails(object, nullptr, &size) || size < sizeof(PROGDETAILS)) return;
  std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[size]());
  if (!block) return;
  auto* details = reinterpret_cast<PPROGDETAILS>(block.get());
  details->Length = sizeof(PROGDETAILS);
  if (!queryDetails(object, details, &size)) return;
  AddIfPresent(setup, "EXENAME", details->pszExecutable);
  AddIfPresent(setup, "PARAMETERS", details->pszParameters);
  AddIfPresent(setup, "STARTUPDIR", details->pszStartupDir);
  AddIfPresent(setup, "ICONFILE", details->pszIcon);
  setup.AddValue("PROGTYPE", os2::wps::ProgTypeWord(details->progt.progc));
  if (auto filter = somResolveTyped<QueryText>(object, "wpQueryAssociationFilter"))
    AddIfPresent(setup, "ASSOCFILTER", filter(object));
  if (auto type = somResolveTyped<QueryText>(object, "wpQueryAssociationType"))
    AddIfPresent(setup, "ASSOCTYPE", type(object));
  // The environment is a run of NUL-ended strings closed by an empty one: "A=1", "B=2", "" gives
  // "SET A=1;" and "SET B=2;".
  for (PCSZ variable = details->pszEnvironment; variable && *variable; variable += std::strlen(variable) + 1)
    setup.Add(std::string("SET ") + variable + ";\n");
}

// --- Folder -------------------------------------------------------------------------

struct ViewWords {
  // The two words of a view setting, joined by a comma in AddPair.
  const char* first;
  const char* second;
};

// ICONVIEW: the first matching row; none when no layout bit is set.
std::optional<ViewWords> IconViewWords(ULONG attributes) {
  bool mini = attributes & CV_MINI, flowed = attributes & CV_FLOW, text = attributes & CV_TEXT;
  // CV_ICON is tested first and wins over the name and text bits: CV_ICON with CV_MINI gives
  // "NONGRID,MINI".
  if (attributes & CV_ICON) return ViewWords{"NONGRID", mini ? "MINI" : "NORMAL"};
  if (attributes & CV_NAME) {
    if (text) return ViewWords{"FLOWED", "MINI"};
    if (flowed) return ViewWords{"FLOWED", "NORMAL"};
    return ViewWords{"NONFLOWED", mini ? "MINI" : "NORMAL"};
  }
  if (text) return ViewWords{flowed ? "FLOWED" : "NONFLOWED", "INVISIBLE"};
  return std::nullopt;
}

std::optional<ViewWords> TreeViewWords(ULONG attributes) {
  // Without CV_TREE the other bits do not describe a tree, so no TREEVIEW is written. CV_TREE,
  // CV_ICON and CA_TREELINE together give "NORMAL,LINES"; CV_TREE and CV_TEXT alone give
  // "INVISIBLE,NOLINES".
  if (!(attributes & CV_TREE)) return std::nullopt;
  bool lines = attributes & CA_TREELINE;
  if (attributes & (CV_NAME | CV_ICON)) {
    if (attributes & CV_TEXT) return ViewWords{"MINI", "LINES"};
    if (lines) return ViewWords{"NORMAL", "LINES"};
    return ViewWords{attributes & CV_MINI ? "MINI" : "NORMAL", "NOLINES"};
  }
  if (attributes & CV_TEXT) return ViewWords{"INVISIBLE", lines ? "LINES" : "NOLINES"};
  return std::nullopt;
}

void AddFolderSettings(SetupText& setup, WPFolder* folder) {
  const struct {
    const char* key;
    ULONG view;
  } fonts[] = {{"ICONFONT", OPEN_CONTENTS}, {"TREEFONT", OPEN_TREE}, {"DETAILSFONT", OPEN_DETAILS}};
  // Fonts and attributes are kept per view, so each setting asks about its own view. A view that
  // answers no font adds no line.
  for (const auto& font : fonts)
    if (PSZ name = folder->wpQueryFldrFont(font.view)) setup.AddValue(font.key, name);
  if (folder->wpQueryFldrFlags() & FOI_WORKAREA) setup.AddValue("WORKAREA", "YES");
  if (auto words = IconViewWords(folder->wpQueryFldrAttr(OPEN_CONTENTS)))
    setup.AddPair("ICONVIEW", words->first, words->second);
  if (auto words = TreeViewWords(folder->wpQueryFldrAttr(OPEN_TREE)))
    setup.AddPair("TREEVIEW", words->first, words->second);
  setup.AddValue("DETAILSVIEW", folder->wpQueryFldrAttr(OPEN_DETAILS) & CV_MINI ? "MINI" : "NORMAL");
}

// --- Every object ----------------------------------------------------------------------

void AddViewSettings(SetupText& setup, WPObject* object) {
  ULONG ccView = object->wpQueryConcurrentView();
  // A value that is neither on nor off is written as DEFAULT, so CCVIEW is offered for every
  // object. The two switches below write nothing for values they do not name.
  setup.AddValue("CCVIEW", ccView == CCVIEW_ON ? "YES" : ccView == CCVIEW_OFF ? "NO" : "DEFAULT");
  switch (object->wpQueryMinWindow()) {
    case MINWIN_HIDDEN: setup.AddValue("MINWIN", "HIDE"); break;
    case MINWIN_VIEWER: setup.AddValue("MINWIN", "VIEWER"); break;
    case MINWIN_DESKTOP: setup.AddValue("MINWIN", "DESKTOP"); break;
    default: break;
  }
  switch (object->wpQueryButtonAppearance()) {
    case BUTTON_HIDE: setup.AddValue("HIDEBUTTON", "YES"); break;
    case BUTTON_MINIMIZE: setup.AddValue("HIDEBUTTON", "NO"); break;
    default: break;
  }
}

void AddHelpSettings(SetupText& setup, WPObject* object) {
  ULONG panel = 0;
  char library[kLineSize] = "";
  // Library and panel are added separately: either can appear without the other, and panel 0
  // counts as none.
  if (!object->wpQueryDefaultHelp(&panel, library)) return;
  if (library[0]) setup.AddValue("HELPLIBRARY", library);
  if (panel != 0) setup.AddNumber("HELPPANEL", panel);
}

void AddStyleSettings(SetupText& setup, WPObject* object) {
  const struct {
    const char* key;
    ULONG bits;
  } styles[] = {
      {"TEMPLATE", OBJSTYLE_TEMPLATE}, {"NODRAG", OBJSTYLE_NODRAG},         {"NODROP", OBJSTYLE_NODROP | OBJSTYLE_NODROPON},
      {"NOMOVE", OBJSTYLE_NOMOVE},     {"NOCOPY", OBJSTYLE_NOCOPY},         {"NORENAME", OBJSTYLE_NORENAME},
      {"NODELETE", OBJSTYLE_NODELETE}, {"NOSHADOW", OBJSTYLE_NOLINK},       {"NOPRINT", OBJSTYLE_NOPRINT},
      {"NOTVISIBLE", OBJSTYLE_NOTVISIBLE}, {"NOSETTINGS", OBJSTYLE_NOSETTINGS},
  };
  ULONG style = object->wpQueryStyle();
  // One matching bit is enough, so NODROP is written for OBJSTYLE_NODROP, OBJSTYLE_NODROPON or
  // both. Only set styles are written; a cleared one leaves no "NO" line.
  for (const auto& entry : styles)
    if (style & entry.bits) setup.AddValue(entry.key, "YES");
}

void AddObjectId(SetupText& setup, WPObject* object) {
  if (PSZ id = object->wpQueryObjectID(); id && *id) {
    setup.AddValue("OBJECTID", id);
    return;
  }
  std::string id = GenerateObjectId(object);
  // The new ID is set on the object before it is written. If the object refuses it, the line is
  // left out, since the string would otherwise name an ID that nothing has.
  if (id.empty() || !object->wpSetObjectID(id.c_str())) return;
  setup.AddValue("OBJECTID", id);
}

std::string BuildSetup(WPObject* object, WPObject* manager, BOOL full) {
  SetupText setup;
  if (!IsOfClass(object, "WPShadow")) {
    char line[kLineSize] = "";
    // An empty icon line answers 0 and is skipped. The buffer is kLineSize long, which holds the
    // longest line QueryIconSetup lets through.
    if (QueryIconSetup(object, manager, sizeof line, line, full) > 0) setup.Add(line);
  }
  if (IsOfClass(object, "WPProgram")) {
    AddProgramSettings(setup, object);
  } else if (IsOfClass(object, "WPFolder")) {
    if (auto* folder = dynamic_cast<WPFolder*>(object)) AddFolderSettings(setup, folder);
  }
  AddViewSettings(setup, object);
  AddHelpSettings(setup, object);
  if (full) {
    AddStyleSettings(setup, object);
    AddObjectId(setup, object);
  }
  return setup.Text();
}

}  // namespace

ULONG QueryObjectSetup(WPObject* object, WPObject* manager, ULONG size, PSZ buffer, BOOL full) {
  if (!object) return 0;
  // The text is rebuilt on every call, the size call included, so in full mode both calls can
  // export the icon. The answer is the full length even when the copy was cut, so a caller can
  // compare it with its size.
  std::string text = BuildSetup(object, manager, full);
  return CopyOut(text, size, buffer, static_cast<ULONG>(text.size()));
}

ULONG QueryIconSetup(WPObject* object, WPObject* manager, ULONG size, PSZ buffer, BOOL full) {
  if (!object) return 0;
  std::string line = IconLine(object, manager, full);
  // A line too long for a setting is emptied here, before either answer, so the size call and the
  // copy agree.
  if (line.size() >= kLineSize) line.clear();
  // Counts what really fits: a line of 20 characters in a buffer of 16 answers 15. Size 0 is
  // handled apart because size - 1 would wrap round.
  ULONG copied = static_cast<ULONG>(size == 0 ? 0 : std::min<std::size_t>(line.size(), size - 1));
  return CopyOut(line, size, buffer, copied);
}

std::string ObjectSetupText(WPObject* object, WPObject* manager, BOOL full) {
  // A null object answers 0. For others the size includes the 4 spare bytes, which the resize
  // below cuts off. An ID made by the first call is found again by the second, so both describe
  // the same one.
  ULONG size = QueryObjectSetup(object, manager, 0, nullptr, full);
  if (size == 0) return {};
  std::string text(size, '\0');
  QueryObjectSetup(object, manager, size, text.data(), full);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string GenerateObjectId(WPObject* object) {
  if (!object) return {};
  const char* className = object->somGetClassName();
  for (ULONG counter = 0;; ++counter) {
    ULONG milliseconds = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &milliseconds, sizeof milliseconds);
    char id[CCHMAXPATH];
    std::snprintf(id, sizeof id, "<%s%lX%lX>", className, static_cast<unsigned long>(milliseconds),
                  static_cast<unsigned long>(counter));
    // An ID is free when no object answers to it. Class WPFolder at 255 milliseconds gives
    // "<WPFolderFF0>" first; if that is taken, the counter changes the next try even within the
    // same millisecond.
    if (WinQueryObject(id) == 0) return id;
    // Stops at the last counter value, before it wraps to 0 and the loop runs without end.
    if (counter == 0xFFFFFFFF) return {};
  }
}

std::string QueryObjectIdOrPath(WPObject* object) {
  if (!object) return {};
  if (PSZ id = object->wpQueryObjectID(); id && *id) return id;
  // An object that is not a folder and has no ID answers empty, even if it is a file with a path.
  if (!IsOfClass(object, "WPFolder")) return {};
  return FullPath(dynamic_cast<WPFileSystem*>(object));
}

std::string QueryObjectLocation(WPObject* object) {
  if (!object) return {};
  WPFolder* container = object->wpQueryContainer();
  if (!container) return {};
  std::string location = QueryObjectIdOrPath(container);
  // wpQueryContainer answers a locked folder, so the lock is released once its name has been read.
  container->wpUnlockObject();
  return location;
}

}  // namespace wdobjcls
