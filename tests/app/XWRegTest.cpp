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

// Each test gets a fresh fixture, and with it its own temporary directory holding the registry
// files, so no test sees another's values. Stores and plain TRegistry objects made from Dirs()
// work on the same files, which lets a test write past the store and read through it, or the other
// way round.
class XWRegTest : public ::testing::Test
{
protected:
    TRegistryDirs Dirs() const
    {
        auto d = TRegistryDirs::Below(Temp.Path());
        // With the machine store writable, the editor's values land in it directly. Tests about
        // the per-user copy clear this flag in their own TRegistryDirs.
        d.MachineWritable = true;
        return d;
    }

    // A store set up as the editor sets up its two, switched on.
    std::unique_ptr<TXWReg> EditorStore()
    {
        auto store = CreateEditorStore(Dirs());
        store->SetActive(true);
        return store;
    }

    // Writes straight into the registry, below the editor's key.
    void Put(const std::string &Section, const std::function<void(TRegistry &)> &Write)
    {
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        // An empty Section leaves the path at the editor's own key. A failed open returns from Put
        // alone, so Write is skipped but the calling test runs on.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\" + Section, true));
        Write(reg);
    }

    TTempDir Temp;
};

TEST_F(XWRegTest, KeyPathFollowsThePathSegments)
{
    TXWReg store("Title", Dirs());
    EXPECT_EQ(store.KeyPath(), "\\Software\\RE Revazeza\\Title\\");
    EXPECT_EQ(store.RootKey(), TRootKey::HKeyCurrentUser);

    auto editor = CreateEditorStore(Dirs());
    EXPECT_EQ(editor->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    editor->SetUser("x");
    EXPECT_EQ(editor->KeyPath(), "\\Software\\Quenby\\Stravio\\x\\");
    // Index 4 is the same segment SetUser fills. It is the one that may be empty, and it then
    // vanishes together with its backslash.
    editor->SetPathValue(4, "");
    EXPECT_EQ(editor->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    // The index is not the position in the path: 3 is the leading segment, here "Software" until
    // now.
    editor->SetPathValue(3, "Apps");
    EXPECT_EQ(editor->PathValue(3), "Apps");
    EXPECT_EQ(editor->KeyPath(), "\\Apps\\Quenby\\Stravio\\");

    // Without a title the program's own name stands in.
    TXWReg untitled(std::string(), Dirs());
    EXPECT_FALSE(untitled.Application().empty());
}

TEST_F(XWRegTest, EmptyRequiredSegmentIsRefusedAndChangesNothing)
{
    auto store = CreateEditorStore(Dirs());
    for (int index : {1, 2, 3})
    {
        try
        {
            store->SetPathValue(index, "");
            ADD_FAILURE() << "index " << index << " accepted an empty value";
        }
        catch (const EXWRegError &e)
        {
            EXPECT_STREQ(e.what(), "This property may not be empty");
        }
        // Checked after each refusal, so a path changed halfway shows up at the index that caused
        // it.
        EXPECT_EQ(store->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    }
}

TEST_F(XWRegTest, AutoUserReplacesTheUserAndLocksIt)
{
    auto store = CreateEditorStore(Dirs());
    store->SetUser("me");
    store->SetAutoUser(true);
    EXPECT_EQ(store->User(), "Auto");
    EXPECT_EQ(store->KeyPath(), "\\Software\\Quenby\\Stravio\\Auto\\");
    // The locked user makes this call do nothing, without an exception.
    store->SetUser("someone");
    EXPECT_EQ(store->User(), "Auto");
    // Setting the same value again is no change.
    store->SetAutoUser(true);
    store->SetAutoUser(false);
    // Switching off unlocks the user but does not bring back "me"; "Auto" stays until the next
    // SetUser.
    EXPECT_EQ(store->User(), "Auto");
    store->SetUser("me");
    EXPECT_EQ(store->User(), "me");
}

TEST_F(XWRegTest, ReadsGiveTheDefaultUntilAValueOfTheirTypeIsThere)
{
    auto store = EditorStore();
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
    store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 250);

    // Written past the store, so that the stored types are known: two strings, one of them all
    // digits, and an integer.
    Put("",
        [](TRegistry &Reg)
        {
            Reg.WriteString("Filename", "/a.html");
            Reg.WriteInteger("Favourites", 5);
            Reg.WriteString("AsText", "12");
        });
    EXPECT_EQ(store->ReadString("", "SaveFilename", "none"), "none");
    EXPECT_EQ(store->ReadString("", "Filename", "none"), "/a.html");
    // No conversion between types: the integer 5 is not read as "5", nor, below, the string "12"
    // as 12.
    EXPECT_EQ(store->ReadString("", "Favourites", "none"), "none");
    EXPECT_EQ(store->ReadInteger("", "AsText", -1), -1);
    // A boolean is read from an integer, and 5 counts as true like other non-zero values would in
    // C++.
    EXPECT_TRUE(store->ReadBool("", "Favourites", false));
    EXPECT_FALSE(store->ReadBool("", "AsText", false));
    EXPECT_EQ(store->ReadString("NoSuchSection", "Filename", "d"), "d");

    store->WriteBool("", "Flag", false);
    // The default is true here, so false can only come from the stored value.
    EXPECT_FALSE(store->ReadBool("", "Flag", true));
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio", false));
    // WriteBool stores an integer, which is why ReadBool accepts integers and rejects the string
    // "12".
    EXPECT_EQ(reg.GetDataType("Flag"), TRegDataType::rdInteger);
}

TEST_F(XWRegTest, AStoreThatIsOffReadsDefaultsAndDropsWrites)
{
    auto store = CreateEditorStore(Dirs());
    Put("Forms", [](TRegistry &Reg) { Reg.WriteInteger("LinkFrameHeight", 90); });
    // The value 90 is already there, so getting 1 shows that a store that is off does not look.
    EXPECT_EQ(store->ReadInteger("Forms", "LinkFrameHeight", 1), 1);
    store->WriteInteger("Forms", "Other", 3);
    store->WriteString("", "Filename", "x");

    store->SetActive(true);
    EXPECT_EQ(store->ReadInteger("Forms", "LinkFrameHeight", 1), 90);
    // Writes made while off are lost for good, not kept back until the store is switched on.
    EXPECT_EQ(store->ReadInteger("Forms", "Other", 1), 1);
    EXPECT_EQ(store->ReadString("", "Filename", "d"), "d");

    // No nesting: two switchings on and one off leave it off.
    store->SetActive(true);
    store->SetActive(false);
    EXPECT_FALSE(store->Active());
}

TEST_F(XWRegTest, RootKeyTakesEffectAtTheNextSwitchingOn)
{
    auto store = EditorStore();
    store->SetRootKey(TRootKey::HKeyCurrentUser);
    // The store is still on with the machine root open, so this lands there although the root key
    // has already been changed.
    store->WriteString("", "Where", "machine");
    store->SetActive(false);
    store->SetActive(true);
    store->WriteString("", "Where", "user");
    EXPECT_TRUE(fs::exists(Temp.Path() + "/user/HKEY_CURRENT_USER.db"));
    store->SetRootKey(TRootKey::HKeyLocalMachine);
    store->SetActive(false);
    store->SetActive(true);
    // Reading "machine" proves two things: the first write went to the old root, and the second
    // did not replace it.
    EXPECT_EQ(store->ReadString("", "Where", ""), "machine");
    EXPECT_EQ(RegistryRoot(TRootKey::HKeyDynData), TRegRootKey::HKEY_DYN_DATA);
    EXPECT_EQ(RegistryRoot(TRootKey::HKeyClassesRoot), TRegRootKey::HKEY_CLASSES_ROOT);
}

TEST_F(XWRegTest, DamagedStoreReadsDefaultsAndNeverWritesOverWhatItCouldNotRead)
{
    // No registry has been written yet, so the directory has to be made before the damaged file
    // can be put in it.
    fs::create_directories(Temp.Path() + "/machine");
    const std::string file = Temp.Path() + "/machine/HKEY_LOCAL_MACHINE.db";
    std::ofstream(file) << "this is no database";
    auto store = EditorStore();
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
    EXPECT_EQ(store->ReadString("", "Filename", "d"), "d");
    // Failed reads raise nothing; they leave a message that can be fetched once. Fetching clears
    // it, so the second call gives an empty string.
    EXPECT_EQ(store->TakeReadFailure(), "Registry file " + file + " is damaged");
    EXPECT_EQ(store->TakeReadFailure(), "");
    // The values it could not read are dropped; any other write meets the damage and raises.
    store->WriteString("", "FILENAME", "x");
    // Both dropped writes name values whose reads failed above. "FILENAME" matches the earlier
    // "Filename", so case does not count.
    store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    // "SaveFilename" was never read, so it is not among the dropped values and the write reaches
    // the damaged file.
    EXPECT_THROW(store->WriteString("", "SaveFilename", "x"), ERegistryException);
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "this is no database");
}

TEST_F(XWRegTest, FailedWriteRaisesTheRegistryError)
{
    // The machine store cannot be written and the user's copy lies below a regular file.
    std::ofstream(Temp.Path() + "/blocker") << "x";
    auto d = Dirs();
    d.MachineWritable = false;
    // A directory cannot be created below a regular file, even by root, so the failure does not
    // depend on the permissions the tests run with.
    d.MachineOverlayDir = Temp.Path() + "/blocker/registry";
    auto store = CreateEditorStore(d);
    store->SetActive(true);
    EXPECT_THROW(store->WriteInteger("Forms", "LinkTreeViewWidth", 250), ERegistryException);
    // The refused 250 is not kept in memory either: the read falls back to the default.
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 200);
}

TEST_F(XWRegTest, UnwritableMachineStoreKeepsThisUsersSettingsApart)
{
    Put("Forms", [](TRegistry &Reg) { Reg.WriteInteger("LinkTreeViewWidth", 300); });
    auto d = Dirs();
    d.MachineWritable = false;
    auto store = CreateEditorStore(d);
    store->SetActive(true);
    // Until this user has a value of their own, reads fall through to the machine's 300.
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 300);
    store->WriteInteger("Forms", "LinkTreeViewWidth", 250);
    EXPECT_EQ(store->ReadInteger("Forms", "LinkTreeViewWidth", 200), 250);

    // A second store that works on the machine's files directly still finds 300, so the 250 went
    // to the user's copy alone.
    auto machine = EditorStore();
    EXPECT_EQ(machine->ReadInteger("Forms", "LinkTreeViewWidth", 200), 300);
}

} // namespace
