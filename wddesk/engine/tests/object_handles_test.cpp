// The engine's reading of the shell's handle table: blocks made byte by
// byte, tables the shell wrote, the desktop of a running or stored
// workplace, and the re-keying of folder entries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/os2err.h"
#include "engine/object_handles.h"
#include "test_running_profiles.h"
#include "wps/handle_table.h"

namespace wddesk {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Builds handle table blocks as raw bytes and checks how they are parsed, joined into a table and
// resolved to paths. Record and its wrappers make the bytes, Parse and Describe turn the result
// into one comparable string. The fixture tests store such blocks in the system profile and a
// handle under a location in the user profile, then ask for the desktop path, which needs both.
// One test compares the reading with a table written by the shell's own code, and the last ones
// move folder entries from old handles to new ones.
std::string Record(const char* tag, USHORT handle, USHORT parent, const std::string& name) {
  std::string out(tag, 4);
  // Writes the low byte first, whatever the byte order of the host.
  auto put16 = [&out](USHORT value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  };
  // The fixed part is 32 bytes: the tag takes 4, three words 6, the filler 20 and the name length
  // 2, at offsets 30 and 31. The name starts at 32, and its closing zero is not counted in the
  // length.
  put16(1);
  put16(handle);
  put16(parent);
  out.append(20, '\x7F');  // not interpreted
  put16(static_cast<USHORT>(name.size()));
  return out + name + '\0';
}
std::string Node(USHORT handle, USHORT parent, const std::string& name) { return Record("NODE", handle, parent, name); }
// A drive record of another shell's making: not of a NODE's shape.
std::string Drive() { return "DRIV"s + std::string("\x01\x00\x00\x00\x13\x00\x00\x00", 8) + "C:\\"s + '\0'; }
// The explicit length is needed because the second byte is zero, where a plain literal would end.
const std::string kHeader("\x10\x00\x2A\x5C", 4);

std::vector<HandleNode> Parse(const std::string& block) {
  std::vector<HandleNode> nodes;
  ParseHandleBlock({reinterpret_cast<const std::byte*>(block.data()), block.size()}, nodes);
  return nodes;
}

// Gives handle/parent/name and a blank for each node, so expected texts end in a blank and no
// nodes give an empty string.
std::string Describe(const std::vector<HandleNode>& nodes) {
  std::string out;
  for (const HandleNode& node : nodes)
    out += std::to_string(node.handle) + "/" + std::to_string(node.parent) + "/" + node.name + " ";
  return out;
}

TEST(HandleBlockTest, ParsesBlocksAsTheShellsWriteThem) {
  struct Case {
    const char* what;
    std::string block;
    std::string nodes;
  };
  const std::string twoNodes = Node(1, 0, "C:") + Node(2, 1, "Desktop");
  // A node named Cut or Abc takes 32 + 3 + 1 = 36 bytes, so cutting it to 35 removes just the
  // closing zero. Such a record must be dropped, while complete ones before it are kept.
  const Case cases[] = {
      {"drive record first", Drive() + twoNodes, "1/0/C: 2/1/Desktop "},
      {"header, then a drive record", kHeader + Drive() + twoNodes, "1/0/C: 2/1/Desktop "},
      {"drive tag in lower case", "driv"s + std::string(12, '\0') + twoNodes, "1/0/C: 2/1/Desktop "},
      {"a drive record between drives", twoNodes + Drive() + Node(3, 0, "D:"), "1/0/C: 2/1/Desktop 3/0/D: "},
      {"a continuation block starts with a node", Node(7, 2, "Sub"), "7/2/Sub "},
      {"drive record without nodes after it", twoNodes + Drive(), "1/0/C: 2/1/Desktop "},
      {"record cut by the end of the block", twoNodes + Node(3, 2, "Cut").substr(0, 35), "1/0/C: 2/1/Desktop "},
      {"record one byte short (no zero byte)", Node(3, 2, "Abc").substr(0, 35), ""},
      {"less than a record header", std::string(31, 'x'), ""},
      {"empty block", "", ""},
      {"only the low byte of the length counts", [] {
         std::string r = Node(4, 1, "OS2");
         // The length field now reads 0x0103, or 259, far past the end of the block. The record is
         // still accepted with the 3 characters that its low byte gives.
         r[31] = '\x01';  // high byte of the length
         return r;
       }(), "4/1/OS2 "},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(Parse(c.block)), c.nodes) << c.what;
}

class ObjectHandlesTest : public os2::test::RunningProfilesTest {
 protected:
  // The size is passed explicitly because blocks contain zero bytes. A failed ASSERT leaves only
  // this helper, not the calling test.
  static void WriteBlock(HINI hini, const char* app, int number, const std::string& bytes) {
    std::string key = "BLOCK" + std::to_string(number);
    ASSERT_TRUE(PrfWriteProfileData(hini, app, key.c_str(), bytes.data(), static_cast<ULONG>(bytes.size())));
  }
  static void SetLocation(HINI hini, const char* id, ULONG handle) {
    ASSERT_TRUE(PrfWriteProfileData(hini, "PM_Workplace:Location", id, &handle, 4));
  }
  static std::string Desktop() {
    // The initial text shows up in the result if a failing query leaves the buffer alone. A
    // returned length excludes the closing zero and size includes it, but when no desktop is found
    // both must be 0.
    char buffer[CCHMAXPATH] = "unchanged";
    ULONG size = sizeof buffer;
    ULONG length = QueryDesktopDirectory(&size, buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    EXPECT_EQ(size, length ? length + 1 : 0);
    return buffer;
  }
  // Returns the stored bytes unchanged, so a value written as a string keeps its closing zero and
  // expected texts need one too. With a null key the query covers the key names of the
  // application.
  static std::string Value(HINI hini, const char* app, const char* key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size)) return "<missing>";
    std::string data(size, '\0');
    PrfQueryProfileData(hini, app, key, data.data(), &size);
    return data;
  }
  void MakeDir(const std::string& relativeToC) { fs::create_directories(prefix.DriveDir('C') / relativeToC); }
};

