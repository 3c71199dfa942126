// A hierarchical store of named keys with string and integer values, one SQLite database file per root key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Every failure of the store itself: a file that cannot be opened, created or written, a damaged file, a key
// that cannot be created, a value of another type than asked for.
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A store file whose contents do not read as a store: not a database, broken pages, or another program's tables.
class ERegistryDamaged : public ERegistryException
{
public:
    using ERegistryException::ERegistryException;
};

// A store file locked by another process for longer than the wait. Nothing is wrong with it: a later access
// tries again.
class ERegistryBusy : public ERegistryException
{
public:
    using ERegistryException::ERegistryException;
};

// The predefined roots. Each lives in its own database file named after it.
enum class TRegRootKey
{
    HKEY_CLASSES_ROOT,
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE,
    HKEY_USERS,
    HKEY_PERFORMANCE_DATA,
    HKEY_CURRENT_CONFIG,
    HKEY_DYN_DATA,
};

// "HKEY_LOCAL_MACHINE" and so on; ParseRootKey also takes the short forms "HKLM", "HKCU", "HKCR", "HKU", "HKCC"
// (without regard to case).
std::string RootKeyName(TRegRootKey Root);
std::optional<TRegRootKey> ParseRootKey(std::string_view Name);

enum class TRegDataType
{
    rdUnknown, // no such value
    rdString,
    rdInteger,
};

// Where the database files live. Every root but HKEY_CURRENT_USER is machine-wide and lives in MachineDir; a
// user who cannot write there has their writes go to MachineOverlayDir instead, and reads look there first.
// HKEY_CURRENT_USER lives in UserDir.
struct TRegistryDirs
{
    std::string MachineDir;
    std::string MachineOverlayDir;
    std::string UserDir;
    // Unset: whether this process may write in MachineDir is found out from the file system. Set: taken as
    // given (a process running as root can write anywhere, so tests of the redirection set it).
    std::optional<bool> MachineWritable;
    // How long an access waits for another process's lock before it reports the store as busy.
    int BusyTimeoutMs = 30000;

    // The directories of this system: STRAVIO_MACHINE_REGISTRY_DIR, $XDG_DATA_HOME/stravio/registry and
    // $XDG_CONFIG_HOME/stravio/registry (~/.local/share and ~/.config when unset). When STRAVIO_REGISTRY_DIR is
    // set, all three are folders below it instead ("machine", "machine-redirected", "user"), which lets tests
    // and private installations keep a store of their own.
    static TRegistryDirs FromEnvironment();
    // All three below one directory, as FromEnvironment does for STRAVIO_REGISTRY_DIR.
    static TRegistryDirs Below(const std::string &Dir);
};

class TRegHive;

// A connection to one root. Key paths are names separated by "\"; a path that begins with "\" starts at the
// root, any other at the current key; trailing and doubled separators are ignored. Key and value names compare
// without regard to ASCII case and keep the case they were created with. Values are read from and written to
// the current key (the root until OpenKey succeeds). Every change runs in its own write transaction, so
// several processes may use one store at once: a writer waits for another instead of failing.
class TRegistry
{
public:
    explicit TRegistry(TRegRootKey Root = TRegRootKey::HKEY_CURRENT_USER,
                       TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    TRegRootKey RootKey() const
    {
        return FRoot;
    }

    // True when writes of this connection go to the per-user store instead of the machine-wide one.
    bool Redirected() const;

    bool KeyExists(std::string_view Key);
    // Makes Key the current key. Without CanCreate a missing key gives false and keeps the current key; with it
    // the key and the missing keys above it are created, and a failure raises ERegistryException.
    bool OpenKey(std::string_view Key, bool CanCreate);
    // Back to the root.
    void CloseKey();
    std::string CurrentPath() const;

    bool ValueExists(std::string_view Name);
    TRegDataType GetDataType(std::string_view Name);
    // A missing value or one of the other type raises ERegistryException.
    std::string ReadString(std::string_view Name);
    std::int32_t ReadInteger(std::string_view Name);
    // Replaces any value of that name, whatever its type. The current key is created when it is missing (it may
    // have been opened only for reading, or deleted by another process since).
    void WriteString(std::string_view Name, std::string_view Value);
    void WriteInteger(std::string_view Name, std::int32_t Value);

    // Deletes a key with all its subkeys and values. False when there is no such key in the store this connection
    // writes to.
    bool DeleteKey(std::string_view Key);
    bool DeleteValue(std::string_view Name);

    // Names of the subkeys and of the values of the current key, sorted without regard to case.
    std::vector<std::string> GetKeyNames();
    std::vector<std::string> GetValueNames();

    // Opens every store file this connection reads. A damaged one that this user may replace is renamed aside
    // with a time stamp ("NAME.damaged-YYYYMMDD-HHMMSS"), so that a fresh, empty store starts in its place and
    // nothing is written over what could not be read. Returns one message for the user per store that was
    // damaged or busy; none when all are sound.
    std::vector<std::string> SetAsideDamaged();

private:
    std::vector<std::string> Resolve(std::string_view Key) const;
    TRegHive &WriteHive();
    void Write(std::string_view Name, TRegDataType Type, std::string_view Text, std::int64_t Number);

    TRegRootKey FRoot;
    // The stores that reads consult, the per-user one first when this connection is redirected.
    std::vector<std::unique_ptr<TRegHive>> FHives;
    std::size_t FWriteHive = 0;
    std::vector<std::string> FCurrent;
};
