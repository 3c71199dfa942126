// The settings store: typed values below a key path of group, company, application and optional user.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/uRegistry.h"

// The store's own error: an empty path segment.
class EXWRegError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The registry roots, in this order; each selects the root of the same position.
enum class TRootKey
{
    HKeyClassesRoot,
    HKeyCurrentUser,
    HKeyLocalMachine,
    HKeyUsers,
    HKeyPerformanceData,
    HKeyCurrentConfig,
    HKeyDynData,
};

TRegRootKey RegistryRoot(TRootKey Root);

// Reads never fail: a store that is off, a missing key or value, a value of another type or any registry
// error gives the caller's default. Writes to a store that is off are dropped; a write that fails raises
// ERegistryException and writes nothing. A value whose read failed because the store could not be read (busy,
// damaged) is never written by this object: what its caller holds is the default, not what the store keeps.
class TXWReg
{
public:
    // Application: the program's title; defaults to the running program's name, as no window system is asked.
    // Dirs: where the registry's files are.
    explicit TXWReg(std::string Application = std::string(), TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());
    ~TXWReg();
    TXWReg(const TXWReg &) = delete;
    TXWReg &operator=(const TXWReg &) = delete;

    // Index 1 Application, 2 Company, 3 Group, 4 User. An empty value for 1 to 3 raises EXWRegError and
    // changes nothing; setting User while AutoUser is on is ignored.
    void SetPathValue(int Index, const std::string &Value);
    const std::string &PathValue(int Index) const;

    void SetApplication(const std::string &Value)
    {
        SetPathValue(1, Value);
    }

    void SetCompany(const std::string &Value)
    {
        SetPathValue(2, Value);
    }

    void SetGroup(const std::string &Value)
    {
        SetPathValue(3, Value);
    }

    void SetUser(const std::string &Value)
    {
        SetPathValue(4, Value);
    }

    const std::string &Application() const
    {
        return FApplication;
    }

    const std::string &Company() const
    {
        return FCompany;
    }

    const std::string &Group() const
    {
        return FGroup;
    }

    const std::string &User() const
    {
        return FUser;
    }

    // A change makes User "Auto".
    void SetAutoUser(bool Value);

    bool AutoUser() const
    {
        return FAutoUser;
    }

    // Takes effect at the next switching on.
    void SetRootKey(TRootKey Value)
    {
        FRootKey = Value;
    }

    TRootKey RootKey() const
    {
        return FRootKey;
    }

    // "\Group\Company\Application\" and "User\" when there is a user.
    const std::string &KeyPath() const
    {
        return FKeyPath;
    }

    // Switching on opens a registry connection below the root; switching off closes it.
    void SetActive(bool Value);

    bool Active() const
    {
        return FRegistry != nullptr;
    }

    bool ReadBool(const std::string &Section, const std::string &Name, bool Default);
    std::int32_t ReadInteger(const std::string &Section, const std::string &Name, std::int32_t Default);
    std::string ReadString(const std::string &Section, const std::string &Name, const std::string &Default);
    void WriteBool(const std::string &Section, const std::string &Name, bool Value);
    void WriteInteger(const std::string &Section, const std::string &Name, std::int32_t Value);
    void WriteString(const std::string &Section, const std::string &Name, const std::string &Value);

    // The registry's message for the first read that failed since the last call, empty when none did.
    std::string TakeReadFailure();

private:
    void UpdateKeyPath();
    // The registry positioned on the section's key, or null when the store is off or the key is missing.
    TRegistry *OpenForReading(const std::string &Section);
    TRegistry *OpenForWriting(const std::string &Section);
    // Reads one value through Read, or gives the default after a store failure, which it remembers.
    template <typename T, typename TRead>
    T Read(const std::string &Section, const std::string &Name, T Default, TRead Read);
    bool Unread(const std::string &Section, const std::string &Name) const;

    std::string FApplication;
    bool FAutoUser = false;
    std::string FCompany = "RE Revazeza";
    std::string FGroup = "Software";
    TRootKey FRootKey = TRootKey::HKeyCurrentUser;
    std::string FUser;
    std::string FKeyPath;
    TRegistryDirs FDirs;
    std::unique_ptr<TRegistry> FRegistry;
    // Section and name (lower case) of every value whose read failed.
    std::set<std::string> FUnread;
    std::string FReadFailure;
    // After a failure, the other reads of the same batch give their defaults at once instead of each waiting
    // for a busy store again.
    bool FBatchFailed = false;
};