TEST_F(ObjectHandlesTest, ResolvesTheRunningDesktopFromBlocks) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_Workplace:ActiveHandles", "HandlesAppName",
                                    "PM_Workplace:Handles1"));
  WriteBlock(HINI_SYSTEMPROFILE, "PM_Workplace:Handles1", 1, kHeader + Drive() + Node(1, 0, "C:"));
  WriteBlock(HINI_SYSTEMPROFILE, "PM_Workplace:Handles1", 2, Node(2, 1, "Desktop") + Node(9, 8, "Lost"));
  // BLOCK3 is left out on purpose: reading stops at the first number not found, so this node must
  // never appear.
  WriteBlock(HINI_SYSTEMPROFILE, "PM_Workplace:Handles1", 4, Node(3, 1, "Beyond a gap"));
  EXPECT_EQ(Desktop(), "");  // no <WP_DESKTOP> yet

  // The low 16 bits select the node, here 2, whose parent 1 supplies the drive.
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", 0x30002);
  EXPECT_EQ(Desktop(), "C:\\Desktop");
  EXPECT_EQ(Describe(ReadHandleTable(HINI_SYSTEMPROFILE)), "1/0/C: 2/1/Desktop 9/8/Lost ");

  // A path whose parent can't be found starts at the last node reached instead of failing.
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", 0x30009);  // parent 8 is nowhere
  EXPECT_EQ(Desktop(), "Lost");
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", 0x30003);  // after the missing BLOCK3
  EXPECT_EQ(Desktop(), "");

  // Five bytes hold four characters and the zero. The path is cut to fit, yet the full length 10
  // and the needed size 11 are still reported, so a caller can tell and ask again.
  char small[5];
  ULONG size = sizeof small;
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", 0x30002);
  EXPECT_EQ(QueryDesktopDirectory(&size, small), 10u);
  EXPECT_STREQ(small, "C:\\D");
  EXPECT_EQ(size, 11u);
  // A null buffer with size 0 only asks for the length.
  size = 0;
  EXPECT_EQ(QueryDesktopDirectory(&size, nullptr), 10u);
  EXPECT_EQ(size, 11u);
}

TEST_F(ObjectHandlesTest, WithoutAnActiveNameTheOldTableIsRead) {
  WriteBlock(HINI_SYSTEMPROFILE, "PM_Workplace:Handles", 1, kHeader + Drive() + Node(1, 0, "C:") + Node(2, 1, "Old"));
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", 0x30002);
  EXPECT_EQ(Desktop(), "C:\\Old");
}

TEST_F(ObjectHandlesTest, LoopsInTheTableEnd) {
  // Nodes 2 and 3 are each other's parent and node 4 is its own. The bound of 40 fixes no exact
  // path, only that the climb ends before names pile up.
  WriteBlock(HINI_SYSTEMPROFILE, "PM_Workplace:Handles", 1, Drive() + Node(2, 3, "A") + Node(3, 2, "B") + Node(4, 4, "Self"));
  for (ULONG handle : {0x30002u, 0x30004u}) {
    SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", handle);
    EXPECT_LT(Desktop().size(), 40u);
  }
}

