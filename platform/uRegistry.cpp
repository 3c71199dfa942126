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

// The root has no row in keys; it is just the parent number of the top-level keys. SQLite numbers
// the rows of a new table from 1, so no key is given this id.
constexpr sqlite3_int64 RootId = 0;

// NOCASE makes names match without regard to ASCII case, in lookups and in the uniqueness rules
// alike. Create and SetValue rely on those rules for their ON CONFLICT clauses. The data column
// has no declared type, so it keeps a number or a text just as it was bound.
const char *const Schema = "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                           " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                           "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
                           " type INTEGER NOT NULL, data, PRIMARY KEY(key, name)) WITHOUT ROWID;";

// An existing file needs a writable directory as well, because SQLite creates its journal beside
// the database.
bool CanWriteIn(const std::string &Dir, const std::string &File)
{
    std::error_code ec;
    if (fs::exists(File, ec))
    {
        return access(File.c_str(), W_OK) == 0 && access(Dir.c_str(), W_OK) == 0;
    }
    // The directory may not exist yet: whoever may write in its nearest existing ancestor can create it.
    fs::path p = Dir;
    // Climbs until something exists: for /a/b/c with only /a present it stops at /a. The file
    // system root is its own parent, and the break keeps that case from looping forever.
    while (!p.empty() && !fs::exists(p, ec))
    {
        if (p == p.parent_path())
        {
            break;
        }
        p = p.parent_path();
    }
    return !p.empty() && fs::is_directory(p, ec) && access(p.c_str(), W_OK) == 0;
}

// One prepared statement, finalized on every path out.
class TStatement
{
public:
    // A statement that fails to prepare stays null. Binding to it has no effect, and Step then
    // returns the connection's error, so callers need to check only the result of Step.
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

    // A copy would finalize the same statement a second time.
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
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the text behind the view may go away
        // before Step runs.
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
        // The text is fetched before its length, because sqlite3_column_bytes then counts the
        // UTF-8 form just produced. A database NULL comes back as a null pointer and reads as an
        // empty string.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
        return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(FStmt, Column)))
                                : std::string();
    }

private:
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
};

// Type decides which member counts: Number for rdInteger, Text for the other types.
struct TValue
{
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Text;
    std::int32_t Number = 0;
};

// Used for messages and CurrentPath. {"Software", "App"} gives \Software\App, and the empty path,
// the root, gives a single backslash.
std::string JoinPath(const std::vector<std::string> &Path)
{
    std::string result;
    for (const auto &name : Path)
    {
        result += '\\';
        result += name;
    }
    return result.empty() ? "\\" : result;
}

} // namespace

// One database file. It is opened for reading when first read (a missing file reads as empty and is not
// created), and reopened for writing at the first change. A damaged file is found at open and then left alone; a
// busy one is reported and opened again at the next access.
class TRegHive
{
public:
    // Touches no file; opening waits for the first access. FFile is built from FDir, so FDir must
    // stay declared before it.
    TRegHive(std::string Dir, std::string FileName, int BusyTimeoutMs)
        : FDir(std::move(Dir))
        , FFile(FDir + "/" + FileName)
        , FBusyTimeoutMs(BusyTimeoutMs)
    {
    }

    ~TRegHive()
    {
        // The connection is closed before the snapshot directory is removed, since it may still
        // have the copy open.
        sqlite3_close(FDb);
        if (!FSnapshotDir.empty())
        {
            std::error_code ec;
            fs::remove_all(FSnapshotDir, ec);
        }
    }

    TRegHive(const TRegHive &) = delete;
    TRegHive &operator=(const TRegHive &) = delete;

    // The key's id, or nothing when this store does not hold it.
    std::optional<sqlite3_int64> FindKey(const std::vector<std::string> &Path)
    {
        if (!OpenForReading())
        {
            // A store without a file still has a root, so the empty path is found while any named
            // key is not.
            return Path.empty() ? std::optional<sqlite3_int64>(RootId) : std::nullopt;
        }
        return Find(Path);
    }

