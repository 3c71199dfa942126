// The registry store over SQLite: keys as a table of (parent, name) rows, values keyed by (key, name).
#include "platform/uRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>
#include <unistd.h>

#include "common/StringFns.h"
#include "platform/uProgramPath.h"

namespace fs = std::filesystem;

namespace
{

constexpr sqlite3_int64 RootId = 0;

const char *const Schema = "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                           " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                           "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
                           " type INTEGER NOT NULL, data, PRIMARY KEY(key, name)) WITHOUT ROWID;";

bool CanWriteIn(const std::string &Dir, const std::string &File)
{
    std::error_code Ec;
    if (fs::exists(File, Ec))
    {
        return access(File.c_str(), W_OK) == 0 && access(Dir.c_str(), W_OK) == 0;
    }
    // The directory may not exist yet: whoever may write in its nearest existing ancestor can create it.
    fs::path P = Dir;
    while (!P.empty() && !fs::exists(P, Ec))
    {
        if (P == P.parent_path())
        {
            break;
        }
        P = P.parent_path();
    }
    return !P.empty() && fs::is_directory(P, Ec) && access(P.c_str(), W_OK) == 0;
}

// One prepared statement, finalized on every path out.
class TStatement
{
public:
    TStatement(sqlite3 *Db, const char *Sql)
        : FDb(Db)
    {
        if (sqlite3_prepare_v2(Db, Sql, -1, &FStmt, nullptr) != SQLITE_OK)
        {
            FStmt = nullptr;
        }
    }

    ~TStatement()
    {
        sqlite3_finalize(FStmt);
    }

    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    bool Ok() const
    {
        return FStmt != nullptr;
    }

    TStatement &Bind(int Index, sqlite3_int64 Value)
    {
        sqlite3_bind_int64(FStmt, Index, Value);
        return *this;
    }

    TStatement &Bind(int Index, std::string_view Value)
    {
        sqlite3_bind_text(FStmt, Index, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step()
    {
        return FStmt != nullptr ? sqlite3_step(FStmt) : sqlite3_errcode(FDb);
    }

    sqlite3_int64 Int(int Column) const
    {
        return sqlite3_column_int64(FStmt, Column);
    }

    std::string Text(int Column) const
    {
        const auto *Bytes = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
        return Bytes != nullptr ? std::string(Bytes, static_cast<std::size_t>(sqlite3_column_bytes(FStmt, Column)))
                                : std::string();
    }

private:
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
};

struct TValue
{
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Text;
    std::int32_t Number = 0;
};

std::string JoinPath(const std::vector<std::string> &Path)
{
    std::string Result;
    for (const auto &Name : Path)
    {
        Result += '\\';
        Result += Name;
    }
    return Result.empty() ? "\\" : Result;
}

} // namespace

// One database file. It is opened for reading when first read (a missing file reads as empty and is not
// created), and reopened for writing at the first change. A damaged file is found at open and then left alone; a
// busy one is reported and opened again at the next access.
class TRegHive
{
public:
    TRegHive(std::string Dir, std::string FileName, int BusyTimeoutMs)
        : FDir(std::move(Dir))
        , FFile(FDir + "/" + FileName)
        , FBusyTimeoutMs(BusyTimeoutMs)
    {
    }

    ~TRegHive()
    {
        sqlite3_close(FDb);
        if (!FSnapshotDir.empty())
        {
            std::error_code Ec;
            fs::remove_all(FSnapshotDir, Ec);
        }
    }

    TRegHive(const TRegHive &) = delete;
    TRegHive &operator=(const TRegHive &) = delete;

    // The key's id, or nothing when this store does not hold it.
    std::optional<sqlite3_int64> FindKey(const std::vector<std::string> &Path)
    {
        if (!OpenForReading())
        {
            return Path.empty() ? std::optional<sqlite3_int64>(RootId) : std::nullopt;
        }
        return Find(Path);
    }

