// Modules: host shared objects on an emulated drive, loaded by path or
// through the LIBPATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/dos.h"
#include "dos/state.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

using AddFunction = int (*)(int, int);

class ModulesTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    fs::path dir = prefix.DriveDir('C') / "KSY" / "DLL";
    fs::create_directories(dir);
    fs::copy_file(WENDARO_TEST_MODULE, dir / "TESTMOD.DLL");
    SystemState state = CurrentSystemState();
    state.libpath = "C:\\OS2\\DLL;C:\\KSY\\DLL\\;C:\\";
    ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
  }

  static std::string ModuleName(HMODULE module) {
    char name[CCHMAXPATH] = {};
    EXPECT_EQ(DosQueryModuleName(module, sizeof name, name), NO_ERROR);
    return name;
  }
};

TEST_F(ModulesTest, LoadsByPathAndByNameAndCallsTheEntryPoint) {
  char failure[CCHMAXPATH] = {};
  HMODULE byPath = 0, byName = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "c:\\ksy\\dll\\testmod.dll", &byPath), NO_ERROR) << failure;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "TESTMOD", &byName), NO_ERROR) << failure;
  EXPECT_EQ(byName, byPath);  // one module, used twice
  EXPECT_EQ(ModuleName(byPath), "C:\\KSY\\DLL\\TESTMOD.DLL");

  void* address = nullptr;
  ASSERT_EQ(DosQueryProcAddr(byName, 0, "TestModAdd", &address), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<AddFunction>(address)(2, 3), 5);

  ASSERT_EQ(DosFreeModule(byPath), NO_ERROR);
  EXPECT_EQ(DosQueryProcAddr(byName, 0, "TestModAdd", &address), NO_ERROR);  // still one use
  ASSERT_EQ(DosFreeModule(byName), NO_ERROR);
  EXPECT_EQ(DosQueryProcAddr(byName, 0, "TestModAdd", &address), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(byName), ERROR_INVALID_HANDLE);

  HMODULE again = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "TESTMOD.DLL", &again), NO_ERROR) << failure;
  EXPECT_NE(again, byName);  // a freed handle is not handed out again
  EXPECT_EQ(DosFreeModule(again), NO_ERROR);
}

TEST_F(ModulesTest, LoadedModulesAreFoundByNameOrPath) {
  HMODULE found = 0;
  EXPECT_EQ(DosQueryModuleHandle("TESTMOD", &found), ERROR_MOD_NOT_FOUND);
  char failure[CCHMAXPATH] = {};
  HMODULE loaded = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "TESTMOD", &loaded), NO_ERROR) << failure;
  ASSERT_EQ(DosQueryModuleHandle("testmod", &found), NO_ERROR);
  EXPECT_EQ(found, loaded);
  ASSERT_EQ(DosQueryModuleHandle("C:\\KSY\\DLL\\TESTMOD.DLL", &found), NO_ERROR);
  EXPECT_EQ(found, loaded);
  EXPECT_EQ(DosQueryModuleHandle("C:\\OTHER.DLL", &found), ERROR_MOD_NOT_FOUND);
  ASSERT_EQ(DosFreeModule(loaded), NO_ERROR);
  EXPECT_EQ(DosQueryModuleHandle("TESTMOD", &found), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModulesTest, OnlyTheModulesOwnNamesAreProcedures) {
  char failure[CCHMAXPATH] = {};
  HMODULE module = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "TESTMOD", &module), NO_ERROR) << failure;
  void* address = nullptr;
  EXPECT_EQ(DosQueryProcAddr(module, 0, "NoSuchProc", &address), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(DosQueryProcAddr(module, 1, "", &address), ERROR_PROC_NOT_FOUND);  // ordinals
  EXPECT_EQ(DosQueryProcAddr(module, 0, "printf", &address), ERROR_PROC_NOT_FOUND);  // the C library's
  char tiny[8] = {};
  EXPECT_EQ(DosQueryModuleName(module, sizeof tiny, tiny), ERROR_BAD_LENGTH);
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
}

TEST_F(ModulesTest, MissingAndUnloadableModulesFail) {
  prefix.WriteHostFile("drives/C/KSY/DLL/TEXT.DLL", "not a shared object\n");
  char failure[CCHMAXPATH] = {};
  HMODULE module = 0;
  EXPECT_EQ(DosLoadModule(failure, sizeof failure, "NOSUCH", &module), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failure, "NOSUCH");
  EXPECT_EQ(DosLoadModule(failure, sizeof failure, "C:\\KSY\\DLL\\NOSUCH.DLL", &module), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(DosLoadModule(failure, sizeof failure, "TEXT", &module), ERROR_BAD_EXE_FORMAT);
  EXPECT_NE(std::string(failure).find("TEXT.DLL"), std::string::npos) << failure;  // the loader's reason

  char shortBuffer[5] = {};
  EXPECT_EQ(DosLoadModule(shortBuffer, sizeof shortBuffer, "TEXT", &module), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(std::string(shortBuffer).size(), 4u);
}

TEST_F(ModulesTest, ALoadedModuleIsInUseUntilTheLastFree) {
  fs::copy_file(WENDARO_TEST_MODULE, prefix.DriveDir('C') / "NEW.DLL");
  char failure[CCHMAXPATH] = {};
  HMODULE first = 0, second = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "C:\\KSY\\DLL\\TESTMOD.DLL", &first), NO_ERROR) << failure;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "TESTMOD", &second), NO_ERROR) << failure;
  EXPECT_EQ(DosCopy("C:\\NEW.DLL", "C:\\KSY\\DLL\\TESTMOD.DLL", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_EQ(DosOpen("C:\\KSY\\DLL\\TESTMOD.DLL", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
            ERROR_SHARING_VIOLATION);
  // Reading it (a backup, a copy elsewhere) still works.
  EXPECT_EQ(DosCopy("C:\\KSY\\DLL\\TESTMOD.DLL", "C:\\COPY.DLL", 0), NO_ERROR);

  ASSERT_EQ(DosFreeModule(first), NO_ERROR);
  EXPECT_EQ(DosCopy("C:\\NEW.DLL", "C:\\KSY\\DLL\\TESTMOD.DLL", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  ASSERT_EQ(DosFreeModule(second), NO_ERROR);
  EXPECT_EQ(DosCopy("C:\\NEW.DLL", "C:\\KSY\\DLL\\TESTMOD.DLL", DCPY_EXISTING), NO_ERROR);
}

}  // namespace