    // An absent value is nullopt, but a failed read throws, so a busy or broken store is not
    // mistaken for a missing value.
    std::optional<TValue> ReadValue(sqlite3_int64 Key, std::string_view Name)
    {
        if (!OpenForReading())
        {
            return std::nullopt;
        }
        TStatement s(FDb, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        s.Bind(1, Key).Bind(2, Name);
        const int rc = s.Step();
        if (rc == SQLITE_DONE)
        {
            return std::nullopt;
        }
        Expect(rc == SQLITE_ROW, "Failed to get data for '" + std::string(Name) + "'");
        TValue v;
        v.Type = static_cast<TRegDataType>(s.Int(0));
        if (v.Type == TRegDataType::rdInteger)
        {
            v.Number = static_cast<std::int32_t>(s.Int(1));
        }
        else
        {
            v.Text = s.Text(1);
        }
        return v;
    }

    // Appends to Into without clearing or sorting, so that the caller can gather the names of
    // several stores in one list and merge them.
    void Names(sqlite3_int64 Key, bool Keys, std::vector<std::string> &Into)
    {
        if (!OpenForReading())
        {
            return;
        }
        TStatement s(FDb, Keys ? "SELECT name FROM keys WHERE parent = ?1" : "SELECT name FROM vals WHERE key = ?1");
        s.Bind(1, Key);
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW)
        {
            Into.push_back(s.Text(0));
        }
        Expect(rc == SQLITE_DONE, "Failed to read registry file " + FFile);
    }

    void CreateKey(const std::vector<std::string> &Path)
    {
        // Must come before the transaction: it may close and reopen the connection, and
        // TTransaction copies the FDb pointer when it is built. The other changing methods keep
        // the same order.
        OpenForWriting();
        TTransaction t(*this, "Failed to create key " + JoinPath(Path));
        Create(Path, t.Error);
        t.Commit();
    }

    // Missing keys on the path are created in the same transaction as the value, so a failure
    // leaves neither behind. Writing an existing name replaces its type and data together but
    // keeps the spelling of the name first stored.
    void SetValue(const std::vector<std::string> &Path, std::string_view Name, const TValue &V)
    {
        OpenForWriting();
        TTransaction t(*this, "Failed to set data for '" + std::string(Name) + "'");
        const sqlite3_int64 key = Create(Path, t.Error);
        TStatement s(FDb,
                     "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(key, name) DO UPDATE SET type = ?3, data = ?4");
        s.Bind(1, key).Bind(2, Name).Bind(3, static_cast<sqlite3_int64>(V.Type));
        if (V.Type == TRegDataType::rdInteger)
        {
            s.Bind(4, static_cast<sqlite3_int64>(V.Number));
        }
        else
        {
            s.Bind(4, std::string_view(V.Text));
        }
        Expect(s.Step() == SQLITE_DONE, t.Error);
        t.Commit();
    }

    bool DeleteKey(const std::vector<std::string> &Path)
    {
        OpenForWriting();
        TTransaction t(*this, "Failed to delete key " + JoinPath(Path));
        const auto key = Find(Path);
        // The root cannot be deleted. Returning here without a commit makes the transaction's
        // destructor roll back and release the write lock.
        if (!key || *key == RootId)
        {
            return false;
        }
        // The whole subtree in one statement each, however deep it is.
        const char *const sub = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
                                " SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) ";
        // Values go first, because the subtree is found by walking the rows of keys. Once those
        // were deleted, nothing would lead to the values below them.
        TStatement vals(FDb, (std::string(sub) + "DELETE FROM vals WHERE key IN sub").c_str());
        Expect(vals.Bind(1, *key).Step() == SQLITE_DONE, t.Error);
        TStatement keys(FDb, (std::string(sub) + "DELETE FROM keys WHERE id IN sub").c_str());
        Expect(keys.Bind(1, *key).Step() == SQLITE_DONE, t.Error);
        t.Commit();
        return true;
    }