    std::optional<TValue> ReadValue(sqlite3_int64 Key, std::string_view Name)
    {
        if (!OpenForReading())
        {
            return std::nullopt;
        }
        TStatement S(FDb, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        S.Bind(1, Key).Bind(2, Name);
        const int Rc = S.Step();
        if (Rc == SQLITE_DONE)
        {
            return std::nullopt;
        }
        Expect(Rc == SQLITE_ROW, "Failed to get data for '" + std::string(Name) + "'");
        TValue V;
        V.Type = static_cast<TRegDataType>(S.Int(0));
        if (V.Type == TRegDataType::rdInteger)
        {
            V.Number = static_cast<std::int32_t>(S.Int(1));
        }
        else
        {
            V.Text = S.Text(1);
        }
        return V;
    }

    void Names(sqlite3_int64 Key, bool Keys, std::vector<std::string> &Into)
    {
        if (!OpenForReading())
        {
            return;
        }
        TStatement S(FDb, Keys ? "SELECT name FROM keys WHERE parent = ?1" : "SELECT name FROM vals WHERE key = ?1");
        S.Bind(1, Key);
        int Rc;
        while ((Rc = S.Step()) == SQLITE_ROW)
        {
            Into.push_back(S.Text(0));
        }
        Expect(Rc == SQLITE_DONE, "Failed to read registry file " + FFile);
    }

    void CreateKey(const std::vector<std::string> &Path)
    {
        OpenForWriting();
        TTransaction T(*this, "Failed to create key " + JoinPath(Path));
        Create(Path, T.Error);
        T.Commit();
    }

    void SetValue(const std::vector<std::string> &Path, std::string_view Name, const TValue &V)
    {
        OpenForWriting();
        TTransaction T(*this, "Failed to set data for '" + std::string(Name) + "'");
        const sqlite3_int64 Key = Create(Path, T.Error);
        TStatement S(FDb,
                     "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(key, name) DO UPDATE SET type = ?3, data = ?4");
        S.Bind(1, Key).Bind(2, Name).Bind(3, static_cast<sqlite3_int64>(V.Type));
        if (V.Type == TRegDataType::rdInteger)
        {
            S.Bind(4, static_cast<sqlite3_int64>(V.Number));
        }
        else
        {
            S.Bind(4, std::string_view(V.Text));
        }
        Expect(S.Step() == SQLITE_DONE, T.Error);
        T.Commit();
    }

    bool DeleteKey(const std::vector<std::string> &Path)
    {
        OpenForWriting();
        TTransaction T(*this, "Failed to delete key " + JoinPath(Path));
        const auto Key = Find(Path);
        if (!Key || *Key == RootId)
        {
            return false;
        }
        // The whole subtree in one statement each, however deep it is.
        const char *const Sub = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
                                " SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) ";
        TStatement Vals(FDb, (std::string(Sub) + "DELETE FROM vals WHERE key IN sub").c_str());
        Expect(Vals.Bind(1, *Key).Step() == SQLITE_DONE, T.Error);
        TStatement Keys(FDb, (std::string(Sub) + "DELETE FROM keys WHERE id IN sub").c_str());
        Expect(Keys.Bind(1, *Key).Step() == SQLITE_DONE, T.Error);
        T.Commit();
        return true;
    }

    bool DeleteValue(const std::vector<std::string> &Path, std::string_view Name)
    {
        OpenForWriting();
        TTransaction T(*this, "Failed to delete value '" + std::string(Name) + "'");
        const auto Key = Find(Path);
        if (!Key)
        {
            return false;
        }
        TStatement S(FDb, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        Expect(S.Bind(1, *Key).Bind(2, Name).Step() == SQLITE_DONE, T.Error);
        const bool Deleted = sqlite3_changes(FDb) > 0;
        T.Commit();
        return Deleted;
    }

    // The file moved aside when it is damaged and this user may replace it. Returns what the user is to be
    // told, empty when the store is sound or missing.
    std::string SetAsideIfDamaged()
    {
        try
        {
            OpenForReading();
            return {};
        }
        catch (const ERegistryDamaged &Error)
        {
            if (access(FDir.c_str(), W_OK) != 0)
            {
                return Error.what();
            }
            const std::string Aside = AsideName();
            std::error_code Ec;
            fs::rename(FFile, Aside, Ec);
            if (Ec)
            {
                return std::string(Error.what()) + "; it cannot be kept aside: " + Ec.message();
            }
            // A journal belongs to the file it was written for.
            fs::rename(FFile + "-journal", Aside + "-journal", Ec);
            FDamaged = false;
            return std::string(Error.what()) + ". It was kept as " + Aside + ", and a fresh store was started.";
        }
        catch (const ERegistryException &Error)
        {
            return Error.what();
        }
    }

private:
    // BEGIN IMMEDIATE takes the write lock at once, so two writers never both read and then both write; the
    // busy timeout makes the second one wait for it.
    struct TTransaction
    {
        TTransaction(TRegHive &Owner, std::string Message)
            : Hive(Owner)
            , Db(Owner.FDb)
            , Error(std::move(Message))
        {
            if (sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            {
                Hive.Fail(Error);
            }
        }

        ~TTransaction()
        {
            if (!Done)
            {
                sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }

        void Commit()
        {
            if (sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            {
                Hive.Fail(Error);
            }
            Done = true;
        }

        TRegHive &Hive;
        sqlite3 *Db;
        std::string Error;
        bool Done = false;
    };

    void Expect(bool Condition, const std::string &Message)
    {
        if (!Condition)
        {
            Fail(Message);
        }
    }

    [[noreturn]] void Fail(const std::string &Message)
    {
        const int Rc = sqlite3_errcode(FDb) & 0xff;
        if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED)
        {
            throw ERegistryBusy(Message + ": " + BusyMessage());
        }
        throw ERegistryException(Message + ": " + sqlite3_errmsg(FDb));
    }

    std::optional<sqlite3_int64> Find(const std::vector<std::string> &Path)
    {
        sqlite3_int64 Id = RootId;
        for (const auto &Name : Path)
        {
            TStatement S(FDb, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
            const int Rc = S.Bind(1, Id).Bind(2, Name).Step();
            if (Rc == SQLITE_DONE)
            {
                return std::nullopt;
            }
            Expect(Rc == SQLITE_ROW, "Failed to read registry file " + FFile);
            Id = S.Int(0);
        }
        return Id;
    }

    sqlite3_int64 Create(const std::vector<std::string> &Path, const std::string &Error)
    {
        sqlite3_int64 Id = RootId;
        for (const auto &Name : Path)
        {
            TStatement Ins(FDb, "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
            Expect(Ins.Bind(1, Id).Bind(2, Name).Step() == SQLITE_DONE, Error);
            TStatement Sel(FDb, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
            Expect(Sel.Bind(1, Id).Bind(2, Name).Step() == SQLITE_ROW, Error);
            Id = Sel.Int(0);
        }
        return Id;
    }

    // False when the file does not exist (an empty store).
    bool OpenForReading()
    {
        if (FDamaged)
        {
            throw ERegistryDamaged(DamagedMessage());
        }
        if (FDb != nullptr)
        {
            return FHasSchema || CheckSchema();
        }
        std::error_code Ec;
        if (!fs::exists(FFile, Ec))
        {
            return false;
        }
        Open(false);
        return FHasSchema;
    }

    void OpenForWriting()
    {
        if (FDb != nullptr && FWritable && FHasSchema)
        {
            return;
        }
        if (FDb != nullptr && !FWritable)
        {
            Close();
        }
        if (FDb == nullptr)
        {
            std::error_code Ec;
            fs::create_directories(FDir, Ec);
            if (Ec)
            {
                throw ERegistryException("Cannot create registry directory " + FDir + ": " + Ec.message());
            }
            Open(true);
        }
        if (!FHasSchema)
        {
            TTransaction T(*this, "Cannot create registry file " + FFile);
            Expect(sqlite3_exec(FDb, Schema, nullptr, nullptr, nullptr) == SQLITE_OK, T.Error);
            T.Commit();
            FHasSchema = true;
        }
    }

    std::string DamagedMessage() const
    {
        return "Registry file " + FFile + " is damaged";
    }

    std::string AsideName() const
    {
        const std::time_t Now = std::time(nullptr);
        std::tm Local{};
        localtime_r(&Now, &Local);
        char Stamp[32];
        std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Local);
        std::string Name = FFile + ".damaged-" + Stamp;
        std::error_code Ec;
        for (int N = 2; fs::exists(Name, Ec); ++N)
        {
            Name = FFile + ".damaged-" + Stamp + "-" + std::to_string(N);
        }
        return Name;
    }

    void Close()
    {
        sqlite3_close(FDb);
        FDb = nullptr;
        FWritable = false;
        FHasSchema = false;
    }

    void Connect(const std::string &File, int Flags)
    {
        if (sqlite3_open_v2(File.c_str(), &FDb, Flags, nullptr) != SQLITE_OK)
        {
            const std::string Message = FDb != nullptr ? sqlite3_errmsg(FDb) : "out of memory";
            Close();
            throw ERegistryException("Cannot open registry file " + FFile + ": " + Message);
        }
        sqlite3_busy_timeout(FDb, FBusyTimeoutMs);
        sqlite3_extended_result_codes(FDb, 1);
    }

    // A writer that was killed mid-transaction leaves a hot journal, which only a connection that may write
    // can roll back. A reader that may write the file rolls it back itself; one that may not reads a private
    // copy of the file and its journal, rolled back there, so that it sees the last committed state as SQLite
    // intends and never calls the crash damage.
    void Open(bool Write)
    {
        Connect(FFile, Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
        FWritable = Write;
        int State = Integrity();
        if (State == SQLITE_READONLY_ROLLBACK)
        {
            Close();
            if (CanWriteIn(FDir, FFile))
            {
                Connect(FFile, SQLITE_OPEN_READWRITE);
                FWritable = true;
            }
            else
            {
                Connect(Snapshot(), SQLITE_OPEN_READWRITE);
            }
            State = Integrity();
        }
        if ((State & 0xff) == SQLITE_BUSY || (State & 0xff) == SQLITE_LOCKED)
        {
            Close();
            throw ERegistryBusy(BusyMessage());
        }
        if (State != SQLITE_OK)
        {
            const bool Damaged = State == SQLITE_CORRUPT || (State & 0xff) == SQLITE_CORRUPT || State == SQLITE_NOTADB;
            const std::string Reason = State == SQLITE_CORRUPT ? std::string() : sqlite3_errstr(State);
            Close();
            if (Damaged)
            {
                FDamaged = true;
                throw ERegistryDamaged(DamagedMessage());
            }
            throw ERegistryException("Cannot read registry file " + FFile + ": " + Reason);
        }
        FDamaged = false;
        if (FWritable)
        {
            // Keeping the journal file between transactions spares a create and unlink for every change.
            sqlite3_exec(FDb, "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        CheckSchema();
    }

    // The file and its journal copied into a directory of this connection's own, removed with the hive.
    std::string Snapshot()
    {
        if (FSnapshotDir.empty())
        {
            std::string Pattern = (fs::temp_directory_path() / "stravio-registry-XXXXXX").string();
            if (mkdtemp(Pattern.data()) == nullptr)
            {
                throw ERegistryException("Cannot read registry file " + FFile + ": " + std::strerror(errno));
            }
            FSnapshotDir = Pattern;
        }
        const std::string Copy = FSnapshotDir + "/store.db";
        std::error_code Ec;
        fs::copy_file(FFile, Copy, fs::copy_options::overwrite_existing, Ec);
        if (!Ec)
        {
            fs::copy_file(FFile + "-journal", Copy + "-journal", fs::copy_options::overwrite_existing, Ec);
        }
        if (Ec)
        {
            throw ERegistryException("Cannot read registry file " + FFile + ": " + Ec.message());
        }
        return Copy;
    }

    std::string BusyMessage() const
    {
        return "Registry file " + FFile + " is in use by another program";
    }

    // SQLITE_OK when the whole file passes a quick structural check and is one of ours (or still empty);
    // SQLITE_CORRUPT when it is not; else the code that kept the check from running (busy, a hot journal
    // that this connection cannot roll back, an I/O error).
    int Integrity()
    {
        TStatement Check(FDb, "PRAGMA quick_check");
        const int Rc = Check.Step();
        if (Rc != SQLITE_ROW)
        {
            return Rc == SQLITE_DONE ? SQLITE_CORRUPT : Rc;
        }
        if (Check.Text(0) != "ok")
        {
            return SQLITE_CORRUPT;
        }
        TStatement Tables(FDb,
                          "SELECT count(*), count(CASE WHEN name IN ('keys', 'vals') THEN 1 END)"
                          " FROM sqlite_master WHERE type = 'table'");
        const int TablesRc = Tables.Step();
        if (TablesRc != SQLITE_ROW)
        {
            return TablesRc;
        }
        const auto All = Tables.Int(0);
        const auto Ours = Tables.Int(1);
        return All == 0 || (Ours == 2 && All == 2) ? SQLITE_OK : SQLITE_CORRUPT;
    }

    bool CheckSchema()
    {
        TStatement S(FDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
        FHasSchema = S.Step() == SQLITE_ROW && S.Int(0) == 2;
        return FHasSchema;
    }

    std::string FDir;
    std::string FFile;
    int FBusyTimeoutMs;
    std::string FSnapshotDir;
    sqlite3 *FDb = nullptr;
    bool FWritable = false;
    bool FHasSchema = false;
    bool FDamaged = false;
};

std::string RootKeyName(TRegRootKey Root)
{
    switch (Root)
    {
    case TRegRootKey::HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case TRegRootKey::HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case TRegRootKey::HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case TRegRootKey::HKEY_USERS:
        return "HKEY_USERS";
    case TRegRootKey::HKEY_PERFORMANCE_DATA:
        return "HKEY_PERFORMANCE_DATA";
    case TRegRootKey::HKEY_CURRENT_CONFIG:
        return "HKEY_CURRENT_CONFIG";
    case TRegRootKey::HKEY_DYN_DATA:
        return "HKEY_DYN_DATA";
    }
    return "HKEY_CURRENT_USER";
}

std::optional<TRegRootKey> ParseRootKey(std::string_view Name)
{
    static const std::pair<const char *, TRegRootKey> Short[] = {
        {"HKCR", TRegRootKey::HKEY_CLASSES_ROOT},
        {"HKCU", TRegRootKey::HKEY_CURRENT_USER},
        {"HKLM", TRegRootKey::HKEY_LOCAL_MACHINE},
        {"HKU", TRegRootKey::HKEY_USERS},
        {"HKCC", TRegRootKey::HKEY_CURRENT_CONFIG},
    };
    for (const auto &[Abbrev, Root] : Short)
    {
        if (EqualsNoCase(Name, Abbrev))
        {
            return Root;
        }
    }
    for (int I = 0; I <= static_cast<int>(TRegRootKey::HKEY_DYN_DATA); ++I)
    {
        const auto Root = static_cast<TRegRootKey>(I);
        if (EqualsNoCase(Name, RootKeyName(Root)))
        {
            return Root;
        }
    }
    return std::nullopt;
}

TRegistryDirs TRegistryDirs::FromEnvironment()
{
    const char *Own = std::getenv("STRAVIO_REGISTRY_DIR");
    if (Own != nullptr && Own[0] != '\0')
    {
        return Below(Own);
    }
    TRegistryDirs Dirs;
    Dirs.MachineDir = STRAVIO_MACHINE_REGISTRY_DIR;
    Dirs.MachineOverlayDir = DataHome() + "/stravio/registry";
    Dirs.UserDir = ConfigHome() + "/stravio/registry";
    return Dirs;
}

TRegistryDirs TRegistryDirs::Below(const std::string &Dir)
{
    TRegistryDirs Dirs;
    Dirs.MachineDir = Dir + "/machine";
    Dirs.MachineOverlayDir = Dir + "/machine-redirected";
    Dirs.UserDir = Dir + "/user";
    return Dirs;
}

TRegistry::TRegistry(TRegRootKey Root, TRegistryDirs Dirs)
    : FRoot(Root)
{
    const std::string File = RootKeyName(Root) + ".db";
    if (Root == TRegRootKey::HKEY_CURRENT_USER)
    {
        FHives.push_back(std::make_unique<TRegHive>(Dirs.UserDir, File, Dirs.BusyTimeoutMs));
        return;
    }
    const bool Writable = Dirs.MachineWritable.value_or(CanWriteIn(Dirs.MachineDir, Dirs.MachineDir + "/" + File));
    if (!Writable)
    {
        FHives.push_back(std::make_unique<TRegHive>(Dirs.MachineOverlayDir, File, Dirs.BusyTimeoutMs));
    }
    FHives.push_back(std::make_unique<TRegHive>(Dirs.MachineDir, File, Dirs.BusyTimeoutMs));
}

TRegistry::~TRegistry() = default;

bool TRegistry::Redirected() const
{
    return FHives.size() > 1;
}

std::vector<std::string> TRegistry::Resolve(std::string_view Key) const
{
    std::vector<std::string> Path;
    if (Key.empty() || Key.front() != '\\')
    {
        Path = FCurrent;
    }
    std::size_t Start = 0;
    while (Start <= Key.size())
    {
        std::size_t End = Key.find('\\', Start);
        if (End == std::string_view::npos)
        {
            End = Key.size();
        }
        if (End > Start)
        {
            Path.emplace_back(Key.substr(Start, End - Start));
        }
        Start = End + 1;
    }
    return Path;
}

TRegHive &TRegistry::WriteHive()
{
    return *FHives[FWriteHive];
}

bool TRegistry::KeyExists(std::string_view Key)
{
    const auto Path = Resolve(Key);
    return std::any_of(FHives.begin(), FHives.end(), [&](const auto &Hive) { return Hive->FindKey(Path).has_value(); });
}

bool TRegistry::OpenKey(std::string_view Key, bool CanCreate)
{
    auto Path = Resolve(Key);
    if (CanCreate)
    {
        WriteHive().CreateKey(Path);
    }
    else if (!std::any_of(FHives.begin(), FHives.end(), [&](const auto &Hive) { return Hive->FindKey(Path); }))
    {
        return false;
    }
    FCurrent = std::move(Path);
    return true;
}

void TRegistry::CloseKey()
{
    FCurrent.clear();
}

std::string TRegistry::CurrentPath() const
{
    return JoinPath(FCurrent);
}

namespace
{

// The value as the first store that holds it has it.
template <typename Hives>
std::optional<TValue> Lookup(Hives &All, const std::vector<std::string> &Path, std::string_view Name)
{
    for (const auto &Hive : All)
    {
        if (const auto Key = Hive->FindKey(Path))
        {
            if (auto V = Hive->ReadValue(*Key, Name))
            {
                return V;
            }
        }
    }
    return std::nullopt;
}

// The value, which must exist and be of the type asked for.
template <typename Hives>
TValue LookupTyped(Hives &All, const std::vector<std::string> &Path, std::string_view Name, TRegDataType Type)
{
    auto V = Lookup(All, Path, Name);
    if (!V)
    {
        throw ERegistryException("Failed to get data for '" + std::string(Name) + "'");
    }
    if (V->Type != Type)
    {
        throw ERegistryException("Invalid data type for '" + std::string(Name) + "'");
    }
    return std::move(*V);
}

} // namespace

bool TRegistry::ValueExists(std::string_view Name)
{
    return Lookup(FHives, FCurrent, Name).has_value();
}

TRegDataType TRegistry::GetDataType(std::string_view Name)
{
    const auto V = Lookup(FHives, FCurrent, Name);
    return V ? V->Type : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(std::string_view Name)
{
    return LookupTyped(FHives, FCurrent, Name, TRegDataType::rdString).Text;
}

std::int32_t TRegistry::ReadInteger(std::string_view Name)
{
    return LookupTyped(FHives, FCurrent, Name, TRegDataType::rdInteger).Number;
}

void TRegistry::Write(std::string_view Name, TRegDataType Type, std::string_view Text, std::int64_t Number)
{
    TValue V;
    V.Type = Type;
    V.Text = Text;
    V.Number = static_cast<std::int32_t>(Number);
    WriteHive().SetValue(FCurrent, Name, V);
}

void TRegistry::WriteString(std::string_view Name, std::string_view Value)
{
    Write(Name, TRegDataType::rdString, Value, 0);
}

void TRegistry::WriteInteger(std::string_view Name, std::int32_t Value)
{
    Write(Name, TRegDataType::rdInteger, {}, Value);
}

bool TRegistry::DeleteKey(std::string_view Key)
{
    return WriteHive().DeleteKey(Resolve(Key));
}

bool TRegistry::DeleteValue(std::string_view Name)
{
    return WriteHive().DeleteValue(FCurrent, Name);
}

std::vector<std::string> TRegistry::GetKeyNames()
{
    std::vector<std::string> Names;
    for (const auto &Hive : FHives)
    {
        if (const auto Key = Hive->FindKey(FCurrent))
        {
            Hive->Names(*Key, true, Names);
        }
    }
    SortUniqueNoCase(Names);
    return Names;
}

std::vector<std::string> TRegistry::GetValueNames()
{
    std::vector<std::string> Names;
    for (const auto &Hive : FHives)
    {
        if (const auto Key = Hive->FindKey(FCurrent))
        {
            Hive->Names(*Key, false, Names);
        }
    }
    SortUniqueNoCase(Names);
    return Names;
}

std::vector<std::string> TRegistry::SetAsideDamaged()
{
    std::vector<std::string> Messages;
    for (const auto &Hive : FHives)
    {
        if (std::string Message = Hive->SetAsideIfDamaged(); !Message.empty())
        {
            Messages.push_back(std::move(Message));
        }
    }
    return Messages;
}