TEST_F(ObjectHandlesTest, ReadsWhatTheShellWrote) {
  MakeDir("Desktop/Programs");
  USHORT desktop = 0;
  // The path is asked for in capitals, but the table must hold the name as the folder was made.
  ASSERT_EQ(os2::wps::QueryPathHandle("C:\\DESKTOP", desktop), NO_ERROR);
  SetLocation(HINI_USERPROFILE, "<WP_DESKTOP>", os2::wps::FileSystemObjectHandle(desktop));
  EXPECT_EQ(Desktop(), "C:\\Desktop");

  // Thousands of records, nested, so the table spans several blocks and
  // drive groups.
  prefix.AddDrive('D');
  std::vector<std::string> paths;
  for (int i = 0; i < 3000; ++i) {
    std::string relative = "Tree" + std::to_string(i % 7) + "/Folder with a longer name " + std::to_string(i);
    // Every third folder goes to D:, so records of both drives are mixed. For example, i = 4 gives
    // C:\Tree4\Folder with a longer name 4.
    char drive = i % 3 ? 'C' : 'D';
    fs::create_directories(prefix.DriveDir(drive) / relative);
    std::string path = std::string(1, drive) + ":\\" + relative;
    // The host needs the forward slash to make the folders, the shell a backslash; there is only
    // one to replace.
    path[path.find('/')] = '\\';
    paths.push_back(path);
  }
  std::vector<USHORT> handles;
  ASSERT_EQ(os2::wps::QueryPathHandles(paths, handles), NO_ERROR);
  ULONG size = 0;
  // Proves that the table really reached a third block, without which the comparison below would
  // not cover joining blocks.
  ASSERT_TRUE(PrfQueryProfileSize(HINI_SYSTEMPROFILE, "PM_Workplace:Handles0", "BLOCK3", &size));

  std::vector<os2::wps::HandleEntry> written;
  ASSERT_EQ(os2::wps::ListHandles(written), NO_ERROR);
  std::vector<HandleNode> read = ReadHandleTable(HINI_SYSTEMPROFILE);
  // Equal sizes are required first because the loop indexes both lists with one counter.
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(read[i].handle, written[i].handle) << i;
    ASSERT_EQ(read[i].parent, written[i].parent) << i;
    ASSERT_EQ(read[i].name, written[i].name) << i;
  }
  for (std::size_t i = 0; i < paths.size(); i += 97) EXPECT_EQ(ResolveHandlePath(read, handles[i]), paths[i]);
  EXPECT_EQ(Desktop(), "C:\\Desktop");
}

TEST_F(ObjectHandlesTest, StoredWorkplacesAreReadFromTheirFiles) {
  MakeDir("WP1");
  {
    HINI system = PrfOpenProfile(0, "C:\\WP1\\OS2SYS.INI");
    WriteBlock(system, "PM_Workplace:Handles", 1, kHeader + Drive() + Node(1, 0, "C:") + Node(5, 1, "Desktop1"));
    HINI user = PrfOpenProfile(0, "C:\\WP1\\OS2.INI");
    SetLocation(user, "<WP_DESKTOP>", 0x30005);
    // Both profiles are closed before the query, which is given their file names and not these
    // handles.
    PrfCloseProfile(system);
    PrfCloseProfile(user);
  }
  char buffer[CCHMAXPATH] = "";
  ULONG size = sizeof buffer;
  EXPECT_EQ(QueryWorkplaceDesktop("C:\\WP1\\OS2.INI", "C:\\WP1\\OS2SYS.INI", &size, buffer), 11u);
  EXPECT_STREQ(buffer, "C:\\Desktop1");
  ASSERT_EQ(DosDelete("C:\\WP1\\OS2.INI"), NO_ERROR);

  size = sizeof buffer;
  // The buffer still holds the earlier answer, so the failing query has to empty it.
  EXPECT_EQ(QueryWorkplaceDesktop("C:\\WP1\\OS2.INI", "C:\\WP1\\OS2SYS.INI", &size, buffer), 0u);
  EXPECT_STREQ(buffer, "");
  // Opening a profile that does not exist creates it, as the setup above relies on, so the query
  // must look for the file first.
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "WP1/OS2.INI"));  // not created by asking
  EXPECT_EQ(QueryWorkplaceDesktop("C:\\WP2\\OS2.INI", "C:\\WP1\\OS2SYS.INI", &size, buffer), 0u);
}