    bool DeleteValue(const std::vector<std::string> &Path, std::string_view Name)
    {
        OpenForWriting();
        TTransaction t(*this, "Failed to delete value '" + std::string(Name) + "'");
        const auto key = Find(Path);
        if (!key)
        {
            return false;
        }
        TStatement s(FDb, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        Expect(s.Bind(1, *key).Bind(2, Name).Step() == SQLITE_DONE, t.Error);
        // Counts the rows of the DELETE just run: 1 when the value was there, 0 when the key
        // exists but the name does not.
        const bool deleted = sqlite3_changes(FDb) > 0;
        t.Commit();
        return deleted;
    }

    // The file moved aside when it is damaged and this user may replace it. Returns what the user is to be
    // told, empty when the store is sound or missing.
    std::string SetAsideIfDamaged()
    {
        try
        {
            // Opening is what runs the integrity check, so this one call is enough to bring damage
            // to light.
            OpenForReading();
            return {};
        }
        catch (const ERegistryDamaged &error)
        {
            // A rename needs write permission on the directory, not on the file. Without it the
            // damage is reported and the file stays where it is.
            if (access(FDir.c_str(), W_OK) != 0)
            {
                return error.what();
            }
            const std::string aside = AsideName();
            std::error_code ec;
            fs::rename(FFile, aside, ec);
            if (ec)
            {
                return std::string(error.what()) + "; it cannot be kept aside: " + ec.message();
            }
            // A journal belongs to the file it was written for.
            fs::rename(FFile + "-journal", aside + "-journal", ec);
            // Lifts the block that OpenForReading puts on a damaged store. The path is now free,
            // so reads see an empty store, and the next change creates the new file.
            FDamaged = false;
            return std::string(error.what()) + ". It was kept as " + aside + ", and a fresh store was started.";
        }
        catch (const ERegistryException &error)
        {
            return error.what();
        }
    }

private:
    // BEGIN IMMEDIATE takes the write lock at once, so two writers never both read and then both write; the
    // busy timeout makes the second one wait for it.
    struct TTransaction
    {
        // When BEGIN fails, Fail throws out of the constructor, so the destructor does not run and
        // no ROLLBACK is sent for a transaction that was never started.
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
            // Covers exceptions, early returns and a failed COMMIT, after which Done is still
            // false and the transaction may still be open.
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

    // Condition should concern the latest SQLite call on this connection, because Fail takes the
    // error code and text from there.
    void Expect(bool Condition, const std::string &Message)
    {
        if (!Condition)
        {
            Fail(Message);
        }
    }

    [[noreturn]] void Fail(const std::string &Message)
    {
        // Extended codes carry the basic code in their low byte: SQLITE_BUSY_RECOVERY is 261, and
        // 261 & 0xff is 5, SQLITE_BUSY. Busy gets its own exception type, so callers can tell a
        // passing lock from a real failure.
        const int rc = sqlite3_errcode(FDb) & 0xff;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        {
            throw ERegistryBusy(Message + ": " + BusyMessage());
        }
        throw ERegistryException(Message + ": " + sqlite3_errmsg(FDb));
    }

    // Walks down one name at a time, the id found for one being the parent of the next. An empty
    // path runs no query and returns RootId.
    std::optional<sqlite3_int64> Find(const std::vector<std::string> &Path)
    {
        sqlite3_int64 id = RootId;
        for (const auto &name : Path)
        {
            TStatement s(FDb, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
            const int rc = s.Bind(1, id).Bind(2, name).Step();
            if (rc == SQLITE_DONE)
            {
                return std::nullopt;
            }
            Expect(rc == SQLITE_ROW, "Failed to read registry file " + FFile);
            id = s.Int(0);
        }
        return id;
    }

    // Call it inside a transaction, so that a failure halfway leaves no partial path. For an
    // existing key the INSERT does nothing and yields no new id, which is why the id is always
    // read back with a SELECT.
    sqlite3_int64 Create(const std::vector<std::string> &Path, const std::string &Error)
    {
        sqlite3_int64 id = RootId;
        for (const auto &name : Path)
        {
            TStatement ins(FDb, "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
            Expect(ins.Bind(1, id).Bind(2, name).Step() == SQLITE_DONE, Error);
            TStatement sel(FDb, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
            Expect(sel.Bind(1, id).Bind(2, name).Step() == SQLITE_ROW, Error);
            id = sel.Int(0);
        }
        return id;
    }

    // False when the file does not exist (an empty store).
    bool OpenForReading()
    {
        // Once damage is found, reads fail at once without running the check again, until
        // SetAsideIfDamaged clears the flag or a reopening finds the file sound.
        if (FDamaged)
        {
            throw ERegistryDamaged(DamagedMessage());
        }
        if (FDb != nullptr)
        {
            // An open file without tables is looked at again on each access, since another program
            // may have created them in the meantime.
            return FHasSchema || CheckSchema();
        }
        std::error_code ec;
        // Nothing is remembered about a missing file, so one that another program creates later is
        // picked up by the next read.
        if (!fs::exists(FFile, ec))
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
        // A read-only connection cannot be upgraded, so it is closed and the file opened anew.
        // This also moves a connection that was reading a snapshot copy back to the real file.
        if (FDb != nullptr && !FWritable)
        {
            Close();
        }
        if (FDb == nullptr)
        {
            std::error_code ec;
            fs::create_directories(FDir, ec);
            if (ec)
            {
                throw ERegistryException("Cannot create registry directory " + FDir + ": " + ec.message());
            }
            Open(true);
        }
        // Another program may create the tables between the check and this transaction. The
        // schema's IF NOT EXISTS makes that harmless, and the flag is set only after the commit
        // has succeeded.
        if (!FHasSchema)
        {
            TTransaction t(*this, "Cannot create registry file " + FFile);
            Expect(sqlite3_exec(FDb, Schema, nullptr, nullptr, nullptr) == SQLITE_OK, t.Error);
            t.Commit();
            FHasSchema = true;
        }
    }

    std::string DamagedMessage() const
    {
        return "Registry file " + FFile + " is damaged";
    }

    std::string AsideName() const
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::string name = FFile + ".damaged-" + stamp;
        std::error_code ec;
        // Two files set aside within the same second would share a name and the rename would
        // replace the first, so the later ones get "-2", "-3" and so on.
        for (int n = 2; fs::exists(name, ec); ++n)
        {
            name = FFile + ".damaged-" + stamp + "-" + std::to_string(n);
        }
        return name;
    }

    // Resets what belongs to the connection. FDamaged is left alone because it is a verdict on the
    // file and has to outlast the connection.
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
            // SQLite usually returns a handle even when opening fails. It holds the message, so
            // that is copied before Close frees the handle.
            const std::string message = FDb != nullptr ? sqlite3_errmsg(FDb) : "out of memory";
            Close();
            throw ERegistryException("Cannot open registry file " + FFile + ": " + message);
        }
        sqlite3_busy_timeout(FDb, FBusyTimeoutMs);
        // Open depends on this: SQLITE_READONLY_ROLLBACK is an extended code, and without it a hot
        // journal would look like a plain SQLITE_READONLY error.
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
        // sqlite3_open_v2 hardly looks at the file; a lock, a hot journal or damage shows up at
        // the first read, which is this check.
        int state = Integrity();
        if (state == SQLITE_READONLY_ROLLBACK)
        {
            Close();
            if (CanWriteIn(FDir, FFile))
            {
                Connect(FFile, SQLITE_OPEN_READWRITE);
                FWritable = true;
            }
            else
            {
                // FWritable stays false although the copy is opened for writing. The write access
                // serves only to roll the journal back, and a later change must go to the real
                // file, not to the copy.
                Connect(Snapshot(), SQLITE_OPEN_READWRITE);
            }
            state = Integrity();
        }
        if ((state & 0xff) == SQLITE_BUSY || (state & 0xff) == SQLITE_LOCKED)
        {
            // Closing makes the next access open and check the file afresh. FDamaged is not set,
            // because a lock says nothing about the contents.
            Close();
            throw ERegistryBusy(BusyMessage());
        }
        if (state != SQLITE_OK)
        {
            // The low byte also catches the finer corruption codes, such as SQLITE_CORRUPT_INDEX:
            // 779 & 0xff is 11, SQLITE_CORRUPT. A file that is no database at all counts as
            // damaged too, while an I/O error, for one, does not and may be tried again.
            const bool damaged = state == SQLITE_CORRUPT || (state & 0xff) == SQLITE_CORRUPT || state == SQLITE_NOTADB;
            const std::string reason = state == SQLITE_CORRUPT ? std::string() : sqlite3_errstr(state);
            Close();
            if (damaged)
            {
                FDamaged = true;
                throw ERegistryDamaged(DamagedMessage());
            }
            throw ERegistryException("Cannot read registry file " + FFile + ": " + reason);
        }
        FDamaged = false;
        if (FWritable)
        {
            // Keeping the journal file between transactions spares a create and unlink for every change.
            sqlite3_exec(FDb, "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        // An empty file passes the integrity check but has no tables. FHasSchema then stays false
        // and the store reads as empty until OpenForWriting creates them.
        CheckSchema();
    }

    // The file and its journal copied into a directory of this connection's own, removed with the hive.
    std::string Snapshot()
    {
        // The directory is made once and reused, so a later snapshot overwrites the earlier one.
        // mkdtemp fills in the X's in place, which is why it gets the string's own buffer.
        if (FSnapshotDir.empty())
        {
            std::string pattern = (fs::temp_directory_path() / "stravio-registry-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
            {
                throw ERegistryException("Cannot read registry file " + FFile + ": " + std::strerror(errno));
            }
            FSnapshotDir = pattern;
        }
        const std::string copy = FSnapshotDir + "/store.db";
        std::error_code ec;
        fs::copy_file(FFile, copy, fs::copy_options::overwrite_existing, ec);
        if (!ec)
        {
            // SQLite finds a journal by name alone, so the copy must be called like the copied
            // database plus "-journal". A failed copy of either file is an error, because the
            // database without its journal would show the half-finished transaction.
            fs::copy_file(FFile + "-journal", copy + "-journal", fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
        {
            throw ERegistryException("Cannot read registry file " + FFile + ": " + ec.message());
        }
        return copy;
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
        TStatement check(FDb, "PRAGMA quick_check");
        const int rc = check.Step();
        if (rc != SQLITE_ROW)
        {
            return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        }
        // quick_check gives the single row "ok" for a sound file and descriptions of the problems
        // otherwise, so the first row is enough.
        if (check.Text(0) != "ok")
        {
            return SQLITE_CORRUPT;
        }
        TStatement tables(FDb,
                          "SELECT count(*), count(CASE WHEN name IN ('keys', 'vals') THEN 1 END)"
                          " FROM sqlite_master WHERE type = 'table'");
        const int tablesRc = tables.Step();
        if (tablesRc != SQLITE_ROW)
        {
            return tablesRc;
        }
        const auto all = tables.Int(0);
        const auto ours = tables.Int(1);
        // Either no table at all or exactly our two. Counts (0, 0) and (2, 2) pass; (3, 2), a
        // foreign table beside ours, and (1, 1), one of ours missing, do not.
        return all == 0 || (ours == 2 && all == 2) ? SQLITE_OK : SQLITE_CORRUPT;
    }

    bool CheckSchema()
    {
        TStatement s(FDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
        // A query that fails counts as no schema here, without an exception.
        FHasSchema = s.Step() == SQLITE_ROW && s.Int(0) == 2;
        return FHasSchema;
    }

    std::string FDir;
    std::string FFile;
    int FBusyTimeoutMs;
    // Empty until the first snapshot is taken; the destructor removes the directory it names.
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
    // Reached only by a value outside the enumeration. The names also serve as the file names of
    // the stores, so changing one would leave existing data unread.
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
    // Short forms are tried first, then the full names, both without regard to case: "hklm" and
    // "HKEY_LOCAL_MACHINE" give the same root. HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA have no
    // short form here.
    for (const auto &[Abbrev, Root] : Short)
    {
        if (EqualsNoCase(Name, Abbrev))
        {
            return Root;
        }
    }
    // Relies on the enumerators being numbered from 0 without gaps and on HKEY_DYN_DATA being the
    // last; one added after it would not be found.
    for (int i = 0; i <= static_cast<int>(TRegRootKey::HKEY_DYN_DATA); ++i)
    {
        const auto root = static_cast<TRegRootKey>(i);
        if (EqualsNoCase(Name, RootKeyName(root)))
        {
            return root;
        }
    }
    return std::nullopt;
}

// A non-empty STRAVIO_REGISTRY_DIR puts all the stores below one directory and overrides the
// installed and per-user places altogether.
TRegistryDirs TRegistryDirs::FromEnvironment()
{
    const char *own = std::getenv("STRAVIO_REGISTRY_DIR");
    if (own != nullptr && own[0] != '\0')
    {
        return Below(own);
    }
    TRegistryDirs dirs;
    dirs.MachineDir = STRAVIO_MACHINE_REGISTRY_DIR;
    dirs.MachineOverlayDir = DataHome() + "/stravio/registry";
    dirs.UserDir = ConfigHome() + "/stravio/registry";
    return dirs;
}

TRegistryDirs TRegistryDirs::Below(const std::string &Dir)
{
    TRegistryDirs dirs;
    dirs.MachineDir = Dir + "/machine";
    dirs.MachineOverlayDir = Dir + "/machine-redirected";
    dirs.UserDir = Dir + "/user";
    return dirs;
}

TRegistry::TRegistry(TRegRootKey Root, TRegistryDirs Dirs)
    : FRoot(Root)
{
    const std::string file = RootKeyName(Root) + ".db";
    if (Root == TRegRootKey::HKEY_CURRENT_USER)
    {
        FHives.push_back(std::make_unique<TRegHive>(Dirs.UserDir, file, Dirs.BusyTimeoutMs));
        return;
    }
    // An explicit MachineWritable takes precedence over the permissions found on disk, so
    // redirection can be forced on or off.
    const bool writable = Dirs.MachineWritable.value_or(CanWriteIn(Dirs.MachineDir, Dirs.MachineDir + "/" + file));
    if (!writable)
    {
        // The overlay has to go in before the machine store, because Lookup returns the first hit
        // and the user's own values must hide the machine's.
        FHives.push_back(std::make_unique<TRegHive>(Dirs.MachineOverlayDir, file, Dirs.BusyTimeoutMs));
    }
    FHives.push_back(std::make_unique<TRegHive>(Dirs.MachineDir, file, Dirs.BusyTimeoutMs));
}

// Defined here because destroying the unique_ptrs needs the complete TRegHive, which this file
// defines.
TRegistry::~TRegistry() = default;

bool TRegistry::Redirected() const
{
    // The constructor adds a second store only when the machine's is not writable, so the count
    // alone tells.
    return FHives.size() > 1;
}

// A leading backslash starts at the root, anything else at the current key, and empty parts are
// dropped. With \Software current, "A\\B\" gives \Software\A\B, "\A" gives \A, and an empty Key
// gives the current key itself.
std::vector<std::string> TRegistry::Resolve(std::string_view Key) const
{
    std::vector<std::string> path;
    if (Key.empty() || Key.front() != '\\')
    {
        path = FCurrent;
    }
    std::size_t start = 0;
    while (start <= Key.size())
    {
        std::size_t end = Key.find('\\', start);
        if (end == std::string_view::npos)
        {
            end = Key.size();
        }
        if (end > start)
        {
            path.emplace_back(Key.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

TRegHive &TRegistry::WriteHive()
{
    return *FHives[FWriteHive];
}

bool TRegistry::KeyExists(std::string_view Key)
{
    const auto path = Resolve(Key);
    return std::any_of(FHives.begin(), FHives.end(), [&](const auto &Hive) { return Hive->FindKey(path).has_value(); });
}

bool TRegistry::OpenKey(std::string_view Key, bool CanCreate)
{
    auto path = Resolve(Key);
    if (CanCreate)
    {
        // Creation goes to the write store even when another store already holds the key; for a
        // key already there it changes nothing.
        WriteHive().CreateKey(path);
    }
    else if (!std::any_of(FHives.begin(), FHives.end(), [&](const auto &Hive) { return Hive->FindKey(path); }))
    {
        return false;
    }
    // Set last, so a missing key or an exception from CreateKey leaves the current key as it was.
    FCurrent = std::move(path);
    return true;
}

void TRegistry::CloseKey()
{
    // An empty path is the root, so names used after this are looked up there.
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
    for (const auto &hive : All)
    {
        // A store that holds the key but not the value does not end the search. If the overlay has
        // \Software\App with only "Width", reading "Height" goes on to the machine store.
        if (const auto key = hive->FindKey(Path))
        {
            if (auto v = hive->ReadValue(*key, Name))
            {
                return v;
            }
        }
    }
    return std::nullopt;
}

// The value, which must exist and be of the type asked for.
template <typename Hives>
TValue LookupTyped(Hives &All, const std::vector<std::string> &Path, std::string_view Name, TRegDataType Type)
{
    auto v = Lookup(All, Path, Name);
    if (!v)
    {
        throw ERegistryException("Failed to get data for '" + std::string(Name) + "'");
    }
    // Nothing is converted: the text "5" read as an integer throws. The first store holding the
    // name decides, so a value of the right type in a later store is not considered.
    if (v->Type != Type)
    {
        throw ERegistryException("Invalid data type for '" + std::string(Name) + "'");
    }
    return std::move(*v);
}

} // namespace

bool TRegistry::ValueExists(std::string_view Name)
{
    return Lookup(FHives, FCurrent, Name).has_value();
}

TRegDataType TRegistry::GetDataType(std::string_view Name)
{
    const auto v = Lookup(FHives, FCurrent, Name);
    return v ? v->Type : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(std::string_view Name)
{
    return LookupTyped(FHives, FCurrent, Name, TRegDataType::rdString).Text;
}

std::int32_t TRegistry::ReadInteger(std::string_view Name)
{
    return LookupTyped(FHives, FCurrent, Name, TRegDataType::rdInteger).Number;
}

// The common path of both writers. Type picks the half that SetValue stores, and the other is
// passed as empty or 0. The cast loses nothing, since WriteInteger hands in a 32-bit value.
void TRegistry::Write(std::string_view Name, TRegDataType Type, std::string_view Text, std::int64_t Number)
{
    TValue v;
    v.Type = Type;
    v.Text = Text;
    v.Number = static_cast<std::int32_t>(Number);
    WriteHive().SetValue(FCurrent, Name, v);
}

void TRegistry::WriteString(std::string_view Name, std::string_view Value)
{
    Write(Name, TRegDataType::rdString, Value, 0);
}

void TRegistry::WriteInteger(std::string_view Name, std::int32_t Value)
{
    Write(Name, TRegDataType::rdInteger, {}, Value);
}

// Works on the write store alone, so the result says whether that store held the key. The current
// key is not changed, even when it lies within the deleted subtree.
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
    std::vector<std::string> names;
    for (const auto &hive : FHives)
    {
        if (const auto key = hive->FindKey(FCurrent))
        {
            hive->Names(*key, true, names);
        }
    }
    // The same name can come from the overlay and the machine store, possibly in different case,
    // so the lists are merged after both have been read.
    SortUniqueNoCase(names);
    return names;
}

std::vector<std::string> TRegistry::GetValueNames()
{
    std::vector<std::string> names;
    for (const auto &hive : FHives)
    {
        if (const auto key = hive->FindKey(FCurrent))
        {
            hive->Names(*key, false, names);
        }
    }
    SortUniqueNoCase(names);
    return names;
}

// Checks every store of this root and returns one message for each that has something to report,
// so an empty result means that there is nothing to tell the user.
std::vector<std::string> TRegistry::SetAsideDamaged()
{
    std::vector<std::string> messages;
    for (const auto &hive : FHives)
    {
        if (std::string message = hive->SetAsideIfDamaged(); !message.empty())
        {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}
