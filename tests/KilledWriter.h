// A store writer killed with SIGKILL in the middle of a transaction, as a crash or a power cut leaves it.
#pragma once

#include <csignal>
#include <string>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process changes every value of the store's file with SQLite itself in one large transaction, so that
// changed pages spill into the file before the commit, and is killed once they have: the file is left
// half-written, with a hot journal beside it. False when the child could not get that far.
inline bool KillWriterMidTransaction(const std::string &File)
{
    int Ready[2];
    if (pipe(Ready) != 0)
        return false;
    const pid_t Child = fork();
    if (Child < 0)
        return false;
    if (Child == 0)
    {
        sqlite3 *Db = nullptr;
        sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
        const char *Sql = "PRAGMA journal_mode = PERSIST; PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
                          "UPDATE vals SET data = 'half-written ' || data;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                          " INSERT INTO keys(parent, name) SELECT 0, 'junk' || i || hex(randomblob(50)) FROM n;";
        const char Byte = sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
        (void)!write(Ready[1], &Byte, 1);
        pause();
        _exit(0);
    }
    close(Ready[1]);
    char Byte = 0;
    const bool Read = read(Ready[0], &Byte, 1) == 1;
    close(Ready[0]);
    kill(Child, SIGKILL);
    int Status = 0;
    waitpid(Child, &Status, 0);
    return Read && Byte == 'y';
}