TEST_F(ObjectHandlesTest, RemapMovesFolderEntriesToTheNewHandles) {
  HINI user = HINI_USERPROFILE;
  const char* content = "PM_Abstract:FldrContent";
  const char* positions = "PM_Workplace:FolderPos";
  // Old desktop 0x30002 (196610) and a folder below it 0x30003 (196611).
  ASSERT_TRUE(PrfWriteProfileString(user, content, "2", "desktop content"));
  ASSERT_TRUE(PrfWriteProfileString(user, content, "3", "folder content"));
  // Content keys are the low 16 bits of the handle in hexadecimal, so A belongs to 0x3000A, which
  // is not in the list.
  ASSERT_TRUE(PrfWriteProfileString(user, content, "A", "untouched content"));
  SetLocation(user, "<WP_DESKTOP>", 0x30002);
  SetLocation(user, "<WP_OTHER>", 0x30003);
  SetLocation(user, "<WP_KEEP>", 0x3000A);
  // Position keys start with the whole handle in decimal. Each value repeats its key, which later
  // shows where a moved entry came from. 1966100 begins with the digits of 196610 but is another
  // handle.
  for (const char* key : {"196610@10", "196610@2000", "196611@10", "1966100@10", "12@1"})
    ASSERT_TRUE(PrfWriteProfileString(user, positions, key, key));

  // The desktop moves onto the folder's old handle, the folder onto a new one
  // that the shell gives when asked.
  std::vector<FolderHandleRemap> list(3);
  // The moves form a chain, 2 to 3 and 3 to 4. All old entries must be read before new ones are
  // written, or the desktop's content would overwrite the folder's before that is moved.
  list[0] = {0x30002, 0x30003, "C:\\WP2\\Desktop", std::nullopt};
  // A new handle of 0 means that the callback is asked by path, and its answer is stored back in
  // the list.
  list[1] = {0x30003, 0, "C:\\WP2\\Desktop\\Folder", std::nullopt};
  list[2] = {0x30007, 0, "C:\\WP2\\Desktop\\Gone", std::nullopt};  // the shell has none
  std::map<std::string, ULONG> shell{{"C:\\WP2\\Desktop\\Folder", 0x30004}};
  RemapFolderHandles(user, list, [&shell](PCSZ path) { return shell.count(path) ? shell[path] : 0u; });

  EXPECT_EQ(list[1].newHandle, 0x30004u);
  EXPECT_EQ(list[2].newHandle, 0u);
  EXPECT_EQ(Value(user, content, "2"), "<missing>");
  // The desktop's content replaces the folder's under key 3 and is not itself carried on to 4:
  // each entry moves once.
  EXPECT_EQ(Value(user, content, "3"), "desktop content\0"s);
  EXPECT_EQ(Value(user, content, "4"), "folder content\0"s);
  EXPECT_EQ(Value(user, content, "A"), "untouched content\0"s);
  // Locations keep their key and change their value, here to 0x30003 with the low byte first.
  EXPECT_EQ(Value(user, "PM_Workplace:Location", "<WP_DESKTOP>"), std::string("\x03\x00\x03\x00", 4));
  EXPECT_EQ(Value(user, "PM_Workplace:Location", "<WP_OTHER>"), std::string("\x04\x00\x03\x00", 4));
  EXPECT_EQ(Value(user, "PM_Workplace:Location", "<WP_KEEP>"), std::string("\x0A\x00\x03\x00", 4));
  // Both suffixes move with the handle; longer numbers and others stay.
  EXPECT_EQ(Value(user, positions, "196611@10"), "196610@10\0"s);
  EXPECT_EQ(Value(user, positions, "196611@2000"), "196610@2000\0"s);
  EXPECT_EQ(Value(user, positions, "196612@10"), "196611@10\0"s);
  EXPECT_EQ(Value(user, positions, "196610@10"), "<missing>");
  EXPECT_EQ(Value(user, positions, "1966100@10"), "1966100@10\0"s);
  EXPECT_EQ(Value(user, positions, "12@1"), "12@1\0"s);
}

TEST_F(ObjectHandlesTest, RemapWithoutEntriesChangesNothing) {
  std::vector<FolderHandleRemap> list{{0x30002, 0x30009, "C:\\X", std::nullopt}};
  // The new handle is already given, so no callback is needed and null is passed.
  RemapFolderHandles(HINI_USERPROFILE, list, nullptr);
  EXPECT_EQ(Value(HINI_USERPROFILE, "PM_Workplace:Location", nullptr), "<missing>");
  EXPECT_EQ(Value(HINI_USERPROFILE, "PM_Workplace:FolderPos", nullptr), "<missing>");
  // With no entry under the old handle the optional stays unset, which differs from an empty
  // content.
  EXPECT_FALSE(list[0].content);
}

}  // namespace
}  // namespace wddesk
