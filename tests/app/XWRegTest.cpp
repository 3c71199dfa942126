// The settings store: key path, path setters, reads with defaults, writes, switching on and off.
#include "app/XWReg.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/uHWTController.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

class XWRegTest : public ::testing::Test
{
protected:
    TRegistryDirs Dirs() const
    {
        auto D = TRegistryDirs::Below(Temp.Path());
        D.MachineWritable = true;
        return D;
    }

    // A store set up as the editor sets up its two, switched on.
    std::unique_ptr<TXWReg> EditorStore()
    {
        auto Store = CreateEditorStore(Dirs());
        Store->SetActive(true);
        return Store;
    }

    // Writes straight into the registry, below the editor's key.
    void Put(const std::string &Section, const std::function<void(TRegistry &)> &Write)
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\" + Section, true));
        Write(Reg);
    }

    TTempDir Temp;
};

TEST_F(XWRegTest, KeyPathFollowsThePathSegments)
{
    TXWReg Store("Title", Dirs());
    EXPECT_EQ(Store.KeyPath(), "\\Software\\RE Revazeza\\Title\\");
    EXPECT_EQ(Store.RootKey(), TRootKey::HKeyCurrentUser);

    auto Editor = CreateEditorStore(Dirs());
    EXPECT_EQ(Editor->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    Editor->SetUser("x");
    EXPECT_EQ(Editor->KeyPath(), "\\Software\\Quenby\\Stravio\\x\\");
    Editor->SetPathValue(4, "");
    EXPECT_EQ(Editor->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    Editor->SetPathValue(3, "Apps");
    EXPECT_EQ(Editor->PathValue(3), "Apps");
    EXPECT_EQ(Editor->KeyPath(), "\\Apps\\Quenby\\Stravio\\");

    // Without a title the program's own name stands in.
    TXWReg Untitled(std::string(), Dirs());
    EXPECT_FALSE(Untitled.Application().empty());
}

TEST_F(XWRegTest, EmptyRequiredSegmentIsRefusedAndChangesNothing)
{
    auto Store = CreateEditorStore(Dirs());
    for (int Index : {1, 2, 3})
    {
        try
        {
            Store->SetPathValue(Index, "");
            ADD_FAILURE() << "index " << Index << " accepted an empty value";
        }
        catch (const EXWRegError &E)
        {
            EXPECT_STREQ(E.what(), "This property may not be empty");
        }
        EXPECT_EQ(Store->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    }
}

TEST_F(XWRegTest, AutoUserReplacesTheUserAndLocksIt)
{
    auto Store = CreateEditorStore(Dirs());
    Store->SetUser("me");
    Store->SetAutoUser(true);
    EXPECT_EQ(Store->User(), "Auto");
    EXPECT_EQ(Store->KeyPath(), "\\Software\\Quenby\\Stravio\\Auto\\");
    Store->SetUser("someone");
    EXPECT_EQ(Store->User(), "Auto");
    // Setting the same value again is no change.
    Store->SetAutoUser(true);
    Store->SetAutoUser(false);
    EXPECT_EQ(Store->User(), "Auto");
    Store->SetUser("me");
    EXPECT_EQ(Store->User(), "me");
}

TEST_F(XWRegTest, ReadsGiveTheDefaultUntilAValueOfTheirTypeIsThere)
{
    auto Store = EditorStore();
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
    Store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 250);

    Put("",
        [](TRegistry &Reg)
        {
            Reg.WriteString("Filename", "/a.html");
            Reg.WriteInteger("Favourites", 5);
            Reg.WriteString("AsText", "12");
        });
    EXPECT_EQ(Store->ReadString("", "SaveFilename", "none"), "none");
    EXPECT_EQ(Store->ReadString("", "Filename", "none"), "/a.html");
    EXPECT_EQ(Store->ReadString("", "Favourites", "none"), "none");
    EXPECT_EQ(Store->ReadInteger("", "AsText", -1), -1);
    EXPECT_TRUE(Store->ReadBool("", "Favourites", false));
    EXPECT_FALSE(Store->ReadBool("", "AsText", false));
    EXPECT_EQ(Store->ReadString("NoSuchSection", "Filename", "d"), "d");

    Store->WriteBool("", "Flag", false);
    EXPECT_FALSE(Store->ReadBool("", "Flag", true));
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio", false));
    EXPECT_EQ(Reg.GetDataType("Flag"), TRegDataType::rdInteger);
}

TEST_F(XWRegTest, AStoreThatIsOffReadsDefaultsAndDropsWrites)
{
    auto Store = CreateEditorStore(Dirs());
    Put("Forms", [](TRegistry &Reg) { Reg.WriteInteger("LinkFrameHeight", 90); });
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkFrameHeight", 1), 1);
    Store->WriteInteger("Forms", "Other", 3);
    Store->WriteString("", "Filename", "x");

    Store->SetActive(true);
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkFrameHeight", 1), 90);
    EXPECT_EQ(Store->ReadInteger("Forms", "Other", 1), 1);
    EXPECT_EQ(Store->ReadString("", "Filename", "d"), "d");

    // No nesting: two switchings on and one off leave it off.
    Store->SetActive(true);
    Store->SetActive(false);
    EXPECT_FALSE(Store->Active());
}

TEST_F(XWRegTest, RootKeyTakesEffectAtTheNextSwitchingOn)
{
    auto Store = EditorStore();
    Store->SetRootKey(TRootKey::HKeyCurrentUser);
    Store->WriteString("", "Where", "machine");
    Store->SetActive(false);
    Store->SetActive(true);
    Store->WriteString("", "Where", "user");
    EXPECT_TRUE(fs::exists(Temp.Path() + "/user/HKEY_CURRENT_USER.db"));
    Store->SetRootKey(TRootKey::HKeyLocalMachine);
    Store->SetActive(false);
    Store->SetActive(true);
    EXPECT_EQ(Store->ReadString("", "Where", ""), "machine");
    EXPECT_EQ(RegistryRoot(TRootKey::HKeyDynData), TRegRootKey::HKEY_DYN_DATA);
    EXPECT_EQ(RegistryRoot(TRootKey::HKeyClassesRoot), TRegRootKey::HKEY_CLASSES_ROOT);
}

TEST_F(XWRegTest, DamagedStoreReadsDefaultsAndNeverWritesOverWhatItCouldNotRead)
{
    fs::create_directories(Temp.Path() + "/machine");
    const std::string File = Temp.Path() + "/machine/HKEY_LOCAL_MACHINE.db";
    std::ofstream(File) << "this is no database";
    auto Store = EditorStore();
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
    EXPECT_EQ(Store->ReadString("", "Filename", "d"), "d");
    EXPECT_EQ(Store->TakeReadFailure(), "Registry file " + File + " is damaged");
    EXPECT_EQ(Store->TakeReadFailure(), "");
    // The values it could not read are dropped; any other write meets the damage and raises.
    Store->WriteString("", "FILENAME", "x");
    Store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    EXPECT_THROW(Store->WriteString("", "SaveFilename", "x"), ERegistryException);
    std::ifstream In(File);
    std::string Text;
    std::getline(In, Text);
    EXPECT_EQ(Text, "this is no database");
}

TEST_F(XWRegTest, FailedWriteRaisesTheRegistryError)
{
    // The machine store cannot be written and the user's copy lies below a regular file.
    std::ofstream(Temp.Path() + "/blocker") << "x";
    auto D = Dirs();
    D.MachineWritable = false;
    D.MachineOverlayDir = Temp.Path() + "/blocker/registry";
    auto Store = CreateEditorStore(D);
    Store->SetActive(true);
    EXPECT_THROW(Store->WriteInteger("Forms", "LinkTreeViewWidth", 250), ERegistryException);
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
}

TEST_F(XWRegTest, UnwritableMachineStoreKeepsThisUsersSettingsApart)
{
    Put("Forms", [](TRegistry &Reg) { Reg.WriteInteger("LinkTreeViewWidth", 300); });
    auto D = Dirs();
    D.MachineWritable = false;
    auto Store = CreateEditorStore(D);
    Store->SetActive(true);
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 300);
    Store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    EXPECT_EQ(Store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 250);

    auto Machine = EditorStore();
    EXPECT_EQ(Machine->ReadInteger("Forms", "LinkTreeViewWidth", 200), 300);
}

} // namespace
